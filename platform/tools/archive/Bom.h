// The bill of materials of an installer package ("Bom"): a BOMStore file whose
// header names a block table and a list of named variables, each variable a
// block. The named trees are "Paths" (every path of the payload), "HLIndex"
// (hard links; always empty here), "Size64" (empty) and, through "VIndex",
// the empty "VTree"; "BomInfo" counts the paths.
//
// A tree block ("tree", version 1) names its first node: a leaf holds pairs of
// blocks (value: path id and the block of the path's facts; key: parent id and
// name), chained to the next leaf; a node above the leaves points to each leaf
// with the key of its last pair. Path ids start at 1 with "."; a path's key
// names its parent's id. The facts: type (1 file, 2 folder, 3 link), mode with
// its type bits, owner, group, modification time, size, the POSIX cksum CRC of
// a file's bytes, and a link's target with its NUL.
//
// The leaf size (4096) and the values of the fields nobody documents
// (architecture 0, the two "unknown" bytes 1) are believed, not verified.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace kx::archive {

struct BomEntry {
    enum class Kind : std::uint8_t { File = 1, Folder = 2, Link = 3 };
    QString path; // "." for the root, "./Sample.app/Contents" below it
    Kind kind = Kind::File;
    std::uint16_t mode = 0; // permission bits only; the writer adds the type bits
    std::uint32_t user = 0;
    std::uint32_t group = 0;
    std::uint32_t modified = 0;
    std::uint32_t size = 0;
    std::uint32_t checksum = 0; // POSIX cksum of a file's bytes
    QString linkTarget;
};

// POSIX cksum of `bytes` (CRC-32/CKSUM over the bytes and their length).
class CksumCrc {
public:
    void add(QByteArrayView bytes);
    std::uint32_t finish() const;

private:
    std::uint32_t m_crc = 0;
    std::uint64_t m_length = 0;
};

// `entries` in path order, parents first, starting with ".".
Expected<QByteArray> writeBom(const QList<BomEntry>& entries);
// The entries of "Paths", in tree order.
Expected<QList<BomEntry>> readBom(QByteArrayView bytes);

} // namespace kx::archive
