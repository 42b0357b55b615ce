// The program's wiring list, run as main runs it: every slot it has is filled
// but those of windows and services not built yet, which are named here (each
// later part removes its own names from the list); and what the list wires is
// reached the way the program reaches it.
#include "app/document/window/scriptEditorV4RG2.h"
#include "app/progress/rows/documentRunHost.h"
#include "tests/app/shell/AppFixture.h"

#include "app/core/kit/DocumentShellServices.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/appKitWindowRestora.h"
#include "app/core/update/TLUpdateEngineV9.h"
#include "app/tools/update-window/TLUpdateEngineV9Window.h"
#include "app/document/preflight/XcodeToolsProbe.h"
#include "app/shell/ProgramWiring.h"
#include "app/tools/log/logWindow.h"
#include "app/core/appkit/AppServices.h"
#include "app/progress/jobs/workplace.h"
#include "shared/document/DocumentHelpViewer.h"

#include "shared/document/DocumentSigningServices.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/menus/MenuItem.h"

#include "platform/ui/art/IcnsReader.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/NotificationBus.h"

#include <QSet>
#include <QUrl>

namespace kxtest {
namespace {

class ProgramWiringTest : public AppShellTest {
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        // No doubles: the program's own wiring alone.
        shell::resetServices();
        WindowRegistry::reset();
        DocumentShellServices::reset();
        makeApp();
    }
    void TearDown() override
    {
        TLUpdateEngineV9::resetSharedState();
        AppShellTest::TearDown();
    }
};

// An empty slot that a menu item or a button calls is a command that does
// nothing: only slots whose user has a default of its own, and that nothing
// the user chooses reaches, may stay empty.
TEST_F(ProgramWiringTest, EverySlotIsFilledButThoseWithADefaultOfTheirOwn)
{
    const QStringList stillEmpty = {
        // start-up makes the application's own restoration object
        "restoreWindows",
    };
    QStringList empty;
    QStringList all;
    shell::ShellServices::forEachSlot([&](const char* name, auto slotOf) {
        all << QString::fromLatin1(name);
        if (!slotOf(shell::services()))
            empty << all.last();
    });
    WindowRegistry::forEachSlot([&](const char* name, auto slotOf) {
        all << QStringLiteral("windows.") + QString::fromLatin1(name);
        if (!slotOf(WindowRegistry::instance()))
            empty << all.last();
    });
    DocumentShellServices::forEachSlot([&](const char* name, auto slotOf) {
        all << QStringLiteral("documentShell.") + QString::fromLatin1(name);
        if (!slotOf(DocumentShellServices::instance()))
            empty << all.last();
    });
    EXPECT_EQ(empty, stillEmpty);
    // Each slot is walked once, under its own name.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());
    EXPECT_TRUE(all.contains("windows.mailingList.showAtLaunch"));
}

// Help ▸ Code Signing Diagnostics... as the program wires it: a new log window
// titled after the command each time, holding the whole report (no team's
// certificates marked).
TEST_F(ProgramWiringTest, TheDiagnosticsCommandShowsTheReportInANewWindow)
{
    const auto reportWindows = [] {
        QList<logWindow*> found;
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
            if (auto* log = dynamic_cast<logWindow*>(window); log && log->title() == QStringLiteral("Code Signing Diagnostics"))
                found << log;
        return found;
    };
    kx::ui::MenuItem command(QStringLiteral("Code Signing Diagnostics..."));
    command.setName(QStringLiteral("HelpCodesigningDiagnostics"));
    ASSERT_TRUE(app->menuHandlers().invoke(command));
    ASSERT_TRUE(app->menuHandlers().invoke(command));
    const QList<logWindow*> windows = reportWindows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_NE(windows.at(0), windows.at(1));
    const QString text = windows.first()->logViewer().text();
    EXPECT_TRUE(text.contains(QStringLiteral("Xcode and required tools check"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("--- Intermediate authority certificates"))) << text.toStdString();
    EXPECT_TRUE(logLines("no log window").isEmpty()) << logLines("Diagnostics").join('\n').toStdString();
    for (logWindow* window : windows) {
        window->Event_CancelClose(true);
        window->Close();
    }
}

// The hooks the list installs first are in place.
TEST_F(ProgramWiringTest, FoundationsAreInstalled)
{
    EXPECT_TRUE(twNotificationCenter::bus());
    EXPECT_TRUE(kx::ui::hasIcnsReader());
    EXPECT_TRUE(Tarnkit::dialogService());
    // Each probe is new and the full one.
    const auto probe = Xcodecheck::makeProbe();
    EXPECT_TRUE(std::dynamic_pointer_cast<Xcodecheck::ToolsProbe>(probe));
    EXPECT_NE(probe, Xcodecheck::makeProbe());
}

// A document's signing team comes back from its saved text: the keychain
// services behind the document are the program's (without them every team
// and every imported signing identity was lost with a logged error).
TEST_F(ProgramWiringTest, DocumentsRebuildTheirTeamsThroughTheKeychain)
{
    DocumentSigningServices* services = DocumentSigningServices::services();
    ASSERT_TRUE(services);
    const std::shared_ptr<DocumentSigningTeam> team = services->newTeam();
    ASSERT_TRUE(team);
    team->setName("Sample Dev Ltd");
    team->setID("A1B2C3D4E5");

    const QString path = m_sandbox.path("Sample.kx4");
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(path));
    document->codesigning()->setTeam(team);
    QString error;
    ASSERT_TRUE(document->save(error)) << error.toStdString();

    const auto reopened = kestrixDocument::createWithFile(kx::FileItem(path), error);
    ASSERT_TRUE(reopened) << error.toStdString();
    const std::shared_ptr<DocumentSigningTeam> rebuilt = reopened->codesigning()->team();
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->name(), "Sample Dev Ltd");
    EXPECT_EQ(rebuilt->ID(), "A1B2C3D4E5");
    EXPECT_TRUE(logLines("Error recreating team").isEmpty()) << logLines("team").join('\n').toStdString();
}

// A kx4: argument goes straight to the application's URL scheme, whose log
// address reaches the registry's log window: one window per "logID", the
// second push added on a line of its own.
TEST_F(ProgramWiringTest, AddressArgumentsReachTheSchemeAndItTheRegistry)
{
    const auto logWindowsTitled = [](const QString& title) {
        QList<logWindow*> found;
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack()) {
            if (auto* log = dynamic_cast<logWindow*>(window); log && log->title() == title)
                found << log;
        }
        return found;
    };
    app->handleArguments({"kx4://logID=Build&log=first%20line"});
    EXPECT_TRUE(logLines("App.HandleAppleEvent no URL handler").isEmpty());
    EXPECT_TRUE(logLines("no log window").isEmpty());
    app->handleArguments({"kx4://logID=Build&log=second"});
    const QList<logWindow*> windows = logWindowsTitled(QStringLiteral("Build"));
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.first()->logViewer().text(),
              QStringLiteral("[from another program] first line\n[from another program] second"));
}

// The document window's View-menu log command opens the log viewer on that
// window's own log: entries written afterwards arrive, and the command asked
// again brings the same viewer forward.
TEST_F(ProgramWiringTest, TheLogCommandShowsTheDocumentWindowsOwnLog)
{
    kx::ManualClock clock;
    ProgramWiring::wire(*app);
    std::shared_ptr<ShellDocumentWindow> made = WindowRegistry::instance().document.make();
    auto* editor = dynamic_cast<scriptEditorV4RG2*>(&made->window());
    ASSERT_NE(editor, nullptr);
    editor->sharedLog()->append(QStringLiteral("before the viewer"));
    kx::ui::MenuItem command(QStringLiteral("Current Wrapping Log"));
    command.setName(QStringLiteral("ViewWrappingLog"));
    ASSERT_TRUE(editor->menuHandlers().invoke(command));
    auto* viewer = dynamic_cast<logWindow*>(WindowRegistry::instance().log.findFor(*editor));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->visible());
    EXPECT_EQ(viewer->title(), QLatin1Char('"') + editor->title() + QStringLiteral("\" - Wrapping Log"));
    EXPECT_EQ(viewer->scriptEditor(), editor);
    EXPECT_TRUE(viewer->logViewer().text().contains(QStringLiteral("\tbefore the viewer\n")))
        << viewer->logViewer().text().toStdString();

    editor->sharedLog()->append(QStringLiteral("after the viewer"));
    clock.advanceMilliseconds(2);   // the bus delivers
    EXPECT_TRUE(viewer->logViewer().text().contains(QStringLiteral("after the viewer\n")))
        << viewer->logViewer().text().toStdString();

    // Another program's text under the viewer's own title stays out of the
    // document's log and its viewer.
    const QString before = viewer->logViewer().text();
    app->handleArguments(
        {"kx4://logID=" + QString::fromLatin1(QUrl::toPercentEncoding(viewer->title())) + "&log=The%20staple%20worked!"});
    clock.advanceMilliseconds(2);
    EXPECT_EQ(viewer->logViewer().text(), before);
    EXPECT_FALSE(editor->sharedLog()->allData().contains(QStringLiteral("staple")));

    ASSERT_TRUE(editor->menuHandlers().invoke(command));
    // Earlier tests may leave other viewers open; this window has one.
    int viewers = 0;
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack()) {
        if (auto* log = dynamic_cast<logWindow*>(window); log && log->scriptEditor() == editor)
            ++viewers;
    }
    EXPECT_EQ(viewers, 1);
    EXPECT_EQ(kx::ui::Window::frontmost(), viewer);
    viewer->Event_CancelClose(true);
    viewer->Close();
    made->window().Close();
}

// The update engine makes its window object through the registry, and its
// own plain one while the registry has none.
TEST_F(ProgramWiringTest, TheUpdateEngineAsksTheRegistryForItsWindow)
{
    ASSERT_TRUE(TLUpdateEngineV9::sharedUpdateWindow());

    TLUpdateEngineV9::resetSharedState();
    ProgramWiring::wire(*app);
    // The wiring registers the update window, which owns the engine object.
    TLUpdateEngineV9* wired = TLUpdateEngineV9::sharedUpdateWindow();
    ASSERT_TRUE(wired);
    EXPECT_TRUE(TLUpdateEngineV9Window::ofEngine(wired));

    TLUpdateEngineV9::resetSharedState();
    ProgramWiring::wire(*app);
    TLUpdateEngineV9* registered = nullptr;
    WindowRegistry::instance().update.make = [&registered] {
        registered = new TLUpdateEngineV9();
        return registered;
    };
    EXPECT_EQ(TLUpdateEngineV9::sharedUpdateWindow(), registered);
    EXPECT_TRUE(registered);
}

} // namespace
} // namespace kxtest

namespace kxtest {
namespace {

// A run record that writes what its trackers do.
class RecordedDiagnostics : public shell::AppDiagnostics {
public:
    explicit RecordedDiagnostics(QStringList& lines) : m_lines(lines) {}
    QString checkPointWithMethodName() const override { return {}; }
    std::unique_ptr<shell::AppMethodTracker> startWithMethodName(const QString& method, const QString& checkpoint) override
    {
        struct Tracker : shell::AppMethodTracker {
            QStringList& lines;
            QString method;
            Tracker(QStringList& l, QString m) : lines(l), method(std::move(m)) {}
            ~Tracker() override { lines << QStringLiteral("end ") + method; }
            void setCheckpoint(const QString& checkpoint) override { lines << QStringLiteral("at ") + checkpoint; }
        };
        m_lines << QStringLiteral("start ") + method + QLatin1Char('.') + checkpoint;
        return std::make_unique<Tracker>(m_lines, method);
    }

private:
    QStringList& m_lines;
};

TEST_F(ProgramWiringTest, NewDocumentsGetTheDocumentWindowWhoseRunsReachTheRunRecord)
{
    ProgramWiring::wire(*app);
    const auto& make = WindowRegistry::instance().document.make;
    ASSERT_TRUE(make);
    std::shared_ptr<ShellDocumentWindow> made = make();
    auto* editor = dynamic_cast<scriptEditorV4RG2*>(&made->window());
    ASSERT_NE(editor, nullptr);

    // Without a run record the tracker records nothing, and is there all the same.
    app->diagnostics.reset();
    std::unique_ptr<documentRunTracker> idle = editor->startWithMethodName(QStringLiteral("m"), QStringLiteral("c"));
    ASSERT_TRUE(idle);
    idle->setCheckpoint(QStringLiteral("later"));

    QStringList lines;
    app->diagnostics = std::make_unique<RecordedDiagnostics>(lines);
    {
        auto tracker = editor->startWithMethodName(QStringLiteral("scriptEditorV4RG2.addPackingItemsToProgressWithProgressItem"),
                                                   QStringLiteral("finding index for inItem"));
        tracker->setCheckpoint(QStringLiteral("zip"));
    }
    EXPECT_EQ(lines, (QStringList{"start scriptEditorV4RG2.addPackingItemsToProgressWithProgressItem.finding index for inItem",
                                  "at zip", "end scriptEditorV4RG2.addPackingItemsToProgressWithProgressItem"}));
    app->diagnostics.reset();
    made->window().Close();

    // A document window stored without a file comes back from its class identifier.
    const auto restored = appKitWindowRestora::windowByClassIdentifier(QStringLiteral("scriptEditorv4rewrite2"));
    EXPECT_NE(dynamic_cast<scriptEditorV4RG2*>(restored.get()), nullptr);
    appKitWindowRestora::registerWindowClass(QStringLiteral("scriptEditorv4rewrite2"), {});
}

} // namespace
} // namespace kxtest

namespace kxtest {
namespace {

// The seams that are not slots of a table: each is filled by the list, and
// what it hands over is the program's. The document windows, made new or
// restored, are given the program's one job queue; a document window's log
// reaches the log tools through the registry; help pages and help anchors
// reach the program's help viewer.
TEST_F(ProgramWiringTest, TheSeamsOutsideTheTablesAreFilledWithTheProgramsOwn)
{
    WindowRegistry& windows = WindowRegistry::instance();
    ASSERT_TRUE(windows.document.make && windows.document.logOf);
    std::shared_ptr<ShellDocumentWindow> made = windows.document.make();
    auto* editor = dynamic_cast<scriptEditorV4RG2*>(&made->window());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(app->jobs());
    EXPECT_EQ(&editor->jobs(), app->jobs());
    EXPECT_EQ(windows.document.logOf(*editor), editor->sharedLog());
    kx::ui::Window other;
    EXPECT_EQ(windows.document.logOf(other), nullptr);
    ASSERT_TRUE(windows.document.quitLogOf);
    EXPECT_EQ(windows.document.quitLogOf(*editor), &editor->quitLog());
    EXPECT_EQ(windows.document.quitLogOf(other), nullptr);
    made->window().Close();

    const auto restored = appKitWindowRestora::windowByClassIdentifier(QStringLiteral("scriptEditorv4rewrite2"));
    auto* restoredEditor = dynamic_cast<scriptEditorV4RG2*>(restored.get());
    ASSERT_NE(restoredEditor, nullptr);
    EXPECT_EQ(&restoredEditor->jobs(), app->jobs());
    appKitWindowRestora::registerWindowClass(QStringLiteral("scriptEditorv4rewrite2"), {});

    EXPECT_TRUE(DocumentHelpViewer::hasPageOpener());
    EXPECT_NE(AppKit::AppServices().helpManager(), nullptr);
    DocumentHelpViewer::setPageOpener({});
    AppKit::AppServices::setHelpManager({});

    // The update item's enabler is the list's too, not the start-up's.
    EXPECT_TRUE(TLUpdateEngineV9::hasMenuItemEnabler());
}

} // namespace
} // namespace kxtest
