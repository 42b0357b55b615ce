// Field reads from bytes already taken out of a Mach-O file. Every number the
// reader decodes goes through read(): it refuses a field that does not lie
// wholly inside the bytes (the test cannot overflow), copies, and swaps to the
// host's order. Nothing ever casts into a file buffer.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <type_traits>

namespace MachOBytes {

template <typename T>
bool read(const QByteArray& bytes, quint64 offset, bool littleEndian, T& out)
{
    static_assert(std::is_unsigned_v<T>);
    const quint64 size = quint64(bytes.size());
    if (offset > size || sizeof(T) > size - offset)
        return false;
    T raw;
    std::memcpy(&raw, bytes.constData() + offset, sizeof(T));
    out = littleEndian ? qFromLittleEndian(raw) : qFromBigEndian(raw);
    return true;
}

// The field, or 0 when it lies outside the bytes (a short body reads as zeros).
template <typename T>
T value(const QByteArray& bytes, quint64 offset, bool littleEndian)
{
    T out = 0;
    read(bytes, offset, littleEndian, out);
    return out;
}

// The field written in place; false (and nothing changed) when it does not fit.
template <typename T>
bool write(QByteArray& bytes, quint64 offset, bool littleEndian, T in)
{
    static_assert(std::is_unsigned_v<T>);
    const quint64 size = quint64(bytes.size());
    if (offset > size || sizeof(T) > size - offset)
        return false;
    const T raw = littleEndian ? qToLittleEndian(in) : qToBigEndian(in);
    std::memcpy(bytes.data() + offset, &raw, sizeof(T));
    return true;
}

// The bytes from `offset` up to the first zero byte, at most `maxLength` of
// them and never past the end, as UTF-8 text.
inline QString cString(const QByteArray& bytes, quint64 offset, quint64 maxLength)
{
    const quint64 size = quint64(bytes.size());
    if (offset >= size)
        return {};
    const quint64 available = std::min(size - offset, maxLength);
    const char* start = bytes.constData() + offset;
    const void* zero = std::memchr(start, 0, available);
    const quint64 length = zero ? quint64(static_cast<const char*>(zero) - start) : available;
    return QString::fromUtf8(start, qsizetype(length));
}

inline QString hexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace MachOBytes
