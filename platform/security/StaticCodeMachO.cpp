#include "platform/security/StaticCodeMachO.h"

#include <QtEndian>

namespace kx::codesign {

namespace {

constexpr std::uint32_t kFatMagic = 0xCAFEBABE;
constexpr std::uint32_t kFatMagic64 = 0xCAFEBABF;
constexpr std::uint32_t kMagic32 = 0xFEEDFACE;
constexpr std::uint32_t kMagic64 = 0xFEEDFACF;
constexpr std::uint32_t kMaxSlices = 64;

constexpr std::uint32_t kSegment = 0x1;
constexpr std::uint32_t kSegment64 = 0x19;
constexpr std::uint32_t kCodeSignature = 0x1D;

struct Reader {
    QByteArrayView bytes;
    bool little = true;
    bool ok = true;
    std::uint32_t u32(std::uint64_t at)
    {
        if (at > std::uint64_t(bytes.size()) || std::uint64_t(bytes.size()) - at < 4) {
            ok = false;
            return 0;
        }
        return little ? qFromLittleEndian<std::uint32_t>(bytes.data() + at) : qFromBigEndian<std::uint32_t>(bytes.data() + at);
    }
    std::uint64_t u64(std::uint64_t at)
    {
        if (at > std::uint64_t(bytes.size()) || std::uint64_t(bytes.size()) - at < 8) {
            ok = false;
            return 0;
        }
        return little ? qFromLittleEndian<std::uint64_t>(bytes.data() + at) : qFromBigEndian<std::uint64_t>(bytes.data() + at);
    }
    QByteArray name(std::uint64_t at)
    {
        if (at > std::uint64_t(bytes.size()) || std::uint64_t(bytes.size()) - at < 16) {
            ok = false;
            return {};
        }
        QByteArray text(bytes.data() + at, 16);
        const qsizetype nul = text.indexOf('\0');
        return nul < 0 ? text : text.left(nul);
    }
};

bool isThinMagic(std::uint32_t magic)
{
    return magic == kMagic32 || magic == kMagic64 || qbswap(magic) == kMagic32 || qbswap(magic) == kMagic64;
}

Expected<MachOSlice> readSlice(QByteArrayView slice)
{
    Reader r{slice};
    const std::uint32_t raw = qFromLittleEndian<std::uint32_t>(slice.data());
    r.little = raw == kMagic32 || raw == kMagic64;
    const bool is64 = (r.little ? raw : qbswap(raw)) == kMagic64;
    MachOSlice result;
    result.size = std::uint64_t(slice.size());
    const std::uint32_t cpuType = r.u32(4);
    const std::uint32_t cpuSubtype = r.u32(8);
    result.architecture = machOArchitectureName(cpuType, cpuSubtype);
    result.fileType = r.u32(12);
    const std::uint32_t ncmds = r.u32(16);
    const std::uint32_t sizeofcmds = r.u32(20);
    const std::uint64_t headerSize = is64 ? 32 : 28;
    if (!r.ok || sizeofcmds > result.size - std::min(result.size, headerSize) || ncmds > sizeofcmds / 8)
        return unexpected(QStringLiteral("the load commands do not fit in the file"));

    std::optional<std::uint64_t> linkeditOffset, linkeditSize;
    int signatureCommands = 0;
    std::uint64_t at = headerSize;
    const std::uint64_t end = headerSize + sizeofcmds;
    for (std::uint32_t i = 0; i < ncmds; ++i) {
        const std::uint32_t cmd = r.u32(at);
        const std::uint32_t cmdsize = r.u32(at + 4);
        if (!r.ok || cmdsize < 8 || cmdsize > end - at)
            return unexpected(QStringLiteral("load command %1 does not fit in the load commands").arg(i));
        if (cmd == kSegment || cmd == kSegment64) {
            const bool wide = cmd == kSegment64;
            if (cmdsize < (wide ? 72u : 56u))
                return unexpected(QStringLiteral("load command %1 is too short for a segment").arg(i));
            const QByteArray segment = r.name(at + 8);
            const std::uint64_t fileoff = wide ? r.u64(at + 40) : r.u32(at + 32);
            const std::uint64_t filesize = wide ? r.u64(at + 48) : r.u32(at + 36);
            const std::uint32_t nsects = wide ? r.u32(at + 64) : r.u32(at + 48);
            const std::uint64_t sectionSize = wide ? 80 : 68;
            const std::uint64_t first = at + (wide ? 72 : 56);
            if (nsects > (cmdsize - (first - at)) / sectionSize)
                return unexpected(QStringLiteral("the sections of load command %1 do not fit").arg(i));
            if (segment == "__LINKEDIT") {
                linkeditOffset = fileoff;
                linkeditSize = filesize;
            }
            if (segment == "__TEXT") {
                for (std::uint32_t s = 0; s < nsects; ++s) {
                    const std::uint64_t sect = first + s * sectionSize;
                    if (r.name(sect) != "__info_plist")
                        continue;
                    const std::uint64_t size = wide ? r.u64(sect + 40) : r.u32(sect + 36);
                    const std::uint64_t offset = wide ? r.u32(sect + 48) : r.u32(sect + 40);
                    if (offset <= result.size && size <= result.size - offset)
                        result.infoPlist = QByteArray(slice.data() + offset, qsizetype(size));
                }
            }
        } else if (cmd == kCodeSignature) {
            ++signatureCommands;
            if (cmdsize != 16)
                result.placementProblem = QStringLiteral("LC_CODE_SIGNATURE has size %1, not 16").arg(cmdsize);
            result.signatureOffset = r.u32(at + 8);
            result.signatureSize = r.u32(at + 12);
        }
        at += cmdsize;
    }
    if (!r.ok)
        return unexpected(QStringLiteral("the load commands do not fit in the file"));
    if (signatureCommands > 1)
        result.placementProblem = QStringLiteral("more than one LC_CODE_SIGNATURE");
    if (result.signatureOffset && result.placementProblem.isEmpty()) {
        const std::uint64_t dataoff = *result.signatureOffset;
        const std::uint64_t datasize = result.signatureSize;
        if (dataoff > result.size || datasize > result.size - dataoff)
            result.placementProblem = QStringLiteral("the signature lies outside the file");
        else if (dataoff % 16 != 0)
            result.placementProblem = QStringLiteral("the signature is not 16-byte aligned");
        else if (!linkeditOffset || dataoff < *linkeditOffset || *linkeditSize > result.size
                 || *linkeditOffset > result.size - *linkeditSize || dataoff + datasize != *linkeditOffset + *linkeditSize)
            result.placementProblem = QStringLiteral("the signature is not at the end of __LINKEDIT");
        else if (dataoff + datasize != result.size)
            result.placementProblem = QStringLiteral("bytes follow the signature");
    }
    return result;
}

} // namespace

QString machOArchitectureName(std::uint32_t cpuType, std::uint32_t cpuSubtype)
{
    const std::uint32_t subtype = cpuSubtype & 0x00FFFFFF;
    switch (cpuType) {
    case 7: return QStringLiteral("i386");
    case 0x01000007: return subtype == 8 ? QStringLiteral("x86_64h") : QStringLiteral("x86_64");
    case 12: return QStringLiteral("arm");
    case 0x0100000C: return subtype == 2 ? QStringLiteral("arm64e") : QStringLiteral("arm64");
    case 0x0200000C: return QStringLiteral("arm64_32");
    case 18: return QStringLiteral("ppc");
    case 0x01000012: return QStringLiteral("ppc64");
    default: return QStringLiteral("cpu %1").arg(cpuType);
    }
}

std::optional<Expected<MachOFile>> readMachO(QByteArrayView bytes)
{
    if (bytes.size() < 8)
        return std::nullopt;
    const std::uint32_t big = qFromBigEndian<std::uint32_t>(bytes.data());
    MachOFile file;
    if (big == kFatMagic || big == kFatMagic64) {
        const bool wide = big == kFatMagic64;
        Reader r{bytes, false};
        const std::uint32_t count = r.u32(4);
        // Java class files share the magic: a count beyond any real file is not Mach-O.
        if (count == 0 || count > kMaxSlices)
            return std::nullopt;
        file.universal = true;
        const std::uint64_t entrySize = wide ? 32 : 20;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t entry = 8 + i * entrySize;
            const std::uint32_t cpuType = r.u32(entry);
            const std::uint32_t cpuSubtype = r.u32(entry + 4);
            const std::uint64_t offset = wide ? r.u64(entry + 8) : r.u32(entry + 8);
            const std::uint64_t size = wide ? r.u64(entry + 16) : r.u32(entry + 12);
            if (!r.ok || offset > std::uint64_t(bytes.size()) || size > std::uint64_t(bytes.size()) - offset || size < 32)
                return Expected<MachOFile>(unexpected(QStringLiteral("slice %1 lies outside the file").arg(i)));
            const QByteArrayView sliceBytes = bytes.sliced(qsizetype(offset), qsizetype(size));
            if (!isThinMagic(qFromLittleEndian<std::uint32_t>(sliceBytes.data())))
                return Expected<MachOFile>(unexpected(QStringLiteral("slice %1 is not a Mach-O image").arg(i)));
            auto slice = readSlice(sliceBytes);
            if (!slice)
                return Expected<MachOFile>(unexpected(QStringLiteral("%1: %2").arg(machOArchitectureName(cpuType, cpuSubtype), slice.error())));
            slice->offset = offset;
            file.slices.append(*slice);
        }
        return Expected<MachOFile>(std::move(file));
    }
    if (!isThinMagic(qFromLittleEndian<std::uint32_t>(bytes.data())) || bytes.size() < 28)
        return std::nullopt;
    auto slice = readSlice(bytes);
    if (!slice)
        return Expected<MachOFile>(unexpected(slice.error()));
    file.slices.append(*slice);
    return Expected<MachOFile>(std::move(file));
}

} // namespace kx::codesign
