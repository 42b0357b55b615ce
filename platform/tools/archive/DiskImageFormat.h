// The kinds of read-only UDIF image the image writers make, the chunk type
// that each compresses its chunks with, and the words the image tools print
// for them (believed from public captures of the real tools).
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kx::archive {

enum class DiskImageFormat { UDRO, UDZO, UDBZ, ULMO, ULFO };

namespace chunk {
inline constexpr std::uint32_t kZeroFill = 0x00000000;
inline constexpr std::uint32_t kRaw = 0x00000001;
inline constexpr std::uint32_t kIgnore = 0x00000002;
inline constexpr std::uint32_t kAdc = 0x80000004;
inline constexpr std::uint32_t kZlib = 0x80000005;
inline constexpr std::uint32_t kBzip2 = 0x80000006;
inline constexpr std::uint32_t kLzfse = 0x80000007;
inline constexpr std::uint32_t kXz = 0x80000008;
inline constexpr std::uint32_t kComment = 0x7FFFFFFE;
inline constexpr std::uint32_t kEnd = 0xFFFFFFFF;
} // namespace chunk

// "UDZO" → UDZO; letter case as the tools take it (exact).
std::optional<DiskImageFormat> diskImageFormatNamed(const QString& name);
QString diskImageFormatName(DiskImageFormat format);
// "UDIF read-only compressed (zlib)", "… (bzip2)", "… (lzma)", "… (lzfse)", "UDIF read-only".
QString diskImageFormatDescription(DiskImageFormat format);
// The chunk type a format stores its data with.
std::uint32_t chunkTypeOf(DiskImageFormat format);
// The format a compressed chunk type belongs to; nothing for the uncompressed types.
std::optional<DiskImageFormat> formatOfChunkType(std::uint32_t type);

} // namespace kx::archive
