/*
 * Reads the headers of a Mach-O file and reports, for each slice, where its signature lies and
 * whether that place is acceptable. readMachO() classifies the bytes, cuts out each slice and
 * passes it to readSlice(), which walks the load commands once and judges the signature's
 * placement afterwards. Broken headers end the whole read with an error, while a badly placed
 * signature is only recorded in the slice's placementProblem. Offsets found inside a slice stay
 * relative to that slice.
 */
#include "platform/security/StaticCodeMachO.h"

#include "platform/macho/MachOArchitectures.h"
#include "platform/macho/MachOChecks.h"
#include "platform/macho/MachOReader.h"
#include "platform/security/CodeOnDisk.h"

#include <QtEndian>

namespace kx::codesign {

namespace {

// Also serves as a marker: preciseReason() compares against this exact text to decide whether to
// look for a better reason.
constexpr const char* kCommandsDoNotFit = "the load commands do not fit in the file";

// The validator's wording of a command it cannot walk past, whatever the break.
QString doesNotFit(std::uint64_t index)
{
    return QStringLiteral("load command %1 does not fit in the load commands").arg(index);
}

using macho::kLoadCommandCodeSignature;
using macho::kLoadCommandSegment;
using macho::kLoadCommandSegment64;

// Bounds-checked fields; only whether all of them fitted matters here.
struct Reader : macho::Cursor {
    using Cursor::Cursor;
    // Mirrors the cursor's state after the latest read, so a run of reads can be tested once at
    // its end.
    bool ok = true;
    std::uint32_t u32(std::uint64_t at) { return check(Cursor::u32(at)); }
    std::uint64_t u64(std::uint64_t at) { return check(Cursor::u64(at)); }
    QByteArray name(std::uint64_t at) { return check(Cursor::name16(at)); }
    template <typename T>
    T check(T value)
    {
        ok = Cursor::ok();
        return value;
    }
};

// Needs at least four bytes, because the magic is read before any bounds check. The slice's offset
// in the file is left at 0 for the caller to fill in.
Expected<MachOSlice> readSlice(QByteArrayView slice)
{
    // The magic is read as little-endian whatever the file's order; if it matches neither known
    // value, the file is taken as big-endian and the swapped value decides between 32 and 64 bits.
    const std::uint32_t raw = qFromLittleEndian<std::uint32_t>(slice.data());
    const bool little = raw == macho::kMagic32 || raw == macho::kMagic64;
    const bool is64 = (little ? raw : qbswap(raw)) == macho::kMagic64;
    Reader r(slice, little);
    MachOSlice result;
    result.size = std::uint64_t(slice.size());
    const std::uint32_t cpuType = r.u32(4);
    const std::uint32_t cpuSubtype = r.u32(8);
    result.architecture = machOArchitectureName(cpuType, cpuSubtype);
    result.fileType = r.u32(12);
    const std::uint32_t ncmds = r.u32(16);
    const std::uint32_t sizeofcmds = r.u32(20);
    const std::uint64_t headerSize = is64 ? 32 : 28;
    // The min() keeps the subtraction from wrapping when the slice is shorter than its header. A
    // load command takes at least 8 bytes, so a sizeofcmds of 100 allows at most 12 commands.
    if (!r.ok || sizeofcmds > result.size - std::min(result.size, headerSize) || ncmds > sizeofcmds / 8)
        return unexpected(QString::fromLatin1(kCommandsDoNotFit));

    // Kept until the walk is over, since the signature command may come before the __LINKEDIT
    // segment.
    std::optional<std::uint64_t> linkeditOffset, linkeditSize;
    int signatureCommands = 0;
    // Any size of 8 or more that stays inside the list; the list may end
    // before sizeofcmds does.
    macho::LoadCommandWalk walk(slice, little, {headerSize, headerSize + sizeofcmds, ncmds});
    for (const macho::LoadCommand& command : walk) {
        const std::uint64_t i = command.index;
        // A field the command before could not read counts against this one.
        if (!r.ok)
            return unexpected(doesNotFit(i));
        const std::uint64_t at = command.at;
        const std::uint32_t cmd = command.cmd;
        const std::uint32_t cmdsize = command.cmdsize;
        if (cmd == kLoadCommandSegment || cmd == kLoadCommandSegment64) {
            const bool wide = cmd == kLoadCommandSegment64;
            // These are the sizes of the fixed segment part that precedes the sections; a shorter
            // command would let the reads below run into the next one.
            if (cmdsize < (wide ? 72u : 56u))
                return unexpected(QStringLiteral("load command %1 is too short for a segment").arg(i));
            const QByteArray segment = r.name(at + 8);
            const std::uint64_t fileoff = wide ? r.u64(at + 40) : r.u32(at + 32);
            const std::uint64_t filesize = wide ? r.u64(at + 48) : r.u32(at + 36);
            const std::uint32_t nsects = wide ? r.u32(at + 64) : r.u32(at + 48);
            const std::uint64_t sectionSize = wide ? 80 : 68;
            const std::uint64_t first = at + (wide ? 72 : 56);
            // Bounds the section loop by what the command can hold. A 64-bit segment with cmdsize
            // 232 has room for (232 - 72) / 80 = 2 sections, so an nsects of 3 is refused.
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
                    // Comparing with the remaining length avoids an overflowing sum. In a slice of
                    // 1000 bytes, a section at 900 may hold up to 100 bytes; a larger one is
                    // ignored and is no error, so infoPlist stays as it was.
                    if (offset <= result.size && size <= result.size - offset)
                        result.infoPlist = QByteArray(slice.data() + offset, qsizetype(size));
                }
            }
        } else if (cmd == kLoadCommandCodeSignature) {
            ++signatureCommands;
            // The offset and size are still read after this, so the slice counts as signed with a
            // problem and not as unsigned.
            if (cmdsize != 16)
                result.placementProblem = QStringLiteral("LC_CODE_SIGNATURE has size %1, not 16").arg(cmdsize);
            result.signatureOffset = r.u32(at + 8);
            result.signatureSize = r.u32(at + 12);
        }
    }
    // The walk ends early at a command it cannot pass, so this has to be asked after the loop;
    // otherwise a cut-off list would look complete.
    if (const auto& broken = walk.broken())
        return unexpected(doesNotFit(broken->command.index));
    // The test at the top of the loop covers only the command before, so the last command's reads
    // are checked here.
    if (!r.ok)
        return unexpected(QString::fromLatin1(kCommandsDoNotFit));
    // Replaces a size problem noted during the walk. The offset and size kept are those of the
    // last command, and the placement checks below are skipped.
    if (signatureCommands > 1)
        result.placementProblem = QStringLiteral("more than one LC_CODE_SIGNATURE");
    // The first rule broken is the one reported. A sound case: a slice of 5120 bytes with
    // __LINKEDIT at 4096 for 1024 bytes and a signature at 4608 for 512. 4608 is a multiple of 16,
    // and both the signature and the segment end at 5120, which is also the end of the slice.
    if (result.signatureOffset && result.placementProblem.isEmpty()) {
        const std::uint64_t dataoff = *result.signatureOffset;
        const std::uint64_t datasize = result.signatureSize;
        // Both fields come from 32-bit values held in 64 bits, so their sum, used further down,
        // cannot overflow. The segment's 64-bit values can, hence the range tests on them before
        // they are added.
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

// The structure checks name the slice and the field; where the walk above
// can only say that the load commands do not fit, their reason is given.
QString preciseReason(const QString& reason, const macho::ByteSource& source, int number, std::uint64_t offset,
                      std::uint64_t size)
{
    if (reason != QLatin1String(kCommandsDoNotFit))
        return reason;
    // A second check of the same range, made only on failure. If it finds nothing wrong, the
    // general reason stands.
    const auto checked = macho::MachOChecks::checkSliceContents(source, number, {offset, size});
    return checked ? reason : checked.error();
}

} // namespace

QString machOArchitectureName(std::uint32_t cpuType, std::uint32_t cpuSubtype)
{
    // The fallback names only the CPU type; the subtype does not appear in it.
    return macho::familyName(cpuType, cpuSubtype).value_or(QStringLiteral("cpu %1").arg(cpuType));
}

// The outer optional says whether this is Mach-O at all, the inner Expected whether it could be
// read. One unreadable slice fails the whole file, including slices already read.
std::optional<Expected<MachOFile>> readMachO(QByteArrayView bytes)
{
    const CodeOnDisk::FileBytes found = CodeOnDisk::classify(bytes, CodeOnDisk::validatorLimits);
    if (found.kind != CodeKind::MachO)
        return std::nullopt;
    const macho::MemorySource source(bytes);
    MachOFile file;
    if (found.universal) {
        file.universal = true;
        const std::uint64_t length = std::uint64_t(bytes.size());
        for (std::uint32_t i = 0; i < found.sliceCount; ++i) {
            // The header may announce more slices than entries were found for; the first one
            // without an entry is the error.
            if (i >= std::uint32_t(found.slices.size()))
                return Expected<MachOFile>(unexpected(QStringLiteral("slice %1 lies outside the file").arg(i)));
            const macho::FatEntry& entry = found.slices[qsizetype(i)];
            // Testing the offset first keeps length - offset from wrapping. The minimum of 32
            // bytes covers the larger of the two headers and the unchecked magic read in
            // readSlice().
            if (entry.offset > length || entry.size > length - entry.offset || entry.size < 32)
                return Expected<MachOFile>(unexpected(QStringLiteral("slice %1 lies outside the file").arg(i)));
            const QByteArrayView sliceBytes = bytes.sliced(qsizetype(entry.offset), qsizetype(entry.size));
            if (!macho::isThinMagic(sliceBytes))
                return Expected<MachOFile>(unexpected(QStringLiteral("slice %1 is not a Mach-O image").arg(i)));
            auto slice = readSlice(sliceBytes);
            // The architecture comes from the universal header's entry, as a failed readSlice()
            // returns no slice to ask. The structure check counts slices from 1, while the
            // messages above count from 0.
            if (!slice)
                return Expected<MachOFile>(unexpected(QStringLiteral("%1: %2").arg(
                    machOArchitectureName(entry.cpuType, entry.cpuSubtype),
                    preciseReason(slice.error(), source, int(i) + 1, entry.offset, entry.size))));
            // readSlice() sees only its own bytes, so the position in the file is added here; a
            // thin file keeps 0.
            slice->offset = entry.offset;
            file.slices.append(*slice);
        }
        return Expected<MachOFile>(std::move(file));
    }
    auto slice = readSlice(bytes);
    if (!slice)
        return Expected<MachOFile>(unexpected(preciseReason(slice.error(), source, 1, 0, std::uint64_t(bytes.size()))));
    file.slices.append(*slice);
    return Expected<MachOFile>(std::move(file));
}

} // namespace kx::codesign
