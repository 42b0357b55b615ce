// The 512-byte trailer ("koly" block) that ends a UDIF disk image, as far as
// signing needs it. An image's signature is an embedded SuperBlob placed
// between the image's data (data fork and XML resource list) and the trailer;
// the trailer's first reserved bytes hold its offset and length (big-endian
// u64 at 0xE8 and 0xF0, zero when unsigned).
//
// The CodeDirectory hashes the image up to the signature in 4 KiB pages and
// binds the trailer in special slot 6 (representation-specific), hashed with
// the two signature fields zeroed so that the trailer can name the signature
// it is bound by. Which trailer bytes the platform binds is believed, not
// verified: keep it to `boundBytes()`.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>

#include <cstdint>

namespace kx::codesign {

class DiskImageTrailer {
public:
    static constexpr qsizetype kSize = 512;

    static bool looksLikeDiskImage(QByteArrayView file);
    static Expected<DiskImageTrailer> read(QByteArrayView file);

    std::uint64_t signatureOffset() const;
    std::uint64_t signatureLength() const;
    // Where the image's own bytes end: the signature's offset, or the trailer's.
    std::uint64_t codeLimit() const { return m_codeLimit; }

    // The trailer naming a signature at `offset` of `length` bytes.
    QByteArray withSignature(std::uint64_t offset, std::uint64_t length) const;
    // The bytes special slot 6 hashes.
    QByteArray boundBytes() const { return withSignature(0, 0); }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    std::uint64_t m_codeLimit = 0;
};

} // namespace kx::codesign
