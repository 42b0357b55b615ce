// dmgcanvas: the command-line tool of our stand-in for the DMG Canvas image
// builder ("com.araelium.dmgcanvas", tool at Contents/Resources/dmgcanvas).
//
//   dmgcanvas <template.dmgcanvas> <output.dmg> [-setFilePath <item name> <path>]…
//
// Our template format: a folder "<name>.dmgcanvas" holding "Template.plist", a
// dictionary with
//   "VolumeName"  the volume's name (default: the template's name);
//   "Format"      "UDZO" (default), "UDBZ", "ULMO", "UDRO"; "ULFO" is refused;
//   "Items"       an array of dictionaries, one per item at the volume's top:
//                 "Name" and either "Path" (a file or folder, absolute or
//                 relative to the template folder) or "Link" (a symbolic
//                 link's target, such as "/Applications").
// -setFilePath replaces the path of the item with that name (an item the
// template lacks is an error, as a layout cannot place it). Item names pass
// the path-component check, so a name never reaches outside the volume.
//
// The image holds ISO 9660 with Rock Ridge, not HFS+ or APFS. It is written
// beside the output and renamed into place. Exit 0 on success; 1 with
// "dmgcanvas: error: <reason>" on stderr.
#include "platform/core/SafePathComponent.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/String.h"
#include "platform/tools/archive/DiskImageFile.h"
#include "platform/tools/archive/ToolWordings.h"
#include "platform/tools/common/SystemTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace kx;

namespace {

int fail(const QString& reason)
{
    tools::writeErr(QString::fromUtf8(archive::wording::kBuilderFailed).arg(QStringLiteral("dmgcanvas"), reason));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    QStringList positional;
    QList<std::pair<QString, QString>> replacements;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("-setFilePath")) {
            if (i + 2 >= arguments.size())
                return fail(QStringLiteral("-setFilePath needs an item name and a path"));
            replacements.append({arguments[i + 1], arguments[i + 2]});
            i += 2;
        } else {
            positional << arguments[i];
        }
    }
    if (positional.size() != 2)
        return fail(QStringLiteral("usage: dmgcanvas <template.dmgcanvas> <output.dmg> [-setFilePath <name> <path>]"));
    const QString templateFolder = QFileInfo(positional[0]).absoluteFilePath();
    const QString output = QFileInfo(positional[1]).absoluteFilePath();

    const auto layout = ns::PropertyListFile::readDictionary(templateFolder + QStringLiteral("/Template.plist"));
    if (!layout)
        return fail(QStringLiteral("cannot read the template %1").arg(positional[0]));
    QString volumeName = (*layout)->stringValueForKey(QStringLiteral("VolumeName"));
    if (volumeName.isEmpty())
        volumeName = QFileInfo(templateFolder).completeBaseName();
    const QString formatName = (*layout)->stringValueForKey(QStringLiteral("Format"));
    const auto format = archive::diskImageFormatNamed(formatName.isEmpty() ? QStringLiteral("UDZO") : formatName);
    if (!format)
        return fail(QStringLiteral("unknown image format \"%1\"").arg(formatName));

    QList<archive::VolumeItem> items;
    const auto list = ns::refCast<ns::Array>((*layout)->objectForKey(QStringLiteral("Items")));
    for (std::uint64_t i = 0; list && i < list->count(); ++i) {
        const auto entry = ns::refCast<ns::Dictionary>(list->objectAtIndex(i));
        if (!entry)
            return fail(QStringLiteral("item %1 of the template is no dictionary").arg(i));
        archive::VolumeItem item;
        item.name = kx::safePathComponent(entry->stringValueForKey(QStringLiteral("Name")), QStringLiteral("_"));
        item.linkTarget = entry->stringValueForKey(QStringLiteral("Link"));
        const QString path = entry->stringValueForKey(QStringLiteral("Path"));
        if (item.name.isEmpty() || (item.linkTarget.isEmpty() && path.isEmpty()))
            return fail(QStringLiteral("item %1 of the template has no name, path or link").arg(i));
        if (item.linkTarget.isEmpty())
            item.sourcePath = QDir(templateFolder).absoluteFilePath(path);
        items.append(item);
    }
    for (const auto& [name, path] : replacements) {
        const QString safeName = kx::safePathComponent(name, QStringLiteral("_"));
        auto found = std::find_if(items.begin(), items.end(), [&](const archive::VolumeItem& item) { return item.name == safeName; });
        if (found == items.end())
            return fail(QStringLiteral("the template has no item named \"%1\"").arg(name));
        found->sourcePath = QFileInfo(path).absoluteFilePath();
        found->linkTarget.clear();
    }
    for (const archive::VolumeItem& item : items) {
        if (item.linkTarget.isEmpty() && !QFileInfo(item.sourcePath).exists() && !QFileInfo(item.sourcePath).isSymLink())
            return fail(QStringLiteral("the item \"%1\" is missing at %2").arg(item.name, item.sourcePath));
    }

    tools::writeErr(QString::fromUtf8(archive::wording::kBuilderCreating).arg(output));
    const Expected<bool> written = archive::writeDiskImageFile(items, volumeName, *format, output);
    if (!written)
        return fail(written.error());
    return 0;
}
