// dropdmg: the command-line tool of our stand-in for the DropDMG image
// builder ("com.c-command.DropDMG", tool at
// Contents/Frameworks/DropDMGFramework.framework/Versions/A/dropdmg).
//
//   dropdmg [--config-name <name>] --base-name <name> [--APP_BASENAME <text>]
//           [--APP_SHORT_VERSION_STRING <text>] [--APP_VERSION <text>]
//           [--destination <folder>] <source>
//
// Our configuration format: "~/Library/Application Support/DropDMG/
// Configurations/<name>.plist", a dictionary with
//   "Format"       "UDZO" (default), "UDBZ", "ULMO", "UDRO"; "ULFO" is refused;
//   "VolumeName"   the volume's name, in which [APP_BASENAME],
//                  [APP_SHORT_VERSION_STRING] and [APP_VERSION] stand for the
//                  options' texts (default: "[APP_BASENAME]", or the source's
//                  name when that option is absent);
//   "Destination"  the folder the image goes to (default: the source's folder);
//   "ApplicationsLink"  true: an "/Applications" link beside the source.
// Without --config-name the defaults hold; --destination names the folder
// the image goes to whatever the configuration says. A source folder that is no bundle
// gives its contents; anything else goes in as itself. The image is named by
// --base-name (".dmg" added when missing); the base name and the
// configuration name pass the path-component check. On success the image's
// absolute path alone is printed on stdout, exit 0; on failure
// "dropdmg: error: <reason>" on stderr, exit 1.
//
// The image holds ISO 9660 with Rock Ridge, not HFS+ or APFS. It is written
// beside its final name and renamed into place.
#include "platform/core/SafePathComponent.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/String.h"
#include "platform/system/StandardFolders.h"
#include "platform/tools/archive/DiskImageFile.h"
#include "platform/tools/archive/ToolWordings.h"
#include "platform/tools/common/SystemTool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

using namespace kx;

namespace {

int fail(const QString& reason)
{
    tools::writeErr(QString::fromUtf8(archive::wording::kBuilderFailed).arg(QStringLiteral("dropdmg"), reason));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    QString configuration;
    QString baseName;
    QString destinationOption;
    QHash<QString, QString> tokens;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.startsWith(QLatin1String("--"))) {
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("%1 needs a value").arg(argument));
            const QString value = arguments[++i];
            if (argument == QLatin1String("--config-name"))
                configuration = value;
            else if (argument == QLatin1String("--base-name"))
                baseName = value;
            else if (argument == QLatin1String("--destination"))
                destinationOption = value;
            else if (argument == QLatin1String("--APP_BASENAME") || argument == QLatin1String("--APP_SHORT_VERSION_STRING")
                     || argument == QLatin1String("--APP_VERSION"))
                tokens.insert(argument.mid(2), value);
            else
                return fail(QStringLiteral("unknown option %1").arg(argument));
        } else {
            positional << argument;
        }
    }
    if (positional.size() != 1 || baseName.isEmpty())
        return fail(QStringLiteral("usage: dropdmg [--config-name <name>] --base-name <name> <source>"));
    const QFileInfo source(QFileInfo(positional.first()).absoluteFilePath());
    if (!source.exists())
        return fail(QStringLiteral("no such source %1").arg(positional.first()));

    QString formatName = QStringLiteral("UDZO");
    QString volumeName = tokens.contains(QStringLiteral("APP_BASENAME")) ? QStringLiteral("[APP_BASENAME]") : source.completeBaseName();
    QString destination = source.absolutePath();
    bool applicationsLink = false;
    if (!configuration.isEmpty()) {
        const QString path = system::folders::home() + QStringLiteral("/Library/Application Support/DropDMG/Configurations/")
                           + kx::safePathComponent(configuration, QStringLiteral("_")) + QStringLiteral(".plist");
        const auto settings = ns::PropertyListFile::readDictionary(path);
        if (!settings)
            return fail(QStringLiteral("no configuration named \"%1\"").arg(configuration));
        if (const QString value = (*settings)->stringValueForKey(QStringLiteral("Format")); !value.isEmpty())
            formatName = value;
        if (const QString value = (*settings)->stringValueForKey(QStringLiteral("VolumeName")); !value.isEmpty())
            volumeName = value;
        if (const QString value = (*settings)->stringValueForKey(QStringLiteral("Destination")); !value.isEmpty())
            destination = QDir::cleanPath(QDir(source.absolutePath()).absoluteFilePath(value));
        if (const auto value = ns::refCast<ns::Number>((*settings)->objectForKey(QStringLiteral("ApplicationsLink"))))
            applicationsLink = value->boolValue();
    }
    if (!destinationOption.isEmpty())
        destination = QFileInfo(destinationOption).absoluteFilePath();
    const auto format = archive::diskImageFormatNamed(formatName);
    if (!format)
        return fail(QStringLiteral("unknown image format \"%1\"").arg(formatName));
    for (const char* token : {"APP_BASENAME", "APP_SHORT_VERSION_STRING", "APP_VERSION"})
        volumeName.replace(QStringLiteral("[%1]").arg(QLatin1String(token)), tokens.value(QLatin1String(token)));

    QList<archive::VolumeItem> items;
    if (source.isDir() && source.suffix().isEmpty()) {
        for (const QString& name : QDir(source.absoluteFilePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name))
            items.append({name, source.absoluteFilePath() + QLatin1Char('/') + name, {}});
    } else {
        items.append({source.fileName(), source.absoluteFilePath(), {}});
    }
    if (applicationsLink)
        items.append({QStringLiteral("Applications"), {}, QStringLiteral("/Applications")});

    QString imageName = kx::safePathComponent(baseName, QStringLiteral("_"));
    if (!imageName.endsWith(QLatin1String(".dmg"), Qt::CaseInsensitive))
        imageName += QStringLiteral(".dmg");
    const QString output = QDir(destination).absoluteFilePath(imageName);
    const Expected<bool> written = archive::writeDiskImageFile(items, volumeName, *format, output);
    if (!written)
        return fail(written.error());
    tools::writeOut(output.toUtf8() + '\n');
    return 0;
}
