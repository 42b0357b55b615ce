// What the row does with its job's file beyond showing it: move an
// application into /Applications through the Finder and open it there, give
// a file the download quarantine, show an installer package in the package
// tools window.
#include "app/progress/rows/progressRow.h"

#include "app/progress/rows/progressRowWindow.h"

#include "app/progress/jobs/kxdProgressItem.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/kit/packageToolsWindowAccess.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/TextReplacement.h"

#include "platform/foundation/AppleScript.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/FinderScripting.h"
#include "platform/foundation/Number.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/Quarantine.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/Workspace.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/windows/Window.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kFinderTemplate = QStringLiteral(
    "tell application \"Finder\"\n"
    "set d to POSIX file \"/Applications/<appName/>\"\n"
    "if d exists then move d to trash\n"
    "move POSIX file \"<appPath/>\" to POSIX file \"/Applications/\"\n"
    "open POSIX file \"/Applications/<appName/>\"\n"
    "end tell");

// Inside an AppleScript string literal: backslashes first, then quotes.
QString escapedForLiteral(QString text)
{
    text.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    text.replace(QLatin1String("\""), QLatin1String("\\\""));
    return text;
}

bool samePlace(const QString& a, const QString& b)
{
    const QString left = QFileInfo(a).canonicalFilePath();
    return !left.isEmpty() && left == QFileInfo(b).canonicalFilePath();
}

void showFinderError(const QString& detail)
{
    Tarnkit::msgBoxError(QStringLiteral("There was an error trying to communicate with the Finder"), detail,
                         QStringLiteral("progressRow.moveApplicationToApplicationsFolder"));
}

} // namespace

void progressRow::moveApplicationToApplicationsFolder()
{
    if (!mitem || mitem->file.isNull())
        return;
    const kx::FileItem file = mitem->file;
    const QString name = file.name();
    const QString target = QDir(kx::system::folders::applications()).filePath(name);

    // Wrapped straight into /Applications: trashing the "old copy" would
    // trash the application itself, so it is only opened where it is.
    if (samePlace(target, file.nativePath())) {
        kx::system::workspace::open(file.nativePath());
        return;
    }
    // The script trashes the older copy itself, right before its move; one
    // that cannot move from here would only have taken the older copy away.
    if (!QFileInfo::exists(file.nativePath()) && !QFileInfo(file.nativePath()).isSymLink()) {
        showFinderError(QStringLiteral("Can't get POSIX file \"") + file.nativePath() + QStringLiteral("\"."));
        return;
    }

    const QString source = Tarnkit::replaceMultiple(
        kFinderTemplate, kx::Pair{QStringLiteral("<appName/>"), escapedForLiteral(name)},
        kx::Pair{QStringLiteral("<appPath/>"), escapedForLiteral(file.nativePath())});
    kx::ns::finder::install();
    const kx::ns::AppleScript::Outcome outcome = kx::ns::AppleScript(source).execute();
    if (outcome.result && !outcome.errorInfo)
        return;

    if (outcome.errorInfo) {
        const kx::ns::Ref<kx::ns::Object> number = outcome.errorInfo->objectForKey(kx::ns::AppleScript::kErrorNumberKey);
        const auto* value = dynamic_cast<const kx::ns::Number*>(number.get());
        if (value && value->longLongValue() == kx::ns::finder::kNotPermittedError) {
            kx::MessageDialog box;
            box.message = Tarnkit::infoLocalizedAppName() + QStringLiteral(" is not approved to Script the Finder.\n\n")
                + QStringLiteral("Please approve it, by selecting the target checkbox in the \"Automation\" section of the "
                                 "\"Privacy\" tab on the \"Security & Privacy\" Preference pane, within the System Preferences.");
            kx::ui::Interaction::current()->showMessageDialog(box, nullptr);
            kx::system::workspace::open(
                QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation"));
            return;
        }
    }
    showFinderError(outcome.errorInfo ? outcome.errorInfo->description() : QString());
}

void progressRow::setQuanrantine(const kx::FileItem& file)
{
    kx::quarantine::Properties properties;
    properties.type = QStringLiteral("LSQuarantineTypeOtherDownload");
    properties.agentName = Tarnkit::infoLocalizedAppName();
    properties.isOwnedByCurrentUser = true;
    properties.agentBundleIdentifier = Tarnkit::infoBundleIdentifier();
    // The row's item is marked beneath its folder, held now, never through a
    // link at its name.
    QString error;
    const kx::Expected<kx::system::HeldFolder> folder = kx::system::HeldFolder::open(file.parent().nativePath());
    if (!folder)
        error = folder.error();
    else if (kx::quarantine::setPropertiesIn(folder->descriptor(), file.name(), properties, error))
        return;
    // This machine's errors carry no recovery suggestion: the line end stays.
    Tarnkit::msgBoxError(QStringLiteral("Failed to Add Quarantine to \"") + file.displayName() + u'"', error + u'\n',
                         QStringLiteral("progressRow.setQuanrantine"));
}

void progressRow::testInstallerButton_Action()
{
    if (!mitem || mitem->file.isNull())
        return;
    auto window = host();
    windowLog* log = window ? window->log() : nullptr;
    if (kx::ui::Window* shown = Tarnkit::findWindowForFile(mitem->file)) {
        // The package's own tools window, when it is one.
        if (auto* tools = dynamic_cast<packageToolsWindowAccess*>(shown)) {
            tools->setLog(log);
            tools->show();
            return;
        }
    }
    const auto& make = WindowRegistry::instance().packageTools.make;
    packageToolsWindowAccess* tools = make ? make() : nullptr;
    if (!tools)
        return;
    tools->setInstallerPackage(mitem->file);
    tools->setLog(log);
    tools->show();
}
