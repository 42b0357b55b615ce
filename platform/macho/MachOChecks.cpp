#include "platform/macho/MachOChecks.h"

#include "platform/macho/MachOBytes.h"
#include "platform/macho/MachOReader.h"

namespace kx::macho::MachOChecks {

namespace {

constexpr quint64 k32BitLimit = 0xFFFFFFFFull;

QString number(quint64 value) { return QString::number(value); }

QString commandPrefix(quint64 index, quint32 cmd, int slice)
{
    return QStringLiteral("load command %1 (%2) of slice %3: ")
        .arg(number(index), commandName(cmd), QString::number(slice));
}

// The smallest cmdsize of the commands whose fields the slice reads; 0 for
// commands it only passes over or gives raw.
quint32 minimumCommandSize(quint32 cmd)
{
    switch (cmd) {
    case 0x1: return 56;                           // LC_SEGMENT
    case 0x19: return 72;                          // LC_SEGMENT_64
    case 0x2: case 0x1B: case 0x80000028: return 24;   // LC_SYMTAB, LC_UUID, LC_MAIN
    case 0x24: case 0x25: case 0x2F: case 0x30: return 16;   // LC_VERSION_MIN_*
    case 0x32: return 24;                          // LC_BUILD_VERSION
    case 0x2A: return 16;                          // LC_SOURCE_VERSION
    case 0x1D: case 0x26: case 0x29: return 16;    // linkedit data
    case 0xC: case 0xD: case 0x20: case 0x80000018: case 0x80000023: return 24;   // dylibs
    case 0xE: return 12;                           // LC_LOAD_DYLINKER
    case 0x8000001C: return 12;                    // LC_RPATH
    default: return 0;
    }
}

bool hasNameOffset(quint32 cmd)
{
    switch (cmd) {
    case 0xC: case 0xD: case 0xE: case 0x20: case 0x80000018: case 0x80000023: return true;
    default: return false;
    }
}

// One command's own layout: big enough for the fields read from it, sections
// inside it, a name that starts inside it. `command` holds the whole command.
kx::Expected<void> checkLoadCommandLayout(quint64 index, int slice, const QByteArray& command, bool little)
{
    const quint32 cmd = MachOBytes::value<quint32>(command, 0, little);
    const quint64 cmdsize = quint64(command.size());
    const quint32 minimum = minimumCommandSize(cmd);
    if (cmdsize < minimum)
        return kx::unexpected(commandPrefix(index, cmd, slice)
                              + QStringLiteral("cmdsize %1 is below %2").arg(number(cmdsize), number(minimum)));
    if (cmd == 0x1 || cmd == 0x19) {
        const bool wide = cmd == 0x19;
        const quint64 nsects = MachOBytes::value<quint32>(command, wide ? 64 : 48, little);
        const quint64 entry = wide ? 80 : 68;
        if (nsects * entry > cmdsize - minimum)
            return kx::unexpected(commandPrefix(index, cmd, slice)
                                  + QStringLiteral("nsects %1 do not fit in cmdsize %2").arg(number(nsects), number(cmdsize)));
    }
    if (hasNameOffset(cmd)) {
        const quint64 nameOffset = MachOBytes::value<quint32>(command, 8, little);
        if (nameOffset < 8 || nameOffset >= cmdsize)
            return kx::unexpected(commandPrefix(index, cmd, slice)
                                  + QStringLiteral("name offset %1 is not inside the command (cmdsize %2)")
                                        .arg(number(nameOffset), number(cmdsize)));
    }
    return {};
}

// The checked reader's wording of a broken list: the command, its slice and the field.
QString brokenList(const LoadCommandBreak& broken, int slice, quint64 sizeOfCommands)
{
    const LoadCommand& command = broken.command;
    switch (broken.kind) {
    case LoadCommandBreak::Kind::HeadOutside:
        return QStringLiteral("load command %1 of slice %2: extends past sizeofcmds %3")
            .arg(number(command.index), QString::number(slice), number(sizeOfCommands));
    case LoadCommandBreak::Kind::SizeBelowHead:
        return commandPrefix(command.index, command.cmd, slice) + QStringLiteral("cmdsize %1 is below 8").arg(number(command.cmdsize));
    case LoadCommandBreak::Kind::SizeMisaligned:
    case LoadCommandBreak::Kind::PastList:
        break;
    }
    return commandPrefix(command.index, command.cmd, slice)
           + QStringLiteral("cmdsize %1 extends past sizeofcmds %2").arg(number(command.cmdsize), number(sizeOfCommands));
}

kx::Expected<void> checkLoadCommandList(const ByteSource& file, int slice, quint64 start, quint64 count,
                                        quint64 sizeOfCommands, bool little)
{
    // Only the list itself, with no alignment asked of the sizes.
    const QByteArray commands = file.readAt(start, sizeOfCommands);
    LoadCommandWalk walk(commands, little, {0, sizeOfCommands, count});
    for (const LoadCommand& command : walk) {
        const QByteArray bytes = commands.mid(qsizetype(command.at), qsizetype(command.cmdsize));
        if (auto layout = checkLoadCommandLayout(command.index, slice, bytes, little); !layout)
            return layout;
    }
    if (const auto& broken = walk.broken())
        return kx::unexpected(brokenList(*broken, slice, sizeOfCommands));
    return {};
}

kx::Expected<void> checkMachHeader(const ByteSource& file, int slice, const SliceRange& range, const QByteArray& magic)
{
    const QByteArray hex = magic.toHex().toUpper();
    // A slice of any other magic is read as a 32-bit big-endian header, as the
    // slice itself will read it, so it is checked the same way.
    const bool little = hex == "CEFAEDFE" || hex == "CFFAEDFE";
    const bool wide = hex == "CFFAEDFE" || hex == "FEEDFACF";
    const quint64 headerSize = wide ? 32 : 28;
    if (range.size < headerSize)
        return kx::unexpected(QStringLiteral("slice %1: size %2 is too small for a Mach-O header")
                                  .arg(QString::number(slice), number(range.size)));
    const QByteArray header = file.readAt(range.offset, headerSize);
    const quint64 count = MachOBytes::value<quint32>(header, 16, little);
    const quint64 sizeOfCommands = MachOBytes::value<quint32>(header, 20, little);
    if (sizeOfCommands > range.size - headerSize)
        return kx::unexpected(QStringLiteral("slice %1: sizeofcmds %2 extends past the end of the slice (%3 bytes)")
                                  .arg(QString::number(slice), number(sizeOfCommands), number(range.size)));
    if (count > sizeOfCommands / 8)
        return kx::unexpected(QStringLiteral("slice %1: ncmds %2 do not fit in sizeofcmds %3")
                                  .arg(QString::number(slice), number(count), number(sizeOfCommands)));
    return checkLoadCommandList(file, slice, range.offset + headerSize, count, sizeOfCommands, little);
}

// Members of "ar" format: a 60-byte header whose size field (decimal text at
// 48, 10 bytes) gives the body's length; a body of odd length is followed by
// one "\n" of padding that the size does not count.
kx::Expected<void> checkArchiveMembers(const ByteSource& file, int slice, const SliceRange& range)
{
    const quint64 end = range.offset + range.size;
    quint64 position = range.offset + 8;
    while (position < end) {
        if (end - position < 60)
            return kx::unexpected(QStringLiteral("slice %1: archive member at %2 is cut short by the end of the slice")
                                      .arg(QString::number(slice), number(position)));
        const QByteArray sizeField = file.readAt(position + 48, 10);
        const QByteArray digits = sizeField.trimmed();
        bool ok = !digits.isEmpty();
        for (char c : digits)
            ok = ok && c >= '0' && c <= '9';
        const quint64 size = ok ? digits.toULongLong(&ok) : 0;
        if (!ok)
            return kx::unexpected(QStringLiteral("slice %1: archive member at %2 has size \"%3\", not a number")
                                      .arg(QString::number(slice), number(position), QString::fromLatin1(sizeField)));
        if (size > end - position - 60)
            return kx::unexpected(QStringLiteral("slice %1: archive member at %2 with size %3 extends past the end of the slice")
                                      .arg(QString::number(slice), number(position), number(size)));
        position += 60 + size;
        if ((position - range.offset) % 2 == 1 && position < end && file.readAt(position, 1) == "\n")
            ++position;
    }
    return {};
}

} // namespace

kx::Expected<void> checkFatEntryCount(quint64 count, quint64 entrySize, quint64 fileLength)
{
    const quint64 needed = 8 + count * entrySize;   // count < 2^32: no overflow
    if (needed > fileLength)
        return kx::unexpected(QStringLiteral("fat header: nfat_arch %1 needs %2 bytes but the file has %3")
                                  .arg(number(count), number(needed), number(fileLength)));
    return {};
}

kx::Expected<void> checkSliceRange(int number, const SliceRange& range, quint64 fileLength,
                                   quint64 tableEnd, const QList<SliceRange>& earlier)
{
    const QString slice = QString::number(number);
    if (range.offset > k32BitLimit || range.size > k32BitLimit || range.size > k32BitLimit - range.offset)
        return kx::unexpected(QStringLiteral("This Mach-O file is too large: slice %1 offset or size needs more than 32 bits.").arg(slice));
    if (range.offset > fileLength || range.size > fileLength - range.offset)
        return kx::unexpected(QStringLiteral("slice %1: offset %2 + size %3 extends past the end of the file (%4 bytes)")
                                  .arg(slice, MachOChecks::number(range.offset), MachOChecks::number(range.size),
                                       MachOChecks::number(fileLength)));
    if (range.offset < tableEnd)
        return kx::unexpected(QStringLiteral("slice %1: offset %2 lies inside the fat header (%3 bytes)")
                                  .arg(slice, MachOChecks::number(range.offset), MachOChecks::number(tableEnd)));
    for (qsizetype i = 0; i < earlier.size(); ++i) {
        const SliceRange& other = earlier[i];
        if (range.offset < other.offset + other.size && other.offset < range.offset + range.size)
            return kx::unexpected(QStringLiteral("slice %1: overlaps slice %2").arg(slice, QString::number(i + 1)));
    }
    return {};
}

kx::Expected<void> checkSliceContents(const ByteSource& file, int number, const SliceRange& range)
{
    if (range.size < 4)
        return kx::unexpected(QStringLiteral("slice %1: size %2 is too small for a Mach-O header")
                                  .arg(QString::number(number), MachOChecks::number(range.size)));
    const QByteArray magic = file.readAt(range.offset, 4);
    if (magic.toLower() == "!<ar")
        return checkArchiveMembers(file, number, range);
    return checkMachHeader(file, number, range, magic);
}

} // namespace kx::macho::MachOChecks
