/*
 * Turns the text printed by Xcode's command line tools into the values the probe reports, and
 * decides whether a version is new enough for notarization. The functions depend on their
 * arguments and two constants alone, so they can be called in any order.
 */
#include "app/document/preflight/XcodeToolsOutput.h"

#include "shared/bridge/FoundationStructures.h"

#include <QStringList>

namespace Xcodecheck {

namespace {

// Below this Xcode notarization refuses to work (from November 2023).
constexpr int kMinimumMajor = 13;
constexpr int kMinimumMinor = 0;

} // namespace

QString cutAfterApp(const QString& path, int extra)
{
    // ".app" ends a name there: a folder named "Dev.apple" or "Old.apps"
    // above Xcode is no application.
    qsizetype at = path.indexOf(QLatin1String(".app"));
    // In "/Dev.apple/Xcode.app/Contents" the match at 4 is followed by "l" and passed over; the
    // one at 16 is followed by a slash and gives "/Dev.apple/Xcode.app".
    while (at >= 0 && at + 4 < path.size() && path.at(at + 4) != QLatin1Char('/'))
        at = path.indexOf(QLatin1String(".app"), at + 1);
    return at < 0 ? path : path.left(at + 4 + extra);
}

QString xcodeVersionOfXcodebuild(const QString& output)
{
    const QStringList lines = output.split(QLatin1Char('\n'));
    // value() gives empty text for a line that is not there, so the single line "Xcode 14.3.1"
    // becomes "14.3.1 ()".
    QString second = lines.value(1);
    const qsizetype build = second.indexOf(QLatin1String("Build version"));
    if (build >= 0)
        second.remove(build, 13);
    QString version = lines.value(0) + QStringLiteral(" (") + second.trimmed() + QLatin1Char(')');
    const qsizetype at = version.indexOf(QLatin1String("Xcode "));
    if (at >= 0)
        version.remove(at, 6);
    return version;
}

bool notarizationAcceptsXcode(const QString& version)
{
    const QString first = version.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    const Foundation::NSOperatingSystemVersion parsed = Foundation::NSMakeOperatingSystemVersionFromString(first);
    return Foundation::NSOperatingSystemIsAtLeastVersion(parsed, kMinimumMajor, kMinimumMinor, 0);
}

QString notarizationMinimumXcode()
{
    return QStringLiteral("%1.%2").arg(kMinimumMajor).arg(kMinimumMinor);
}

} // namespace Xcodecheck
