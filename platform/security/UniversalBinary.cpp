#include "platform/security/UniversalBinary.h"

#include "platform/macho/MachOReader.h"
#include "platform/security/CodeOnDisk.h"
#include "platform/security/CodeSignatureBytes.h"

namespace kx::codesign {

namespace {

using macho::kFatMagic;
using macho::kFatMagic64;
// 2^15: the largest section alignment the linkers accept.
constexpr std::uint32_t kMostAlignment = 15;

// Why the entry at `at` cannot be read: the first of its fields that runs
// past the end, in the words the signer reports.
QString truncatedEntry(QByteArrayView bytes, std::uint64_t at, bool wide)
{
    ByteCursor c(bytes, QStringLiteral("fat header"));
    c.u32(at, "cputype");
    c.u32(at + 4, "cpusubtype");
    if (wide) {
        c.u64(at + 8, "offset");
        c.u64(at + 16, "size");
        c.u32(at + 24, "align");
    } else {
        c.u32(at + 8, "offset");
        c.u32(at + 12, "size");
        c.u32(at + 16, "align");
    }
    return c.error();
}

} // namespace

bool UniversalBinary::looksUniversal(QByteArrayView bytes)
{
    return CodeOnDisk::classify(bytes, CodeOnDisk::signerLimits).universal;
}

Expected<UniversalBinary> UniversalBinary::parse(QByteArrayView bytes)
{
    const CodeOnDisk::FileBytes file = CodeOnDisk::classify(bytes, CodeOnDisk::signerLimits);
    if (!file.universal)
        return unexpected(QStringLiteral("not a universal file"));
    UniversalBinary fat;
    fat.wide = file.wide;
    const std::uint32_t entrySize = fat.wide ? 32 : 20;
    for (std::uint32_t i = 0; i < file.sliceCount; ++i) {
        if (i >= std::uint32_t(file.slices.size()))
            return unexpected(truncatedEntry(bytes, 8 + std::uint64_t(i) * entrySize, fat.wide));
        const macho::FatEntry& entry = file.slices[qsizetype(i)];
        Slice slice;
        slice.cpuType = entry.cpuType;
        slice.cpuSubtype = entry.cpuSubtype;
        slice.align = entry.align;
        if (slice.align > kMostAlignment)
            return unexpected(QStringLiteral("slice %1: alignment 2^%2 is not plausible").arg(i).arg(slice.align));
        const auto size = static_cast<std::uint64_t>(bytes.size());
        if (entry.offset > size || entry.size > size - entry.offset)
            return unexpected(QStringLiteral("slice %1 extends past the end of the file").arg(i));
        slice.bytes = bytes.sliced(qsizetype(entry.offset), qsizetype(entry.size)).toByteArray();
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
