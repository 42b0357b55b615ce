#include "platform/security/DiskImageTrailer.h"

#include "platform/security/CodeSignatureBytes.h"

#include <QtEndian>

namespace kx::codesign {

namespace {

constexpr std::uint32_t kTrailerVersion = 4;
constexpr qsizetype kSignatureOffsetField = 0x128;
constexpr qsizetype kSignatureLengthField = 0x130;

} // namespace

bool DiskImageTrailer::looksLikeDiskImage(QByteArrayView file)
{
    return file.size() >= kSize && file.sliced(file.size() - kSize).startsWith("koly");
}

Expected<DiskImageTrailer> DiskImageTrailer::read(QByteArrayView file)
{
    if (!looksLikeDiskImage(file))
        return unexpected(QStringLiteral("not a UDIF disk image"));
    DiskImageTrailer trailer;
    trailer.m_bytes = file.sliced(file.size() - kSize).toByteArray();
    ByteCursor c(trailer.m_bytes, QStringLiteral("UDIF trailer"));
    if (c.u32(4, "version") != kTrailerVersion || c.u32(8, "headerSize") != kSize)
        return unexpected(QStringLiteral("the UDIF trailer has an unknown version or size"));
    const std::uint64_t end = static_cast<std::uint64_t>(file.size() - kSize);
    const std::uint64_t offset = trailer.signatureOffset();
    const std::uint64_t length = trailer.signatureLength();
    if (offset == 0 && length == 0) {
        trailer.m_codeLimit = end;
    } else {
        if (offset > end || length > end - offset || offset + length != end)
            return unexpected(QStringLiteral("the UDIF trailer's signature range does not end where the trailer starts"));
        trailer.m_codeLimit = offset;
    }
    return trailer;
}

std::uint64_t DiskImageTrailer::signatureOffsetField(QByteArrayView trailer)
{
    Q_ASSERT(trailer.size() == kSize);
    return qFromBigEndian<std::uint64_t>(trailer.data() + kSignatureOffsetField);
}

std::uint64_t DiskImageTrailer::signatureLengthField(QByteArrayView trailer)
{
    Q_ASSERT(trailer.size() == kSize);
    return qFromBigEndian<std::uint64_t>(trailer.data() + kSignatureLengthField);
}

std::uint64_t DiskImageTrailer::signatureOffset() const
{
    return signatureOffsetField(m_bytes);
}

std::uint64_t DiskImageTrailer::signatureLength() const
{
    return signatureLengthField(m_bytes);
}

QByteArray DiskImageTrailer::withSignature(std::uint64_t offset, std::uint64_t length) const
{
    QByteArray out = m_bytes;
    qToBigEndian<std::uint64_t>(offset, out.data() + kSignatureOffsetField);
    qToBigEndian<std::uint64_t>(length, out.data() + kSignatureLengthField);
    return out;
}

} // namespace kx::codesign
