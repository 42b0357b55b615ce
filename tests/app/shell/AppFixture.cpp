/*
 * Stages a fake application bundle in the sandbox and swaps the shell's service slots and window
 * registry for doubles that append to one shared call list. SetUp clears the global tables before
 * filling them, and makeApp then wires a new application object around whatever the slots hold at
 * that moment. A test therefore changes its doubles first, calls makeApp next and open last.
 * TearDown undoes the process-wide state, since the tables, the log sink and the menu bar outlive
 * a single test.
 */
#include "tests/app/shell/AppFixture.h"

#include "app/progress/jobs/workplace.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/NotificationCenter.h"
#include "app/shell/ProgramWiring.h"

#include "shared/document/DocumentSigningServices.h"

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

// The doubles of the service slots and windows say what they were asked.
void recordingDoubles(QStringList& calls)
{
    // Both tables are process-wide and the lambdas hold the caller's list by reference, so that
    // list must live until the tables are reset.
    auto& s = shell::services();
    auto& w = WindowRegistry::instance();
    s.makeCrashDetector = [&calls]() -> std::unique_ptr<shell::AppDiagnostics> {
        calls << QStringLiteral("makeCrashDetector");
        struct Detector : shell::AppDiagnostics {
            QString checkPointWithMethodName() const override { return QStringLiteral("Window.Open.3"); }
        };
        return std::make_unique<Detector>();
    };
    // The flag is formatted as a number: switching on records "logMessages:1", switching off
    // "logMessages:0".
    s.setDiagnosticsLogMessages = [&calls](bool on) { calls << QStringLiteral("logMessages:%1").arg(on); };
    w.exceptionReporter.report = [&calls](const kx::RuntimeException& error, const QString& publisher, const QString& address,
                                 const QString& reference) {
        // The four-argument form of arg substitutes in one pass, so a "%2" inside the error
        // message stays as text.
        calls << QStringLiteral("reportException:%1|%2|%3|%4").arg(error.message(), publisher, address, reference);
    };
    s.quickLookHack = [&calls] { calls << QStringLiteral("quickLookHack"); };
    w.about.takeMenuItem = [&calls](kx::ui::MenuItem*) { calls << QStringLiteral("aboutBoxMenuItem"); };
    w.helpViewer.available = [&calls] { calls << QStringLiteral("helpAvailable"); return true; };
    w.helpViewer.setSharingLinkHeader = [&calls](const QString& header) { calls << QStringLiteral("helpHeader:") + header; };
    w.helpViewer.takeMenuItem = [&calls](kx::ui::MenuItem*) { calls << QStringLiteral("helpMenuItem"); };
    // Answers success and leaves the error string as it came.
    s.upgradeDocumentStructure = [&calls](QString&) { calls << QStringLiteral("upgradeDocumentStructure"); return true; };
    s.restoreWindows = [&calls] { calls << QStringLiteral("restoreWindows"); };
    w.mailingList.showAtLaunch = [&calls] { calls << QStringLiteral("mailingListAtLaunch"); };
}

// What a test put into a table's slots before the application was made stays
// there; the program's wiring fills only the slots left empty.
template <class Table>
void keepDoubles(Table& live, const Table& doubles)
{
    // The wiring may have overwritten a slot, so a filled double is copied back over it; a slot
    // empty in the snapshot keeps what the wiring put there.
    Table::forEachSlot([&](const char*, auto slotOf) {
        if (slotOf(doubles))
            slotOf(live) = slotOf(doubles);
    });
}

} // namespace

// A failed ASSERT leaves only this function, so the caller runs on without the file.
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
    WindowRegistry::reset();
    // Has to follow both resets, which would otherwise wipe the doubles.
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
    // Goes first, while the application object is still whole; app is null when a test never
    // called makeApp.
    if (app)
        app->quickCheck.reset();
    app.reset();
    MainMenuBar::resetForTesting();
    shell::resetServices();
    WindowRegistry::reset();
    twNotificationCenter::setBus(nullptr);
    DocumentSigningServices::registerServices(nullptr);
    Tarnkit::removeInteractionDialogs();
    kx::ui::InputState::scriptModifiers(std::nullopt);
    // The sink captures this fixture, so it must be gone before the fixture is.
    kx::SystemLog::setSink({});
    GuiTest::TearDown();
}

App& AppShellTest::makeApp()
{
    // Copies, not references: they must keep the slots as they were before the wiring ran.
    const shell::ShellServices services = shell::services();
    const WindowRegistry windows = WindowRegistry::instance();
    app = std::make_unique<App>();
    ProgramWiring::wire(*app);
    keepDoubles(shell::services(), services);
    keepDoubles(WindowRegistry::instance(), windows);
    return *app;
}

void AppShellTest::open()
{
    // Needs makeApp first, as app is dereferenced unchecked.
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
    // Lies under the sandbox root, not the scratch folder that holds the bundle.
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
