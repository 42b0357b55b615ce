#include "tests/app/shell/AppFixture.h"

#include "app/progress/jobs/workplace.h"
#include "app/core/services/NotificationCenter.h"

#include "platform/core/SystemLog.h"
#include "platform/ui/kernel/InputState.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/NotificationBus.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace kxtest {

namespace {

// The doubles of the service slots say what they were asked.
void recordingDoubles(QStringList& calls)
{
    auto& s = shell::services();
    s.makeCrashDetector = [&calls]() -> std::unique_ptr<shell::AppDiagnostics> {
        calls << QStringLiteral("makeCrashDetector");
        struct Detector : shell::AppDiagnostics {
            QString checkPointWithMethodName() const override { return QStringLiteral("Window.Open.3"); }
        };
        return std::make_unique<Detector>();
    };
    s.setDiagnosticsLogMessages = [&calls](bool on) { calls << QStringLiteral("logMessages:%1").arg(on); };
    s.reportException = [&calls](const kx::RuntimeException& error, const QString& publisher, const QString& address,
                                 const QString& reference) {
        calls << QStringLiteral("reportException:%1|%2|%3|%4").arg(error.message(), publisher, address, reference);
    };
    s.quickLookHack = [&calls] { calls << QStringLiteral("quickLookHack"); };
    s.aboutBoxMenuItem = [&calls](kx::ui::MenuItem*) { calls << QStringLiteral("aboutBoxMenuItem"); };
    s.helpAvailable = [&calls] { calls << QStringLiteral("helpAvailable"); return true; };
    s.setHelpSharingLinkHeader = [&calls](const QString& header) { calls << QStringLiteral("helpHeader:") + header; };
    s.helpMenuItem = [&calls](kx::ui::MenuItem*) { calls << QStringLiteral("helpMenuItem"); };
    s.upgradeDocumentStructure = [&calls](QString&) { calls << QStringLiteral("upgradeDocumentStructure"); return true; };
    s.restoreWindows = [&calls] { calls << QStringLiteral("restoreWindows"); };
    s.mailingListAtLaunch = [&calls] { calls << QStringLiteral("mailingListAtLaunch"); };
}

} // namespace

void writeFile(const QString& path, const QByteArray& bytes, int mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

void AppShellTest::SetUp()
{
    GuiTest::SetUp();
    kx::SystemLog::setSink([this](const QString& line) { log << line; });
    shell::resetServices();
    recordingDoubles(calls);
    MainMenuBar::resetForTesting();
    quickToolCheck::notaryToolStatus = quickToolCheck::notYetProbed;
    kx::ui::InputState::scriptModifiers(Qt::NoModifier);

    writeFile(bundle() + QStringLiteral("/Contents/MacOS/Kestrix"), "#!/bin/sh\n", 0755);
    writeFile(helperPath(), "#!/bin/sh\n", 0755);
    ::chmod(QFile::encodeName(bundle() + QStringLiteral("/Contents/Helpers")).constData(), 0755);
    Tarnkit::application().executableFile = kx::FileItem(bundle() + QStringLiteral("/Contents/MacOS/Kestrix"));
}

void AppShellTest::TearDown()
{
    if (app)
        app->quickCheck.reset();
    app.reset();
    MainMenuBar::resetForTesting();
    shell::resetServices();
    workplace::resetForTesting();
    twNotificationCenter::setBus(nullptr);
    Tarnkit::removeInteractionDialogs();
    kx::ui::InputState::scriptModifiers(std::nullopt);
    kx::SystemLog::setSink({});
    GuiTest::TearDown();
}

App& AppShellTest::makeApp()
{
    app = std::make_unique<App>();
    return *app;
}

void AppShellTest::open()
{
    kx::ui::Application::atBoundary([this] { app->Event_Open(); });
}

QString AppShellTest::bundle() const
{
    return m_sandbox.scratch() + QStringLiteral("/Kestrix.app");
}

QString AppShellTest::helperPath() const
{
    return bundle() + QStringLiteral("/Contents/Helpers/kxhelper");
}

QString AppShellTest::linkPath() const
{
    return m_sandbox.root() + QStringLiteral("/Users/Shared/kxhelper");
}

QStringList AppShellTest::logLines(const QString& text) const
{
    QStringList found;
    for (const QString& line : log) {
        if (line.contains(text))
            found << line;
    }
    return found;
}

} // namespace kxtest
