// One readable line per load command: UUID, library and run paths, offsets and
// sizes, source version, platform with minimum system and SDK. Other commands
// give their raw body, one character per byte (Latin-1), so no byte is lost.
#include "shared/bundle/machoSlice.h"

#include "shared/bundle/MachO2020.h"
#include "platform/macho/MachOBytes.h"

#include <QLocale>
#include <QStringList>

namespace {

// Digits grouped as the user's number format groups them; 0 gives no digits.
QString grouped(quint64 value)
{
    return value == 0 ? QString() : QLocale().toString(value);
}

QString versionText(const Foundation::NSOperatingSystemVersion& version)
{
    QString text = QString::number(version.major) + QLatin1Char('.') + QString::number(version.minor);
    if (version.patch > 0)
        text += QLatin1Char('.') + QString::number(version.patch);
    return text;
}

QString platformName(qint64 platform)
{
    switch (platform) {
    case 1: return QStringLiteral("macOS");
    case 2: return QStringLiteral("iOS");
    case 3: return QStringLiteral("tvOS");
    case 4: return QStringLiteral("watchOS");
    case 5: return QStringLiteral("bridgeOS");
    case 6: return QStringLiteral("macCatalyst");
    case 7: return QStringLiteral("iOS_Simulator");
    case 8: return QStringLiteral("tvOS_Simulator");
    case 9: return QStringLiteral("watchOS_Simulator");
    case 10: return QStringLiteral("driverKit");
    default: return QStringLiteral("Unknown ") + QString::number(platform);
    }
}

} // namespace

QString machoSlice::extractFormattedData(const loadcommand& command)
{
    const quint32 S = chunkOffset;
    switch (command.cmd) {
    case 0x1B: {   // LC_UUID
        const QString hex = MachOBytes::hexText(body(command));
        return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4)
               + QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20);
    }
    case 0xC: case 0xD: case 0xE: case 0x20: case 0x80000018: case 0x80000023: {
        // The name's offset counts from the command's head, 8 bytes before the body.
        const QByteArray bytes = body(command);
        const quint64 nameOffset = MachOBytes::value<quint32>(bytes, 0, littleEndian);
        if (nameOffset < 8)
            return {};
        return MachOBytes::cString(bytes, nameOffset - 8, quint64(bytes.size()));
    }
    case 0x8000001C: {   // LC_RPATH
        const QByteArray bytes = body(command);
        return MachOBytes::cString(bytes, 4, quint64(bytes.size()));
    }
    case 0x2: {   // LC_SYMTAB
        const QByteArray bytes = body(command);
        const quint32 symoff = MachOBytes::value<quint32>(bytes, 0, littleEndian);
        const quint32 nsyms = MachOBytes::value<quint32>(bytes, 4, littleEndian);
        const quint32 stroff = MachOBytes::value<quint32>(bytes, 8, littleEndian);
        const quint32 strsize = MachOBytes::value<quint32>(bytes, 12, littleEndian);
        return QStringLiteral("offset: ") + grouped(quint32(symoff + S)) + QStringLiteral(" count: ") + grouped(nsyms)
               + QStringLiteral(" string table offset: ") + grouped(quint32(stroff + S))
               + QStringLiteral(" string table size: ") + grouped(strsize);
    }
    case 0x80000028: {   // LC_MAIN
        const QByteArray bytes = body(command);
        const quint64 entry = MachOBytes::value<quint64>(bytes, 0, littleEndian);
        const quint64 stack = MachOBytes::value<quint64>(bytes, 8, littleEndian);
        return QStringLiteral("offset: ") + grouped(quint32(quint32(entry) + S)) + QStringLiteral(" size: ") + grouped(stack);
    }
    case 0x29: case 0x1D: case 0x26: {   // LC_DATA_IN_CODE, LC_CODE_SIGNATURE, LC_FUNCTION_STARTS
        const QByteArray bytes = body(command);
        const quint32 dataoff = MachOBytes::value<quint32>(bytes, 0, littleEndian);
        const quint32 datasize = MachOBytes::value<quint32>(bytes, 4, littleEndian);
        return QStringLiteral("offset: ") + grouped(quint32(dataoff + S)) + QStringLiteral(" size: ") + grouped(datasize);
    }
    case 0x2A: {   // LC_SOURCE_VERSION: A.B.C.D.E in 24.10.10.10.10 bits, stored little-endian
        const quint64 v = MachOBytes::value<quint64>(body(command), 0, true);
        const quint64 parts[] = {(v >> 40) & 0xFFFFFF, (v >> 30) & 0x3FF, (v >> 20) & 0x3FF, (v >> 10) & 0x3FF, v & 0x3FF};
        QStringList fields;
        for (quint64 part : parts)
            fields << QString::number(part);
        return fields.join(QLatin1Char('.'));
    }
    case 0x32: case 0x24: case 0x25: {
        qint64 platform = 0;
        Foundation::NSOperatingSystemVersion minimum{0, 0, 0};
        Foundation::NSOperatingSystemVersion sdk{0, 0, 0};
        extractMinOSAndSDK(command, platform, minimum, sdk);
        return platformName(platform) + QLatin1Char(' ') + versionText(minimum) + QStringLiteral(" SDK: ") + versionText(sdk);
    }
    default:
        return QString::fromLatin1(body(command));
    }
}
