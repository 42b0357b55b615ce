#include "platform/macho/MachOReader.h"

#include "platform/macho/MachOBytes.h"
#include "platform/macho/MachOChecks.h"

#include <QtEndian>

#include <array>
#include <cstring>
#include <utility>

namespace kx::macho {

namespace {

std::uint32_t bigEndianAt(QByteArrayView bytes, qsizetype at)
{
    return bytes.size() - at >= 4 ? qFromBigEndian<std::uint32_t>(bytes.data() + at) : 0;
}

} // namespace

QString commandName(std::uint32_t cmd)
{
    static const std::array<std::pair<std::uint32_t, const char*>, 53> names{{
        {0x1, "LC_SEGMENT"}, {0x2, "LC_SYMTAB"}, {0x3, "LC_SYMSEG"}, {0x4, "LC_THREAD"},
        {0x5, "LC_UNIXTHREAD"}, {0x6, "LC_LOADFVMLIB"}, {0x7, "LC_IDFVMLIB"}, {0x8, "LC_IDENT"},
        {0x9, "LC_FVMFILE"}, {0xA, "LC_PREPAGE"}, {0xB, "LC_DYSYMTAB"}, {0xC, "LC_LOAD_DYLIB"},
        {0xD, "LC_ID_DYLIB"}, {0xE, "LC_LOAD_DYLINKER"}, {0xF, "LC_ID_DYLINKER"},
        {0x10, "LC_PREBOUND_DYLIB"}, {0x11, "LC_ROUTINES"}, {0x12, "LC_SUB_FRAMEWORK"},
        {0x13, "LC_SUB_UMBRELLA"}, {0x14, "LC_SUB_CLIENT"}, {0x15, "LC_SUB_LIBRARY"},
        {0x16, "LC_TWOLEVEL_HINTS"}, {0x17, "LC_PREBIND_CKSUM"}, {0x80000018, "LC_LOAD_WEAK_DYLIB"},
        {0x19, "LC_SEGMENT_64"}, {0x1A, "LC_ROUTINES_64"}, {0x1B, "LC_UUID"}, {0x8000001C, "LC_RPATH"},
        {0x1D, "LC_CODE_SIGNATURE"}, {0x1E, "LC_SEGMENT_SPLIT_INFO"}, {0x8000001F, "LC_REEXPORT_DYLIB"},
        {0x20, "LC_LAZY_LOAD_DYLIB"}, {0x21, "LC_ENCRYPTION_INFO"}, {0x22, "LC_DYLD_INFO"},
        {0x80000022, "LC_DYLD_INFO_ONLY"}, {0x80000023, "LC_LOAD_UPWARD_DYLIB"},
        {0x24, "LC_VERSION_MIN_MACOSX"}, {0x25, "LC_VERSION_MIN_IPHONEOS"}, {0x26, "LC_FUNCTION_STARTS"},
        {0x27, "LC_DYLD_ENVIRONMENT"}, {0x80000028, "LC_MAIN"}, {0x29, "LC_DATA_IN_CODE"},
        {0x2A, "LC_SOURCE_VERSION"}, {0x2B, "LC_DYLIB_CODE_SIGN_DRS"}, {0x2C, "LC_ENCRYPTION_INFO_64"},
        {0x2D, "LC_LINKER_OPTION"}, {0x2E, "LC_LINKER_OPTIMIZATION_HINT"}, {0x2F, "LC_VERSION_MIN_TVOS"},
        {0x30, "LC_VERSION_MIN_WATCHOS"}, {0x31, "LC_NOTE"}, {0x32, "LC_BUILD_VERSION"},
        {0x80000033, "LC_DYLD_EXPORTS_TRIE"}, {0x80000034, "LC_DYLD_CHAINED_FIXUPS"},
    }};
    for (const auto& [value, name] : names)
        if (value == cmd)
            return QString::fromLatin1(name);
    return QStringLiteral("Unknown command (") + QString::number(cmd, 16).toUpper() + QStringLiteral(")");
}

// ---- Cursor ----

const char* Cursor::take(std::uint64_t at, std::uint64_t length, const QString& field)
{
    if (m_failed)
        return nullptr;
    const std::uint64_t total = size();
    if (at > total || length > total - at) {
        fail(pastEnd(field, at));
        return nullptr;
    }
    return m_bytes.data() + at;
}

QString Cursor::pastEnd(const QString& field, std::uint64_t at)
{
    return QStringLiteral("%1 at offset %2 extends past the end of the file").arg(field).arg(at);
}

void Cursor::fail(const QString& reason)
{
    if (m_failed)
        return;
    m_failed = true;
    m_error = reason;
}

std::uint32_t Cursor::u32(std::uint64_t at, const QString& field)
{
    const char* p = take(at, 4, field);
    if (!p)
        return 0;
    return m_little ? qFromLittleEndian<std::uint32_t>(p) : qFromBigEndian<std::uint32_t>(p);
}

std::uint64_t Cursor::u64(std::uint64_t at, const QString& field)
{
    const char* p = take(at, 8, field);
    if (!p)
        return 0;
    return m_little ? qFromLittleEndian<std::uint64_t>(p) : qFromBigEndian<std::uint64_t>(p);
}

QByteArray Cursor::name16(std::uint64_t at, const QString& field)
{
    const char* p = take(at, 16, field);
    if (!p)
        return {};
    return QByteArray(p, qsizetype(strnlen(p, 16)));
}

// ---- Pieces ----

namespace {

std::optional<FatTable> readFatTableOf(const ByteSource& source, std::uint32_t mostEntries, bool eitherOrder)
{
    const QByteArray head = source.readAt(0, 8);
    if (head.size() < 8)
        return std::nullopt;
    const std::uint32_t magic = bigEndianAt(head, 0);
    FatTable table;
    if (magic == kFatMagic || (eitherOrder && magic == qbswap(kFatMagic)))
        table.wide = false;
    else if (magic == kFatMagic64 || (eitherOrder && magic == qbswap(kFatMagic64)))
        table.wide = true;
    else
        return std::nullopt;
    table.count = bigEndianAt(head, 4);
    const std::uint64_t wanted = std::min(table.count, mostEntries);
    const std::uint64_t entrySize = table.entrySize();
    // Never more than the source holds, whatever the count says.
    const std::uint64_t readable = std::min<std::uint64_t>(wanted, (source.length() - 8) / entrySize);
    const QByteArray bytes = source.readAt(8, readable * entrySize);
    const std::uint64_t whole = std::uint64_t(bytes.size()) / entrySize;
    table.entries.reserve(qsizetype(whole));
    for (std::uint64_t i = 0; i < whole; ++i) {
        const std::uint64_t at = i * entrySize;
        FatEntry entry;
        entry.cpuType = MachOBytes::value<quint32>(bytes, at, false);
        entry.cpuSubtype = MachOBytes::value<quint32>(bytes, at + 4, false);
        if (table.wide) {
            entry.offset = MachOBytes::value<quint64>(bytes, at + 8, false);
            entry.size = MachOBytes::value<quint64>(bytes, at + 16, false);
            entry.align = MachOBytes::value<quint32>(bytes, at + 24, false);
        } else {
            entry.offset = MachOBytes::value<quint32>(bytes, at + 8, false);
            entry.size = MachOBytes::value<quint32>(bytes, at + 12, false);
            entry.align = MachOBytes::value<quint32>(bytes, at + 16, false);
        }
        table.entries.append(entry);
    }
    return table;
}

} // namespace

std::optional<FatTable> readFatTable(const ByteSource& source, std::uint32_t mostEntries)
{
    return readFatTableOf(source, mostEntries, false);
}

bool isThinMagic(QByteArrayView bytes)
{
    if (bytes.size() < 4)
        return false;
    const std::uint32_t magic = qFromLittleEndian<std::uint32_t>(bytes.data());
    return magic == kMagic32 || magic == kMagic64 || magic == qbswap(kMagic32) || magic == qbswap(kMagic64);
}

namespace {

// The six fields after the magic, in the header's byte order; fields past the
// end of `raw` read as zero.
void readHeaderFields(const QByteArray& raw, SliceHeader& header)
{
    const bool little = header.littleEndian;
    header.cpuType = MachOBytes::value<quint32>(raw, 4, little);
    header.cpuSubtype = MachOBytes::value<quint32>(raw, 8, little);
    header.fileType = MachOBytes::value<quint32>(raw, 12, little);
    header.ncmds = MachOBytes::value<quint32>(raw, 16, little);
    header.sizeofcmds = MachOBytes::value<quint32>(raw, 20, little);
    header.flags = MachOBytes::value<quint32>(raw, 24, little);
}

} // namespace

std::optional<SliceHeader> readSliceHeader(const ByteSource& source, std::uint64_t offset)
{
    const QByteArray raw = source.readAt(offset, 28);
    if (raw.size() < 28 || !isThinMagic(raw))
        return std::nullopt;
    const std::uint32_t magic = qFromLittleEndian<std::uint32_t>(raw.constData());
    SliceHeader header;
    header.littleEndian = magic == kMagic32 || magic == kMagic64;
    header.is64 = magic == kMagic64 || magic == qbswap(kMagic64);
    readHeaderFields(raw, header);
    return header;
}

SliceHeader readCheckedHeader(const ByteSource& source, std::uint64_t offset)
{
    if (auto header = readSliceHeader(source, offset))
        return *header;
    SliceHeader header;
    header.littleEndian = false;
    header.is64 = false;
    readHeaderFields(source.readAt(offset, 28), header);
    return header;
}

QList<LoadCommand> walkCommands(QByteArrayView list, bool littleEndian, std::uint64_t limit)
{
    QList<LoadCommand> commands;
    LoadCommandWalk walk(list, littleEndian, {0, std::uint64_t(list.size()), limit});
    for (const LoadCommand& command : walk)
        commands.append(command);
    return commands;
}

// ---- The checked reader ----

namespace {

QString hexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

Expected<Image> readFat(const ByteSource& source, Image image, bool wide)
{
    image.container = wide ? Container::Fat64 : Container::Fat;
    const quint64 entrySize = wide ? 32 : 20;
    const quint64 count = MachOBytes::value<quint32>(source.readAt(4, 4), 0, false);
    if (auto fits = MachOChecks::checkFatEntryCount(count, entrySize, source.length()); !fits)
        return unexpected(fits.error());
    const std::optional<FatTable> table = readFatTableOf(source, 0xFFFFFFFF, true);
    const quint64 tableEnd = 8 + count * entrySize;
    QList<MachOChecks::SliceRange> ranges;
    for (qsizetype i = 0; i < table->entries.size(); ++i) {
        const FatEntry& entry = table->entries[i];
        const MachOChecks::SliceRange range{entry.offset, entry.size};
        const int number = int(i + 1);
        if (auto place = MachOChecks::checkSliceRange(number, range, source.length(), tableEnd, ranges); !place)
            return unexpected(place.error());
        if (auto contents = MachOChecks::checkSliceContents(source, number, range); !contents)
            return unexpected(contents.error());
        Slice slice;
        slice.number = number;
        slice.offset = entry.offset;
        slice.size = entry.size;
        slice.entry = entry;
        slice.archive = source.readAt(entry.offset, 4).toLower() == "!<ar";
        if (!slice.archive)
            slice.header = readCheckedHeader(source, entry.offset);
        ranges.append(range);
        image.slices.append(slice);
    }
    image.tableEnd = tableEnd;
    return image;
}

} // namespace

Expected<Image> read(const ByteSource& source, bool fat64)
{
    Image image;
    image.magic = source.readAt(0, 4);
    const std::uint32_t magic = image.magic.size() == 4 ? bigEndianAt(image.magic, 0) : 0;
    if (isThinMagic(image.magic)) {
        const MachOChecks::SliceRange whole{0, source.length()};
        if (auto range = MachOChecks::checkSliceRange(1, whole, source.length(), 0, {}); !range)
            return unexpected(range.error());
        if (auto contents = MachOChecks::checkSliceContents(source, 1, whole); !contents)
            return unexpected(contents.error());
        Slice slice;
        slice.size = source.length();
        slice.header = readSliceHeader(source, 0);
        image.slices.append(slice);
        return image;
    }
    if (magic == kFatMagic || magic == qbswap(kFatMagic))
        return readFat(source, std::move(image), false);
    if (fat64 && (magic == kFatMagic64 || magic == qbswap(kFatMagic64)))
        return readFat(source, std::move(image), true);
    if (image.magic == "Joy!")
        return unexpected(QStringLiteral("This is a PEFF file, not a Mach-O file."));
    return unexpected(QStringLiteral("This is not a known Mach-O file, unknown format \"") + hexText(image.magic)
                      + QStringLiteral("\"."));
}

} // namespace kx::macho
