/*
 * Answers questions about image formats from one constant table, searched from either side.
 * Lookups by format go through row(), which always yields a row, while lookups by name or chunk
 * type return nothing on a miss. No state changes, so calls may come in any order.
 */
#include "platform/tools/archive/DiskImageFormat.h"

#include <array>

namespace kx::archive {

namespace {

struct FormatRow {
    DiskImageFormat format;
    const char* name;
    const char* description;
    std::uint32_t chunkType;
};

// The one table of the tools' words for image formats.
constexpr std::array<FormatRow, 5> kFormats{{
    {DiskImageFormat::UDRO, "UDRO", "UDIF read-only", chunk::kRaw},
    {DiskImageFormat::UDZO, "UDZO", "UDIF read-only compressed (zlib)", chunk::kZlib},
    {DiskImageFormat::UDBZ, "UDBZ", "UDIF read-only compressed (bzip2)", chunk::kBzip2},
    {DiskImageFormat::ULMO, "ULMO", "UDIF read-only compressed (lzma)", chunk::kXz},
    {DiskImageFormat::ULFO, "ULFO", "UDIF read-only compressed (lzfse)", chunk::kLzfse},
}};

const FormatRow& row(DiskImageFormat format)
{
    for (const FormatRow& r : kFormats) {
        if (r.format == format)
            return r;
    }
    // Reached only by a value with no row, such as a new enumerator not yet added to the table; it
    // then passes for UDRO.
    return kFormats.front();
}

} // namespace

std::optional<DiskImageFormat> diskImageFormatNamed(const QString& name)
{
    for (const FormatRow& r : kFormats) {
        if (name == QLatin1String(r.name))
            return r.format;
    }
    return std::nullopt;
}

QString diskImageFormatName(DiskImageFormat format) { return QLatin1String(row(format).name); }
QString diskImageFormatDescription(DiskImageFormat format) { return QLatin1String(row(format).description); }
std::uint32_t chunkTypeOf(DiskImageFormat format) { return row(format).chunkType; }

std::optional<DiskImageFormat> formatOfChunkType(std::uint32_t type)
{
    for (const FormatRow& r : kFormats) {
        // Not the full inverse of chunkTypeOf: 0x80000005 gives UDZO, but 1 matches only the UDRO
        // row, which is skipped, so it gives nothing.
        if (r.chunkType == type && r.format != DiskImageFormat::UDRO)
            return r.format;
    }
    return std::nullopt;
}

} // namespace kx::archive
