/*
 * Tells whether bytes are Mach-O and names their architectures from the headers. The path overload
 * opens the file and leaves the judging to the byte source overload, which tries the thin magic
 * first and the slice table after it.
 */
#include "platform/tools/common/UniversalFile.h"

#include "platform/macho/MachOReader.h"

namespace kx::tools {

namespace {

constexpr uint32_t kMaxSlices = 19; // Java class files share the magic; their version that follows is ≥ 45

} // namespace

std::optional<MachOKind> inspectMachO(const QString& path, QString* error)
{
    auto source = macho::FileSource::open(path);
    if (!source) {
        if (error)
            *error = source.error();
        return std::nullopt;
    }
    if (error)
        error->clear();
    return inspectMachO(**source);
}

std::optional<MachOKind> inspectMachO(const macho::ByteSource& source)
{
    const QByteArray head = source.readAt(0, 12);
    if (head.size() < 8)
        return std::nullopt;

    if (macho::isThinMagic(head)) {
        // The architecture is all the stand-ins ask of a thin file.
        if (head.size() < 12)
            return std::nullopt;
        macho::Cursor header(head);
        // The magic settles the byte order before the CPU type and subtype at offsets 4 and 8 are
        // read.
        header.setLittleEndian(header.u32(0) == macho::kMagic32 || header.u32(0) == macho::kMagic64);
        return MachOKind{false, {architectureName(header.u32(4), header.u32(8))}};
    }

    const std::optional<macho::FatTable> table = macho::readFatTable(source, kMaxSlices);
    if (!table || table->count == 0 || table->count > kMaxSlices || !table->complete())
        return std::nullopt;
    MachOKind kind{true, {}};
    const uint64_t fileSize = source.length();
    for (const macho::FatEntry& entry : table->entries) {
        // The size is compared with what remains after the offset, because offset + size could
        // wrap around. In a 1000-byte file, a slice at 900 of size 200 is refused, as only 100
        // bytes remain.
        if (entry.offset > fileSize || entry.size > fileSize - entry.offset)
            return std::nullopt;
        kind.architectures << architectureName(entry.cpuType, entry.cpuSubtype);
    }
    return kind;
}

} // namespace kx::tools
