// What each command of the tools probe found: failures grouped by the work
// the tool serves, where Xcode is and which version, the minimum version for
// notarization, the uploader's copy inside Xcode, notarytool's presence.
#include "app/document/preflight/XcodeToolsProbe.h"
#include "app/document/preflight/XcodeToolsOutput.h"

#include "app/progress/jobs/NotaryToolStatus.h"
#include "shared/bundle/XcodeToolVersion.h"
#include "shared/kit/NativeWorkspace.h"

#include "platform/core/Clock.h"
#include "platform/system/StandardFolders.h"

#include <QDateTime>
#include <QDir>

#include <optional>

namespace Xcodecheck {

namespace {

// From this month on an older Xcode cannot notarize.
constexpr double kMinimumRuleDate = 2023.11;

const QString kTransporterInXcode = QStringLiteral("Applications/Application Loader.app/Contents/itms/bin/iTMSTransporter");

// The prefix of a failure's text, by the work the tool serves; none for
// failures that are kept as their exit code and output.
std::optional<QString> failurePrefix(cmdIDs command)
{
    switch (command) {
    case cmdIDs::findCodesign:
    case cmdIDs::findCodesignAllocate:
    case cmdIDs::findSpctl:
        return QStringLiteral("Codesigning Issue: ");
    case cmdIDs::findProductbuild:
        return QStringLiteral("Apple Installer issue: ");
    case cmdIDs::findStapler:
    case cmdIDs::findAltool:
        return QStringLiteral("Notarization issue: ");
    case cmdIDs::findITMSTransporter:
        return QStringLiteral("\uF8FF App Store Submission issue: ");
    default:
        return std::nullopt;
    }
}

bool isLookup(cmdIDs command)
{
    switch (command) {
    case cmdIDs::findCodesign:
    case cmdIDs::findCodesignAllocate:
    case cmdIDs::findProductbuild:
    case cmdIDs::findSpctl:
    case cmdIDs::findStapler:
    case cmdIDs::findAltool:
    case cmdIDs::findITMSTransporter:
    case cmdIDs::findLipo:
    case cmdIDs::findNotarytool:
        return true;
    default:
        return false;
    }
}

} // namespace

void ToolsProbe::handleResult()
{
    const int code = m_shell.exitCode();
    const QString output = m_shell.result().trimmed();
    std::optional<kx::Pair> finding = kx::Pair{qint64(code), output};

    if (code != 0) {
        hasError = true;
        if (currentCommand == cmdIDs::findITMSTransporter && code == 72) {
            kx::FileItem found;
            finding = transporterFallback(found);
            if (!found.isNull()) {
                finding.reset();
                keepTool(found.nativePath() + QStringLiteral("\t "), found);
            }
        }
        else if (const auto prefix = failurePrefix(currentCommand))
            finding = kx::Pair{qint64(2), *prefix + QString::number(code) + QLatin1Char(' ') + output};
    } else if (currentCommand == cmdIDs::xcodeSelectPath) {
        const auto xcode = AppKit::Workspace::sharedWorkspace()->URLForApplicationWithBundleIdentifier(
            QStringLiteral("com.apple.dt.Xcode"));
        XcodePath = cutAfterApp(output, 0);
        finding.reset();
        if (!xcode) {
            hasError = true;
            finding = kx::Pair{qint64(2), QStringLiteral("Xcode doesn't appear to be installed, Please use the App "
                                                         "Store to install Xcode.")};
        } else if (XcodePath == QLatin1String("/Library/Developer/CommandLineTools")) {
            finding = kx::Pair{
                qint64(1),
                QStringLiteral("Xcode tools are not configured correctly. Please open Xcode, select \"Preferences\" "
                               "from the \"Xcode\" menu. Select \"Locations\" from the toolbar, and choose a version "
                               "from the menu next to \"Command Line Tools\".")};
        }
    } else if (currentCommand == cmdIDs::xcodebuildVersion) {
        // From the untrimmed output: "Xcode 14.3.1" and "Build version 14E300c"
        // give "14.3.1 (14E300c)".
        XcodeVersion = xcodeVersionOfXcodebuild(m_shell.result());
        finding = kx::Pair{qint64(0), XcodePath + QLatin1Char('\t') + XcodeVersion};
        minimumVersionRule();
    } else if (isLookup(currentCommand)) {
        if (currentCommand == cmdIDs::findNotarytool)
            workplace::notaryToolStatus = 2;
        // The path a tool was found at, a tab, a space and its source version.
        finding.reset();
        keepTool(output + QStringLiteral("\t "), kx::FileItem(output));
    }

    if (finding)
        keep(finding->left.toInt64(), finding->right.toString());
}

void ToolsProbe::minimumVersionRule()
{
    if (notarizationAcceptsXcode(XcodeVersion))
        return;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kx::Clock::current().wallMilliseconds()).toLocalTime();
    const double dateKey = QStringLiteral("%1.%2").arg(now.date().year(), 4, 10, QLatin1Char('0'))
                               .arg(now.date().month(), 2, 10, QLatin1Char('0'))
                               .toDouble();
    const QString threshold = u'"' + notarizationMinimumXcode() + u'"';
    // Kept at once, before the version's own finding, without a response.
    if (dateKey >= kMinimumRuleDate)
        m_messages.append(kx::Pair{qint64(2), QStringLiteral("Xcode needs to be version ") + threshold
                                                  + QStringLiteral(" or newer for Notarization")});
    else
        m_messages.append(kx::Pair{qint64(1), QStringLiteral("Xcode ") + threshold
                                                  + QStringLiteral(" or newer will be required from November 2023")});
}

kx::Pair ToolsProbe::transporterFallback(kx::FileItem& found) const
{
    const QString failed = QStringLiteral("iTMSTransporter failed to find, can't get Xcode path to work. ");
    // Xcode's bundle as this machine holds it (the Mac's path under the
    // emulated root); no folder item for an empty path.
    const QString bundle = cutAfterApp(XcodePath, 1);
    if (bundle.isEmpty())
        return {qint64(-3), failed + XcodePath};
    QString folder = kx::system::folders::systemPath(bundle);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const kx::FileItem candidate =
        kx::FileItem::resolvingAlias(folder + QStringLiteral("Contents/") + kTransporterInXcode);
    if (candidate.isNull())
        return {qint64(-3), failed + u'"' + XcodePath + QStringLiteral("\" + \"") + kTransporterInXcode + u'"'};
    if (candidate.exists()) {
        found = candidate;
        return {};
    }
    return {qint64(-3), QStringLiteral("iTMSTransporter failed to find, even at backup location \"")
                            + candidate.nativePath() + QStringLiteral("\".")};
}

} // namespace Xcodecheck
