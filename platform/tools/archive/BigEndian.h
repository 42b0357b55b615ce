// Big-endian numbers in byte buffers, the order of every format in this folder.
// Reads are checked against the buffer: a field that does not fit is an error,
// never a read past the end.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace kx::archive {

inline void putU16(QByteArray& out, std::uint16_t value)
{
    out.append(char(value >> 8)).append(char(value));
}

inline void putU32(QByteArray& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char(value >> shift));
}

inline void putU64(QByteArray& out, std::uint64_t value)
{
    putU32(out, std::uint32_t(value >> 32));
    putU32(out, std::uint32_t(value));
}

// The value of `size` bytes at `offset`, or nothing when they lie outside `bytes`.
inline std::optional<std::uint64_t> readBig(QByteArrayView bytes, std::uint64_t offset, int size)
{
    if (offset > std::uint64_t(bytes.size()) || std::uint64_t(size) > std::uint64_t(bytes.size()) - offset)
        return std::nullopt;
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | std::uint8_t(bytes[qsizetype(offset) + i]);
    return value;
}

inline std::optional<std::uint32_t> readU32(QByteArrayView bytes, std::uint64_t offset)
{
    const auto value = readBig(bytes, offset, 4);
    return value ? std::optional<std::uint32_t>(std::uint32_t(*value)) : std::nullopt;
}

inline std::optional<std::uint16_t> readU16(QByteArrayView bytes, std::uint64_t offset)
{
    const auto value = readBig(bytes, offset, 2);
    return value ? std::optional<std::uint16_t>(std::uint16_t(*value)) : std::nullopt;
}

inline std::optional<std::uint64_t> readU64(QByteArrayView bytes, std::uint64_t offset) { return readBig(bytes, offset, 8); }

// True when [offset, offset + length) lies inside a buffer of `size` bytes.
inline bool fits(std::uint64_t offset, std::uint64_t length, std::uint64_t size)
{
    return offset <= size && length <= size - offset;
}

} // namespace kx::archive
