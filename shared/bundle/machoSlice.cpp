// The slice's header, its load-command walk, and the names shown for command
// ids, file types and CPU types.
#include "shared/bundle/machoSlice.h"

#include "platform/core/RuntimeException.h"
#include "shared/bundle/MachO2020.h"
#include "platform/macho/MachOBytes.h"
#include "platform/macho/MachOReader.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"

#include <QtEndian>

#include <array>
#include <utility>

std::shared_ptr<MachO2020> machoSlice::container() const
{
    auto file = mmachO.value();
    if (!file)
        throw kx::NilObjectException(QStringLiteral("machoSlice: its Mach-O container is gone"));
    return file;
}

void machoSlice::readHeader()
{
    const auto file = container();
    const QByteArray raw = file->readAt(chunkOffset, 4);
    if (Tarnkit::sameText(QString::fromLatin1(raw), QStringLiteral("!<ar"))) {
        magic = QString::fromLatin1(raw);
        fileType = -2;
        readArchiveMembers(*file);
        return;
    }
    magic = MachOBytes::hexText(raw);
    // A header of another magic reads as a 32-bit big-endian one, as the
    // container's checks read it, so the slice still answers.
    if (!kx::macho::isThinMagic(raw))
        Tarnkit::log(QStringLiteral("machoSlice.readHeader magic unknown ") + magic + QStringLiteral(" (")
                     + QString::fromLatin1(raw) + QStringLiteral(") at ") + QString::number(chunkOffset));
    const kx::macho::SliceHeader header = kx::macho::readCheckedHeader(*file, chunkOffset);
    littleEndian = header.littleEndian;
    headerIs64Bit = header.is64;
    CPUType = header.cpuType;
    CPUSubType = header.cpuSubtype;
    fileType = header.fileType;
    numberOfCommands = header.ncmds;
    sizeOfCommands = header.sizeofcmds;
    flags = header.flags;
    headerEnd = quint64(chunkOffset) + headerSize();
}

// The member walk only finds where the archive ends; the members' contents are
// not needed. The container has checked every member lies inside the slice; the
// walk still stops at anything it cannot step over.
void machoSlice::readArchiveMembers(const MachO2020& file)
{
    const quint64 start = chunkOffset;
    const quint64 end = start + sliceSize;
    quint64 position = start + 8;
    while (position < end && end - position >= 60) {
        const QByteArray digits = file.readAt(position + 48, 10).trimmed();
        bool ok = false;
        const quint64 size = digits.toULongLong(&ok);
        if (!ok || size > end - position - 60)
            break;
        position += 60 + size;
        if ((position - start) % 2 == 1 && position < end && file.readAt(position, 1) == "\n")
            ++position;
    }
    headerEnd = std::min(position, end);
}

QList<machoSlice::loadcommand> machoSlice::walk(quint64 limit, std::optional<quint32> id, quint64* end)
{
    if (fileType == -1)
        readHeader();
    const auto file = container();
    const quint64 start = quint64(chunkOffset) + headerSize();
    QList<loadcommand> commands;
    quint64 position = 0;
    if (fileType != -2 && numberOfCommands > 0) {
        // The whole list in one read: sizeofcmds bytes, never past the slice.
        const quint64 room = sliceSize > headerSize() ? sliceSize - headerSize() : 0;
        const QByteArray list = file->readAt(start, std::min<quint64>(quint64(sizeOfCommands), room));
        const quint64 count = std::min<quint64>(quint64(numberOfCommands), limit);
        for (const kx::macho::LoadCommand& found : kx::macho::walkCommands(list, littleEndian, count)) {
            const loadcommand command{found.cmd, quint32(start + found.at + 8), found.cmdsize - 8};
            position = found.at + found.cmdsize;
            if (id) {
                if (*id == found.cmd)
                    return {command};
                continue;
            }
            commands.append(command);
        }
    }
    if (end)
        *end = start + position;
    return commands;
}

QList<machoSlice::loadcommand> machoSlice::loadCommands()
{
    quint64 end = 0;
    QList<loadcommand> commands = walk(255, std::nullopt, &end);
    if (fileType != -2)
        headerEnd = end;
    return commands;
}

machoSlice::loadcommand machoSlice::findCommandByID(qint64 id)
{
    if (id < 0 || id > 0xFFFFFFFF) {
        if (fileType == -1)
            readHeader();
        return {};
    }
    const QList<loadcommand> found = walk(quint64(numberOfCommands < 0 ? 0 : numberOfCommands) + 1, quint32(id), nullptr);
    return found.isEmpty() ? loadcommand{} : found.first();
}

QString machoSlice::architectureCode() const
{
    const bool wide = (CPUType & 0x01000000u) == 0x01000000u;
    auto has = [this](quint32 mask) { return (CPUType & mask) == mask; };
    if (has(7))
        return wide ? QStringLiteral("x86_64") : QStringLiteral("i386");
    if (has(18))
        return wide ? QStringLiteral("ppc64") : QStringLiteral("ppc7400");
    if (has(12)) {
        // The top byte of the subtype holds capability bits (an arm64e slice
        // built for the pointer-authentication ABI reads 0x80000002), not
        // the subtype itself.
        const quint32 subtype = CPUSubType & 0x00FFFFFFu;
        if (wide) {
            if (subtype == 1)
                return QStringLiteral("arm648");
            if (subtype == 2)
                return QStringLiteral("arm64e");
            return QStringLiteral("arm64");
        }
        switch (subtype) {
        case 5: return QStringLiteral("arm4");
        case 6: return QStringLiteral("arm6");
        case 7: return QStringLiteral("arm5");
        case 8: return QStringLiteral("armx");
        case 9: return QStringLiteral("arm7");
        case 10: return QStringLiteral("arm7F");
        case 11: return QStringLiteral("arm7S");
        case 12: return QStringLiteral("arm7K");
        case 13: return QStringLiteral("arm8");
        default: return QStringLiteral("arm");
        }
    }
    return QStringLiteral("Unknown ") + QString::number(CPUType, 16).toUpper() + QStringLiteral(" ")
           + (wide ? QStringLiteral("64") : QStringLiteral("32")) + QStringLiteral("-bit");
}

QString machoSlice::commandDisplayName(quint32 id)
{
    return kx::macho::commandName(id);
}

QString machoSlice::filetypeDisplayName(qint64 fileType)
{
    switch (fileType) {
    case 1: return QStringLiteral("relocatable object");
    case 2: return QStringLiteral("executable");
    case 3: return QStringLiteral("VM shared library");
    case 4: return QStringLiteral("core");
    case 5: return QStringLiteral("preloaded executable");
    case 6: return QStringLiteral("Dylib");
    case 7: return QStringLiteral("dynamic link editor");
    case 8: return QStringLiteral("bundle bound dylib");
    case 9: return QStringLiteral("shared library stub");
    case 10: return QStringLiteral("debugging companion");
    case 11: return QStringLiteral("x86_64 kexts");
    case -2: return QStringLiteral("Archive");
    case -1: return QStringLiteral("Error: Read the header first!");
    default: return QStringLiteral("Unknown type (") + QString::number(fileType) + QStringLiteral(")");
    }
}

// Record byte orders: values in memory are the host's; raw bytes are taken or
// given in the order asked for.

void machoSlice::loadcommand::EndianSwap()
{
    cmd = qbswap(cmd);
    offset = qbswap(offset);
    size = qbswap(size);
}

QByteArray machoSlice::loadcommand::StringValue(bool little) const
{
    QByteArray raw(12, '\0');
    MachOBytes::write(raw, 0, little, cmd);
    MachOBytes::write(raw, 4, little, offset);
    MachOBytes::write(raw, 8, little, size);
    return raw;
}

void machoSlice::loadcommand::setStringValue(const QByteArray& raw, bool little)
{
    cmd = MachOBytes::value<quint32>(raw, 0, little);
    offset = MachOBytes::value<quint32>(raw, 4, little);
    size = MachOBytes::value<quint32>(raw, 8, little);
}

void machoSlice::section_64::EndianSwap()
{
    addr = qbswap(addr);
    size = qbswap(size);
    for (quint32* field : {&offset, &align, &reloff, &nreloc, &flags, &reserved1, &reserved2, &reserved3})
        *field = qbswap(*field);
}

void machoSlice::section_64::setStringValue(const QByteArray& raw, bool little)
{
    sectname = MachOBytes::cString(raw, 0, 16);
    segname = MachOBytes::cString(raw, 16, 16);
    addr = MachOBytes::value<quint64>(raw, 32, little);
    size = MachOBytes::value<quint64>(raw, 40, little);
    quint32* fields[] = {&offset, &align, &reloff, &nreloc, &flags, &reserved1, &reserved2, &reserved3};
    for (int i = 0; i < 8; ++i)
        *fields[i] = MachOBytes::value<quint32>(raw, 48 + 4 * quint64(i), little);
}
