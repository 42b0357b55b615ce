// A universal (fat) file taken apart into its slices and put back together.
// The fat header is big-endian: 0xCAFEBABE with 20-byte entries, 0xCAFEBABF
// with 32-byte entries (64-bit offsets and sizes). It is not signed: each
// slice carries its own signature, so after signing the slices are laid out
// again, each at a multiple of 2^align, and the header is rewritten.
//
// Java class files share the 0xCAFEBABE magic; their "count" is a version
// number far above any real slice count, so such files read as not universal.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

namespace kx::codesign {

class UniversalBinary {
public:
    struct Slice {
        std::uint32_t cpuType = 0;
        std::uint32_t cpuSubtype = 0;
        std::uint32_t align = 0;      // log2
        QByteArray bytes;
    };

    static bool looksUniversal(QByteArrayView bytes);
    static Expected<UniversalBinary> parse(QByteArrayView bytes);
    QByteArray serialize() const;

    QList<Slice> slices;
    bool wide = false;                // 0xCAFEBABF
};

} // namespace kx::codesign
