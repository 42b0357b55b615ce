// The minimum system and SDK versions of a version load command, read and
// rewritten in place, and a command's body replaced whole. Versions are packed
// as major << 16 | minor << 8 | patch in a 32-bit word of the slice's byte order.
#include "shared/bundle/machoSlice.h"

#include "shared/bundle/MachO2020.h"
#include "platform/macho/MachOBytes.h"
#include "platform/core/RuntimeException.h"

namespace {

using Version = Foundation::NSOperatingSystemVersion;

// Where a command keeps its platform, minimum and SDK words; none for others.
struct VersionLayout {
    std::optional<quint64> platform;
    quint64 minimum = 0;
    quint64 sdk = 0;
    quint64 needed = 0;   // body bytes the three fields take
};

std::optional<VersionLayout> layoutOf(quint32 cmd)
{
    if (cmd == 0x24 || cmd == 0x25)   // LC_VERSION_MIN_MACOSX, LC_VERSION_MIN_IPHONEOS
        return VersionLayout{std::nullopt, 0, 4, 8};
    if (cmd == 0x32)                  // LC_BUILD_VERSION
        return VersionLayout{0, 4, 8, 12};
    return std::nullopt;
}

Version unpack(quint32 word)
{
    return Version{qint64(word >> 16), qint64((word >> 8) & 0xFF), qint64(word & 0xFF)};
}

bool fits(const Version& version)
{
    return version.major >= 0 && version.major <= 0xFFFF && version.minor >= 0 && version.minor <= 0xFF
           && version.patch >= 0 && version.patch <= 0xFF;
}

quint32 pack(const Version& version)
{
    return quint32(version.major) << 16 | quint32(version.minor) << 8 | quint32(version.patch);
}

QString dotted(const Version& version)
{
    return QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
}

} // namespace

void machoSlice::extractMinOSAndSDK(const loadcommand& command, qint64& platform, Version& minimum, Version& sdk)
{
    const QByteArray bytes = body(command);
    const auto layout = layoutOf(command.cmd);
    if (!layout || quint64(bytes.size()) < layout->needed)
        return;
    platform = layout->platform ? qint64(MachOBytes::value<quint32>(bytes, *layout->platform, littleEndian))
                                : (command.cmd == 0x24 ? 1 : 2);
    minimum = unpack(MachOBytes::value<quint32>(bytes, layout->minimum, littleEndian));
    sdk = unpack(MachOBytes::value<quint32>(bytes, layout->sdk, littleEndian));
}

bool machoSlice::replaceMinOSAndSDK(const loadcommand& command, qint64 platform, Version minimum, Version sdk,
                                    QString& error)
{
    const auto file = container();
    if (!file->editMode()) {
        error = QStringLiteral("File is not editable");
        return false;
    }
    const auto layout = layoutOf(command.cmd);
    if (!layout) {
        error = QStringLiteral("Don't know how to write to command ") + commandDisplayName(command.cmd);
        return false;
    }
    for (const Version& version : {minimum, sdk}) {
        if (!fits(version)) {
            error = QStringLiteral("Version does not fit the command: ") + dotted(version);
            return false;
        }
    }
    QByteArray bytes = body(command);
    if (bytes.size() != qsizetype(command.size) || quint64(bytes.size()) < layout->needed) {
        error = QStringLiteral("The command lies outside the file");
        return false;
    }
    if (layout->platform)
        MachOBytes::write(bytes, *layout->platform, littleEndian, quint32(platform));
    MachOBytes::write(bytes, layout->minimum, littleEndian, pack(minimum));
    MachOBytes::write(bytes, layout->sdk, littleEndian, pack(sdk));
    if (auto written = file->writeAt(command.offset, bytes); !written) {
        error = written.error();
        return false;
    }
    return true;
}

bool machoSlice::replaceCommand(const loadcommand& command, const kx::MemoryBlock& data, QString& error)
{
    const auto file = container();
    if (!file->editMode()) {
        error = QStringLiteral("File is not editable");
        return false;
    }
    if (data.isNull())
        throw kx::NilObjectException(QStringLiteral("machoSlice.replaceCommand: no data"));
    if (qint64(data.size()) != qint64(command.size)) {
        error = QStringLiteral("Data size must match command size");
        return false;
    }
    if (auto written = file->writeAt(command.offset, data.toByteArray()); !written) {
        error = written.error();
        return false;
    }
    return true;
}
