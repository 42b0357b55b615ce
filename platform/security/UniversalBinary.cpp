#include "platform/security/UniversalBinary.h"

#include "platform/security/CodeSignatureBytes.h"

namespace kx::codesign {

namespace {

constexpr std::uint32_t kFatMagic = 0xCAFEBABE;
constexpr std::uint32_t kFatMagic64 = 0xCAFEBABF;
constexpr std::uint32_t kMostSlices = 32;
// 2^15: the largest section alignment the linkers accept.
constexpr std::uint32_t kMostAlignment = 15;

std::uint32_t readU32(QByteArrayView bytes, qsizetype at)
{
    ByteCursor c(bytes, QStringLiteral("fat header"));
    return c.u32(static_cast<std::uint64_t>(at), "magic");
}

} // namespace

bool UniversalBinary::looksUniversal(QByteArrayView bytes)
{
    if (bytes.size() < 8)
        return false;
    const std::uint32_t magic = readU32(bytes, 0);
    const std::uint32_t count = readU32(bytes, 4);
    return (magic == kFatMagic || magic == kFatMagic64) && count > 0 && count <= kMostSlices;
}

Expected<UniversalBinary> UniversalBinary::parse(QByteArrayView bytes)
{
    if (!looksUniversal(bytes))
        return unexpected(QStringLiteral("not a universal file"));
    UniversalBinary fat;
    ByteCursor c(bytes, QStringLiteral("fat header"));
    fat.wide = c.u32(0, "magic") == kFatMagic64;
    const std::uint32_t count = c.u32(4, "nfat_arch");
    const std::uint64_t entrySize = fat.wide ? 32 : 20;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = 8 + i * entrySize;
        Slice slice;
        slice.cpuType = c.u32(at, "cputype");
        slice.cpuSubtype = c.u32(at + 4, "cpusubtype");
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        if (fat.wide) {
            offset = c.u64(at + 8, "offset");
            size = c.u64(at + 16, "size");
            slice.align = c.u32(at + 24, "align");
        } else {
            offset = c.u32(at + 8, "offset");
            size = c.u32(at + 12, "size");
            slice.align = c.u32(at + 16, "align");
        }
        if (!c.ok())
            return unexpected(c.error());
        if (slice.align > kMostAlignment)
            return unexpected(QStringLiteral("slice %1: alignment 2^%2 is not plausible").arg(i).arg(slice.align));
        const QByteArrayView body = c.bytes(offset, size, "slice");
        if (!c.ok())
            return unexpected(QStringLiteral("slice %1 extends past the end of the file").arg(i));
        slice.bytes = body.toByteArray();
        fat.slices.append(slice);
    }
    return fat;
}

QByteArray UniversalBinary::serialize() const
{
    const std::uint64_t entrySize = wide ? 32 : 20;
    ByteWriter header;
    header.u32(wide ? kFatMagic64 : kFatMagic);
    header.u32(static_cast<std::uint32_t>(slices.size()));
    std::uint64_t at = 8 + entrySize * static_cast<std::uint64_t>(slices.size());
    QList<std::uint64_t> offsets;
    for (const Slice& slice : slices) {
        const std::uint64_t unit = std::uint64_t(1) << slice.align;
        at = (at + unit - 1) / unit * unit;
        offsets.append(at);
        header.u32(slice.cpuType);
        header.u32(slice.cpuSubtype);
        if (wide) {
            header.u64(at);
            header.u64(static_cast<std::uint64_t>(slice.bytes.size()));
            header.u32(slice.align);
            header.u32(0);
        } else {
            header.u32(static_cast<std::uint32_t>(at));
            header.u32(static_cast<std::uint32_t>(slice.bytes.size()));
            header.u32(slice.align);
        }
        at += static_cast<std::uint64_t>(slice.bytes.size());
    }
    QByteArray out = header.take();
    for (qsizetype i = 0; i < slices.size(); ++i) {
        out.resize(static_cast<qsizetype>(offsets[i]), '\0');
        out.append(slices[i].bytes);
    }
    return out;
}

} // namespace kx::codesign
