#include "app/shell/quickToolCheck.h"

#include "app/core/services/ShellSettings.h"

#include "app/progress/jobs/NotaryToolStatus.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/system/Workspace.h"
#include "platform/ui/interaction/Alert.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/ModalResponse.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/Log.h"

#include <QCoreApplication>

namespace {

const QString kIgnoreKey = QStringLiteral("quickToolCheck.ignore");
QString g_executableOverride;

} // namespace

int& quickToolCheck::notaryToolStatus = workplace::notaryToolStatus;

quickToolCheck::quickToolCheck()
{
    QObject::connect(this, &kx::Shell::completed, this, [this] { Event_Completed(); });
}

bool quickToolCheck::ignore()
{
    return kx::ns::UserDefaults::standard().boolForKey(kIgnoreKey);
}

void quickToolCheck::setIgnore(bool value)
{
    auto& defaults = kx::ns::UserDefaults::standard();
    if (value)
        (void)defaults.setBool(true, kIgnoreKey);
    else
        (void)defaults.removeObjectForKey(kIgnoreKey);
}

int quickToolCheck::notaryToolStatusForExitCode(int exitCode)
{
    return exitCode == 0 ? found : missing;
}

void quickToolCheck::setExecutableOverride(const QString& path)
{
    g_executableOverride = path;
}

QString quickToolCheck::executablePath()
{
    return g_executableOverride.isEmpty() ? QCoreApplication::applicationFilePath() : g_executableOverride;
}

void quickToolCheck::check()
{
    setMode(kx::Shell::Mode::Asynchronous);
    const QString executable = executablePath();
    // The log shows the command line; the list is what runs.
    setCommandText(QStringLiteral("lipo -archs ") + kx::FileItem::shellEscaped(executable));
    execute(QStringLiteral("lipo"), {QStringLiteral("-archs"), executable});
}

QString quickToolCheck::alertMessage(const QString& applicationName)
{
    return applicationName + QStringLiteral(" has detected some required tools are not installed on this Mac");
}

QString quickToolCheck::storeAddress()
{
    return QStringLiteral("macappstore://") + shell::settings::kAppStoreHost
           + QStringLiteral("/gb/app/xcode/id497799835?mt=12");
}

void quickToolCheck::Event_Completed()
{
    const int status = exitCode();
    if (status == 0) {
        close();
        return;
    }
    if (status != 1)
        return;
    if (!kx::system::workspace::applicationForBundleIdentifier(QStringLiteral("com.apple.dt.Xcode")).isEmpty())
        return;

    kx::ui::Alert alert;
    alert.style = kx::ui::Alert::Style::Critical;
    alert.messageText = alertMessage(Tarnkit::infoLocalizedAppName());
    alert.informativeText = QStringLiteral(
        "To distribute apps on the internet please download Xcode. For local development only, please download the "
        "\"Command Line Tools\".");
    alert.showsSuppressionButton = true;
    alert.suppressionButtonTitle = QStringLiteral("Do not ask me again");
    // Escape answers Cancel (the alert does that for a "Cancel" button).
    alert.buttons = {{QStringLiteral("Download Xcode"), false},
                     {QStringLiteral("Cancel"), false},
                     {QStringLiteral("Download Command Line Tools"), false, QStringLiteral("Cmd+C")}};
    const kx::ui::AlertResult answer = kx::ui::Interaction::current()->runAlert(alert, nullptr);

    if (answer.response == kx::ui::ModalResponse::FirstButton) {
        if (auto opened = kx::system::workspace::open(storeAddress()); !opened)
            Tarnkit::log(QStringLiteral("quickToolCheck unable to open the store page"));
    } else if (answer.response == kx::ui::ModalResponse::ThirdButton) {
        kx::Shell install;
        install.setMode(kx::Shell::Mode::Synchronous);
        install.execute(QStringLiteral("xcode-select"), {QStringLiteral("--install")});
    }
    if (answer.suppressionChecked)
        setIgnore(true);
}
