// The one Mach-O reader: thin files (32- or 64-bit, either byte order) and
// universal files (32-bit fat table, and the 64-bit one), split into slices.
//
// read() checks the whole structure before it hands out anything: the fat
// table, each slice's range, header and load-command list (and the members of
// a static-library slice), with one message naming the slice, the load command
// and the field (MachOChecks). The smaller pieces below are for readers that
// take the structure apart themselves and give their own verdicts: the fat
// table as the file states it, a slice header, a lenient list of the load
// commands (LoadCommandWalk is the walk itself, with its breaks), and a cursor
// of bounds-checked fields that keeps the first failure.
#pragma once

#include "platform/core/Expected.h"
#include "platform/macho/LoadCommandWalk.h"
#include "platform/macho/MachOSource.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kx::macho {

inline constexpr std::uint32_t kMagic32 = 0xFEEDFACE;
inline constexpr std::uint32_t kMagic64 = 0xFEEDFACF;
inline constexpr std::uint32_t kFatMagic = 0xCAFEBABE;
inline constexpr std::uint32_t kFatMagic64 = 0xCAFEBABF;

inline constexpr std::uint32_t kLoadCommandSegment = 0x1;
inline constexpr std::uint32_t kLoadCommandSegment64 = 0x19;
inline constexpr std::uint32_t kLoadCommandCodeSignature = 0x1D;
inline constexpr std::uint32_t kLoadCommandVersionMinMacOS = 0x24;
inline constexpr std::uint32_t kLoadCommandBuildVersion = 0x32;

// "LC_SEGMENT_64"; "Unknown command (N)" in hexadecimal for others.
QString commandName(std::uint32_t cmd);

// Bounds-checked fields of one buffer in one byte order. A field that does not
// lie wholly inside reads as zero and records why; the first reason is kept.
class Cursor {
public:
    explicit Cursor(QByteArrayView bytes, bool littleEndian = true) : m_bytes(bytes), m_little(littleEndian) {}

    std::uint32_t u32(std::uint64_t at, const QString& field = {});
    std::uint64_t u64(std::uint64_t at, const QString& field = {});
    // A 16-byte name field up to its first zero byte.
    QByteArray name16(std::uint64_t at, const QString& field = {});

    bool ok() const { return !m_failed; }
    // "<field> at offset N extends past the end of the file".
    const QString& error() const { return m_error; }
    static QString pastEnd(const QString& field, std::uint64_t at);
    void fail(const QString& reason);
    std::uint64_t size() const { return std::uint64_t(m_bytes.size()); }
    void setLittleEndian(bool little) { m_little = little; }

private:
    const char* take(std::uint64_t at, std::uint64_t length, const QString& field);

    QByteArrayView m_bytes;
    bool m_little = true;
    bool m_failed = false;
    QString m_error;
};

// The fat table as the file states it (always big-endian), nothing judged.
struct FatEntry {
    std::uint32_t cpuType = 0;
    std::uint32_t cpuSubtype = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t align = 0;
};
struct FatTable {
    bool wide = false;                 // 0xCAFEBABF: 64-bit offsets and sizes
    std::uint32_t count = 0;           // nfat_arch as written
    QList<FatEntry> entries;           // those wholly inside the source, from the first, at most `count`
    std::uint64_t entrySize() const { return wide ? 32 : 20; }
    std::uint64_t end() const { return 8 + std::uint64_t(count) * entrySize(); }
    bool complete() const { return std::uint64_t(entries.size()) == count; }
};
// None when the source does not start with a fat magic and a count. At most
// `mostEntries` entries are read (the rest of the table is left alone).
std::optional<FatTable> readFatTable(const ByteSource& source, std::uint32_t mostEntries = 0xFFFFFFFF);

// A Mach-O header at `offset`; none when the magic is not a thin one or the
// header does not fit in the source.
struct SliceHeader {
    bool littleEndian = true;
    bool is64 = true;
    std::uint32_t cpuType = 0;
    std::uint32_t cpuSubtype = 0;
    std::uint32_t fileType = 0;
    std::uint32_t ncmds = 0;
    std::uint32_t sizeofcmds = 0;
    std::uint32_t flags = 0;
    std::uint64_t size() const { return is64 ? 32 : 28; }
};
bool isThinMagic(QByteArrayView bytes);
std::optional<SliceHeader> readSliceHeader(const ByteSource& source, std::uint64_t offset = 0);
// The header as the structure checks read it: one of any other magic is taken
// as a 32-bit big-endian header, and fields past the end read as zero.
SliceHeader readCheckedHeader(const ByteSource& source, std::uint64_t offset);

// The commands of a load-command list, at most `limit` of them, stopping
// quietly where the list breaks (a size below 8 or past the list).
QList<LoadCommand> walkCommands(QByteArrayView list, bool littleEndian, std::uint64_t limit);

// A slice read() has checked.
struct Slice {
    int number = 1;                    // counted from 1, as messages name it
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    FatEntry entry;                    // universal files only
    bool archive = false;              // a static library ("!<arch>\n")
    std::optional<SliceHeader> header; // none for an archive; see readCheckedHeader
};
enum class Container { Thin, Fat, Fat64 };
struct Image {
    Container container = Container::Thin;
    QByteArray magic;                  // the first four bytes
    std::uint64_t tableEnd = 0;        // just behind the fat table; 0 for a thin file
    QList<Slice> slices;
    bool universal() const { return container != Container::Thin; }
};
// The whole file checked and split; `fat64` allows the 64-bit fat table.
Expected<Image> read(const ByteSource& source, bool fat64 = true);

} // namespace kx::macho
