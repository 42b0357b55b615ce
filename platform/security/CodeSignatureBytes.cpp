#include "platform/security/CodeSignatureBytes.h"

#include <QtEndian>

#include <cstring>

namespace kx::codesign {

std::optional<std::uint64_t> checkedAdd(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

std::optional<std::uint64_t> checkedMul(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return std::nullopt;
    return product;
}

void ByteCursor::fail(const QString& reason)
{
    if (m_error.isEmpty())
        m_error = reason;
}

const char* ByteCursor::take(std::uint64_t offset, std::uint64_t length, const char* field)
{
    if (!ok())
        return nullptr;
    if (offset > size() || length > size() - offset) {
        fail(QStringLiteral("%1: %2 (%3 bytes at offset %4) extends past the end of the %5-byte blob")
                 .arg(m_subject, QLatin1String(field)).arg(length).arg(offset).arg(size()));
        return nullptr;
    }
    return m_bytes.data() + offset;
}

std::uint8_t ByteCursor::u8(std::uint64_t offset, const char* field)
{
    const char* p = take(offset, 1, field);
    return p ? static_cast<std::uint8_t>(*p) : 0;
}

std::uint16_t ByteCursor::u16(std::uint64_t offset, const char* field)
{
    const char* p = take(offset, 2, field);
    return p ? qFromBigEndian<std::uint16_t>(p) : 0;
}

std::uint32_t ByteCursor::u32(std::uint64_t offset, const char* field)
{
    const char* p = take(offset, 4, field);
    return p ? qFromBigEndian<std::uint32_t>(p) : 0;
}

std::uint64_t ByteCursor::u64(std::uint64_t offset, const char* field)
{
    const char* p = take(offset, 8, field);
    return p ? qFromBigEndian<std::uint64_t>(p) : 0;
}

QByteArrayView ByteCursor::bytes(std::uint64_t offset, std::uint64_t length, const char* field)
{
    const char* p = take(offset, length, field);
    return p ? QByteArrayView(p, static_cast<qsizetype>(length)) : QByteArrayView();
}

QByteArray ByteCursor::cString(std::uint64_t offset, const char* field)
{
    const char* p = take(offset, 0, field);
    if (!p)
        return {};
    const std::uint64_t remaining = size() - offset;
    const void* nul = std::memchr(p, 0, remaining);
    if (!nul) {
        fail(QStringLiteral("%1: %2 at offset %3 is not NUL-terminated inside the blob")
                 .arg(m_subject, QLatin1String(field)).arg(offset));
        return {};
    }
    return QByteArray(p, static_cast<const char*>(nul) - p);
}

void ByteWriter::u16(std::uint16_t value)
{
    char b[2];
    qToBigEndian(value, b);
    m_bytes.append(b, 2);
}

void ByteWriter::u32(std::uint32_t value)
{
    char b[4];
    qToBigEndian(value, b);
    m_bytes.append(b, 4);
}

void ByteWriter::u64(std::uint64_t value)
{
    char b[8];
    qToBigEndian(value, b);
    m_bytes.append(b, 8);
}

void ByteWriter::padTo(std::uint64_t alignment, std::uint64_t origin)
{
    if (alignment <= 1)
        return;
    const std::uint64_t at = origin + static_cast<std::uint64_t>(m_bytes.size());
    const std::uint64_t rest = at % alignment;
    if (rest)
        zeros(static_cast<qsizetype>(alignment - rest));
}

void ByteWriter::patchU32(qsizetype offset, std::uint32_t value)
{
    qToBigEndian(value, m_bytes.data() + offset);
}

QString hexText(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex());
}

} // namespace kx::codesign
