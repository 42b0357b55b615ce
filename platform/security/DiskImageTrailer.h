// The 512-byte trailer ("koly" block) that ends a UDIF disk image, as far as
// signing needs it. An image's signature is an embedded SuperBlob placed
// between the image's data (data fork and XML resource list) and the trailer;
// the trailer holds its offset and length in its reserved area (big-endian
// u64 at 0x128 and 0x130, after 64 reserved bytes; zero when unsigned).
//
// The CodeDirectory hashes the image up to the signature in 4 KiB pages and
// binds the whole trailer in special slot 6 (representation-specific). The
// trailer names the signature's room, so a signer reserves the room first
// (as for Mach-O) and zero-fills what the SuperBlob leaves. Which trailer
// bytes the platform binds is believed, not verified.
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
    // The signature offset and length a trailer's fields name, taken as they
    // stand: the validator and the stapler judge the range themselves.
    // `trailer` is the last kSize bytes of an image.
    static std::uint64_t signatureOffsetField(QByteArrayView trailer);
    static std::uint64_t signatureLengthField(QByteArrayView trailer);

    std::uint64_t signatureOffset() const;
    std::uint64_t signatureLength() const;
    // Where the image's own bytes end: the signature's offset, or the trailer's.
    std::uint64_t codeLimit() const { return m_codeLimit; }

    // The trailer naming a signature at `offset` of `length` bytes.
    QByteArray withSignature(std::uint64_t offset, std::uint64_t length) const;
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    std::uint64_t m_codeLimit = 0;
};

} // namespace kx::codesign
