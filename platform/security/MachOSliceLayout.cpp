#include "platform/security/MachOSliceLayout.h"

#include "platform/macho/MachOReader.h"
#include "platform/security/CodeSignatureBytes.h"

#include <QtEndian>

#include <algorithm>

namespace kx::codesign {

namespace {

// The signer holds a slice's load commands to sizes in 4-byte steps, and the
// list to end where sizeofcmds says (checked after the walk).
constexpr std::uint32_t kCommandAlignment = 4;

// The signer's wording of a broken list: the field it could not read, else the
// size it does not take.
QString brokenList(const macho::LoadCommandBreak& broken)
{
    const QString where = QStringLiteral("load command %1").arg(broken.command.index);
    if (broken.kind == macho::LoadCommandBreak::Kind::HeadOutside)
        return macho::Cursor::pastEnd(where, broken.missingAt);
    return QStringLiteral("%1: cmdsize %2 is invalid").arg(where).arg(broken.command.cmdsize);
}

constexpr std::uint32_t kSectionTypeMask = 0xFF;
bool isZeroFill(std::uint32_t flags)
{
    const std::uint32_t type = flags & kSectionTypeMask;
    return type == 0x1 || type == 0xC || type == 0x12;   // zerofill, GB zerofill, thread-local zerofill
}

} // namespace

Expected<MachOSliceLayout> MachOSliceLayout::read(QByteArrayView slice)
{
    MachOSliceLayout layout;
    // Little-endian reads with one bounds check; the first failure is kept.
    macho::Cursor c(slice);
    const std::uint32_t magic = c.u32(0, QStringLiteral("Mach-O header"));
    if (!c.ok())
        return unexpected(QStringLiteral("the file is too short for a Mach-O header"));
    if (magic != kMachHeaderMagic32 && magic != kMachHeaderMagic64) {
        if (magic == 0xCEFAEDFE || magic == 0xCFFAEDFE)
            return unexpected(QStringLiteral("big-endian Mach-O files are not supported"));
        return unexpected(QStringLiteral("not a Mach-O file"));
    }
    layout.is64 = magic == kMachHeaderMagic64;
    layout.headerSize = layout.is64 ? 32 : 28;
    layout.sliceSize = static_cast<std::uint64_t>(slice.size());
    layout.cpuType = c.u32(4, QStringLiteral("cputype"));
    layout.cpuSubtype = c.u32(8, QStringLiteral("cpusubtype"));
    layout.fileType = c.u32(12, QStringLiteral("filetype"));
    layout.ncmds = c.u32(16, QStringLiteral("ncmds"));
    layout.sizeofcmds = c.u32(20, QStringLiteral("sizeofcmds"));
    if (!c.ok())
        return unexpected(c.error());
    if (layout.loadCommandsEnd() > layout.sliceSize)
        return unexpected(QStringLiteral("sizeofcmds %1 extends past the end of the file").arg(layout.sizeofcmds));

    layout.firstSectionOffset = layout.sliceSize;
    const std::uint64_t end = layout.loadCommandsEnd();
    macho::LoadCommandWalk walk(slice, true, {layout.headerSize, end, layout.ncmds, kCommandAlignment});
    for (const macho::LoadCommand& command : walk) {
        const QString where = QStringLiteral("load command %1").arg(command.index);
        const std::uint64_t at = command.at;
        const std::uint32_t cmd = command.cmd;
        const std::uint32_t cmdsize = command.cmdsize;
        if (cmd == kLoadCommandSegment || cmd == kLoadCommandSegment64) {
            const bool wide = cmd == kLoadCommandSegment64;
            MachOSegment segment;
            segment.commandOffset = at;
            segment.is64 = wide;
            const QByteArray name = c.name16(at + 8, where);
            std::uint32_t nsects = 0;
            if (wide) {
                segment.vmsize = c.u64(at + 32, where);
                segment.fileoff = c.u64(at + 40, where);
                segment.filesize = c.u64(at + 48, where);
                nsects = c.u32(at + 64, where);
            } else {
                segment.vmsize = c.u32(at + 28, where);
                segment.fileoff = c.u32(at + 32, where);
                segment.filesize = c.u32(at + 36, where);
                nsects = c.u32(at + 48, where);
            }
            const std::uint64_t headerBytes = wide ? 72 : 56;
            const std::uint64_t sectionBytes = wide ? 80 : 68;
            const auto needed = checkedAdd(headerBytes, checkedMul(nsects, sectionBytes).value_or(~0ull));
            if (!c.ok())
                return unexpected(c.error());
            if (!needed || *needed > cmdsize)
                return unexpected(QStringLiteral("%1: %2 sections do not fit in cmdsize %3").arg(where).arg(nsects).arg(cmdsize));
            if (!checkedAdd(segment.fileoff, segment.filesize) || segment.fileoff + segment.filesize > layout.sliceSize)
                return unexpected(QStringLiteral("%1 (%2): segment extends past the end of the file").arg(where, QString::fromLatin1(name)));
            for (std::uint32_t s = 0; s < nsects; ++s) {
                const std::uint64_t section = at + headerBytes + s * sectionBytes;
                const QByteArray sectionName = c.name16(section, where);
                const std::uint64_t size = wide ? c.u64(section + 40, where) : c.u32(section + 36, where);
                const std::uint32_t offset = c.u32(section + (wide ? 48 : 40), where);
                const std::uint32_t flags = c.u32(section + (wide ? 64 : 56), where);
                if (!c.ok())
                    return unexpected(c.error());
                if (isZeroFill(flags) || offset == 0 || size == 0)
                    continue;
                if (!checkedAdd(offset, size) || offset + size > layout.sliceSize)
                    return unexpected(QStringLiteral("%1: section %2 extends past the end of the file").arg(where, QString::fromLatin1(sectionName)));
                layout.firstSectionOffset = std::min<std::uint64_t>(layout.firstSectionOffset, offset);
                if (name == "__TEXT" && sectionName == "__info_plist")
                    layout.embeddedInfoPlist = slice.sliced(offset, static_cast<qsizetype>(size)).toByteArray();
            }
            if (name == "__TEXT")
                layout.text = segment;
            else if (name == "__LINKEDIT")
                layout.linkedit = segment;
        } else if (cmd == kLoadCommandCodeSignature) {
            if (layout.signatureCommandOffset)
                return unexpected(QStringLiteral("%1: a second LC_CODE_SIGNATURE").arg(where));
            if (cmdsize != 16)
                return unexpected(QStringLiteral("%1 (LC_CODE_SIGNATURE): cmdsize %2 is not 16").arg(where).arg(cmdsize));
            layout.signatureCommandOffset = at;
            layout.signatureOffset = c.u32(at + 8, where);
            layout.signatureSize = c.u32(at + 12, where);
            if (std::uint64_t(layout.signatureOffset) + layout.signatureSize > layout.sliceSize)
                return unexpected(QStringLiteral("%1 (LC_CODE_SIGNATURE): dataoff + datasize extends past the end of the file").arg(where));
        } else if (cmd == kLoadCommandBuildVersion) {
            layout.sdkVersion = c.u32(at + 16, where);
        } else if (cmd == kLoadCommandVersionMinMacOS) {
            layout.sdkVersion = c.u32(at + 12, where);
        }
        if (!c.ok())
            return unexpected(c.error());
    }
    if (const auto& broken = walk.broken())
        return unexpected(brokenList(*broken));
    if (walk.position() != end)
        return unexpected(QStringLiteral("the load commands end at %1, not at %2 as sizeofcmds says").arg(walk.position()).arg(end));
    if (!layout.linkedit)
        return unexpected(QStringLiteral("the file has no __LINKEDIT segment"));
    return layout;
}

} // namespace kx::codesign
