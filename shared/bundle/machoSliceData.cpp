// What lies behind a load command: its body, a segment's name and sections,
// the file offset a command records, and a section's bytes. Numbers are read in
// the slice's own byte order.
#include "shared/bundle/machoSlice.h"

#include "shared/bundle/MachO2020.h"
#include "platform/macho/MachOBytes.h"

QByteArray machoSlice::body(const loadcommand& command) const
{
    return container()->readAt(command.offset, command.size);
}

kx::MemoryBlock machoSlice::extractRAWData(const loadcommand& command)
{
    return kx::MemoryBlock::fromBytes(body(command));
}

QString machoSlice::segmentName(const loadcommand& command)
{
    return MachOBytes::cString(container()->readAt(command.offset, 16), 0, 16);
}

QList<machoSlice::section_64> machoSlice::sgementCommandsForLoadCommand(const loadcommand& command)
{
    // Only segment commands declare sections; anything else has none.
    if (command.cmd != 0x1 && command.cmd != 0x19)
        return {};
    const bool wide = command.cmd == 0x19;
    const QByteArray bytes = body(command);
    const quint64 headerSize = wide ? 64 : 48;    // body bytes before the first section
    const quint64 entrySize = wide ? 80 : 68;
    const quint64 declared = MachOBytes::value<quint32>(bytes, wide ? 56 : 40, littleEndian);
    const quint64 room = quint64(bytes.size()) > headerSize ? (quint64(bytes.size()) - headerSize) / entrySize : 0;
    const quint64 count = std::min(declared, room);
    QList<section_64> sections;
    sections.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i) {
        const quint64 at = headerSize + i * entrySize;
        section_64 section;
        section.sectname = MachOBytes::cString(bytes, at, 16);
        section.segname = MachOBytes::cString(bytes, at + 16, 16);
        quint64 next = at + 32;
        if (wide) {
            section.addr = MachOBytes::value<quint64>(bytes, next, littleEndian);
            section.size = MachOBytes::value<quint64>(bytes, next + 8, littleEndian);
            next += 16;
        } else {
            section.addr = MachOBytes::value<quint32>(bytes, next, littleEndian);
            section.size = MachOBytes::value<quint32>(bytes, next + 4, littleEndian);
            next += 8;
        }
        quint32* fields[] = {&section.offset, &section.align, &section.reloff, &section.nreloc,
                             &section.flags, &section.reserved1, &section.reserved2, &section.reserved3};
        const int fieldCount = wide ? 8 : 7;
        for (int f = 0; f < fieldCount; ++f)
            *fields[f] = MachOBytes::value<quint32>(bytes, next + 4 * quint64(f), littleEndian);
        sections.append(section);
    }
    return sections;
}

kx::MemoryBlock machoSlice::extractRAWData(const section_64& section)
{
    const quint32 position = section.offset + chunkOffset;   // 32-bit sum, as the format records it
    return kx::MemoryBlock::fromBytes(container()->readAt(position, section.size));
}

quint64 machoSlice::extractOffset(const loadcommand& command)
{
    switch (command.cmd) {
    case 0x2:                       // LC_SYMTAB: symoff
    case 0x1D: case 0x26: case 0x29:   // linkedit data: dataoff
        return MachOBytes::value<quint32>(body(command), 0, littleEndian);
    case 0x80000028:                // LC_MAIN: entryoff
        return MachOBytes::value<quint64>(body(command), 0, littleEndian);
    case 0x1:                       // LC_SEGMENT: fileoff
        return MachOBytes::value<quint32>(body(command), 24, littleEndian);
    case 0x19:                      // LC_SEGMENT_64: fileoff
        return MachOBytes::value<quint64>(body(command), 32, littleEndian);
    default:
        return 0;
    }
}

kx::MemoryBlock machoSlice::extractRAWData(const section_64& section, const loadcommand& command)
{
    const quint64 base = extractOffset(command);
    const quint32 sectionStart = section.offset + chunkOffset;
    const quint64 position = quint64(sectionStart) + base;
    if (position < base)    // past 2^64: nothing there
        return kx::MemoryBlock::fromBytes({});
    return kx::MemoryBlock::fromBytes(container()->readAt(position, section.size));
}
