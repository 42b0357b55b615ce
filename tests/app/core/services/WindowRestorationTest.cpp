// Window restoration against real state files in a sandboxed Application
// Support folder: the launch run over good and malformed files, the stored
// frames fitted to scripted screens, the Option key's question, storing at
// deactivation and at quit, and the file read back by python3's json.

#include "app/core/services/TWRestorableWindow.h"
#include "app/core/services/TWWindowRestoration.h"
#include "app/core/services/appKitWindowRestora.h"

#include "platform/core/ManualClock.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/windows/Screens.h"
#include "platform/ui/windows/Window.h"
#include "shared/bridge/Bundle.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/ApplicationFolders.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/NativeApplication.h"
#include "shared/kit/SealedOwnFile.h"
#include "shared/kit/gui/InteractionDialogs.h"
#include "tests/support/GuiFixture.h"
#include "tests/support/Program.h"

#include "platform/system/StateRoot.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWidget>

#include <cerrno>
#include <iostream>

namespace kxtest {
namespace {

using Status = TWWindowRestoration::statusValue;
using kx::ui::Window;

// Runs window restoration on a state file in the sandbox and checks the windows, frames, log
// lines, alerts and file that result. Constructing an appKitWindowRestora is the launch run: it
// reads the file, makes class windows through registered factories and has documents opened by the
// OpenDocument event, whose handler calls restoreWindowData. AutoSave and storeOpenWindows write
// the file, and the latter can delete it. Status, stored entries, registered classes, scripted
// screens and the log sink outlive a test, so the fixture resets them. Class windows show once the
// event loop runs, hence the manual clock.
class TestWindow : public Window, public TWRestorableWindow {
public:
    kx::JSONItem storeData() override { return contents; }
    QString classIdentifier() override { return identifier; }
    void restoreData(const kx::JSONItem& given, bool& declinedFlag) override
    {
        // Counted and recorded before declining, so a test can tell data that was offered and
        // refused from data not offered.
        ++restoreCalls;
        restored = given;
        // The answer goes back through the reference. After a declined restore the launch run
        // leaves no open window and, with no other entry, the status idle.
        declinedFlag = decline;
    }
    // True keeps the window out of what AutoSave writes.
    bool doNotRestore() override { return skip; }

    QString identifier = QStringLiteral("testWindow");
    // What storeData returns. The default null still gives an entry, with "contents" stored as
    // null.
    kx::JSONItem contents = nullptr;
    bool skip = false;
    bool decline = false;
    int restoreCalls = 0;
    kx::JSONItem restored = nullptr;
};

// Stages a small program bundle, collects log lines in a list and registers three window classes:
// one that accepts its data, one that declines it and a plain Window that isn't restorable.
class WindowRestoration : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        const QString bundle = m_sandbox.path("Example.app");
        QDir().mkpath(bundle + "/Contents/MacOS");
        // Application Support is made here but not the program's own folder in it, so the first
        // store has to make that one.
        QDir().mkpath(m_sandbox.home() + "/Library/Application Support");
        QFile plist(bundle + "/Contents/Info.plist");
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.app</string>
<key>CFBundleName</key><string>Example</string>
<key>CFBundleShortVersionString</key><string>4.2.1</string>
<key>CFBundleVersion</key><string>117</string>
</dict></plist>
)");
        plist.close();
        Foundation::Bundle::setMainExecutablePath(bundle + "/Contents/MacOS/Example");
        // Repeats the plist's version 4.2.1 and build 117, so both sources agree.
        Tarnkit::application() = Tarnkit::ApplicationObject{"4.2.1", 4, 2, 1, 117, kx::FileItem(bundle + "/Contents/MacOS/Example")};
        Tarnkit::installInteractionDialogs();
        // The native messages the program's windows answer (a shown window's
        // content view is redrawn through them).
        kx::ui::appkit::install();
        AppKit::setSharedApplication(AppKit::Application::sharedApplication());
        // The sink writes to this fixture's list, so TearDown has to unset it before the fixture
        // is gone.
        kx::SystemLog::setSink([this](const QString& line) { log << line; });

        // Both are static, so the outcome of an earlier test would show through without this.
        TWWindowRestoration::status = Status::idle;
        TWWindowRestoration::storedWindowData.reset();
        // The launch run doesn't hand out the windows it makes, so the factories note each one in
        // made or plain before returning it.
        appKitWindowRestora::registerWindowClass("testWindow", [this] { return make(); });
        appKitWindowRestora::registerWindowClass("decliningWindow", [this] {
            auto window = make();
            window->decline = true;
            return window;
        });
        appKitWindowRestora::registerWindowClass("plainWindow", [this] {
            auto window = std::make_shared<Window>();
            plain.push_back(window);
            return window;
        });
        // The folder carries the CFBundleIdentifier of the plist above; with another identifier
        // there the tests would look in the wrong place.
        stateFile = m_sandbox.home() + "/Library/Application Support/com.example.app/TWWindowRestoration.json";
    }
    void TearDown() override
    {
        // An empty factory takes the class away. The registered lambdas hold this fixture's
        // pointer, which is of no use after the test.
        for (const char* name : {"testWindow", "decliningWindow", "plainWindow"})
            appKitWindowRestora::registerWindowClass(name, {});
        kx::ui::InputState::resetScript();
        kx::ui::Screens::script(std::nullopt);
        kx::SystemLog::setSink(nullptr);
        Tarnkit::removeInteractionDialogs();
        TWWindowRestoration::status = Status::idle;
        TWWindowRestoration::storedWindowData.reset();
        GuiTest::TearDown();
    }

    // Keeps a second reference, so a test can look at the window after the run, and notes the
    // making in events beside the "open" lines, which shows their order.
    std::shared_ptr<TestWindow> make()
    {
        auto window = std::make_shared<TestWindow>();
        made.push_back(window);
        // The identifier still has its default here, so a declining window is noted as "make
        // testWindow" too.
        events << "make " + window->identifier;
        return window;
    }
    // As a run of this user's leaves it: written, then sealed (`sealed`
    // false: the way a file of no such run stands).
    void writeState(const QByteArray& text, bool sealed = true)
    {
        QDir().mkpath(QFileInfo(stateFile).path());
        {
            // The inner block closes the file, and so flushes it, before it is sealed.
            QFile file(stateFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        }
        if (!sealed)
            return;
        const auto folder = kx::system::StateRoot::open(kx::system::StatePlace::ProgramSupport);
        ASSERT_TRUE(folder);
        // The seal is made over the same bytes as were written. Text written later with sealed =
        // false no longer matches it.
        ASSERT_TRUE(Tarnkit::SealedOwnFile::sealWritten(folder->descriptor(), "TWWindowRestoration.json", "window-restoration", text));
    }
    QByteArray readState() const
    {
        // A file that is missing or can't be opened reads as empty, which differs from the "{}"
        // stored when no window is open.
        QFile file(stateFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    int openMadeWindows() const
    {
        // A window made by the launch run isn't visible until the clock has moved, so advance the
        // clock before counting.
        return int(std::count_if(made.begin(), made.end(), [](const auto& window) { return window->isOpen() && window->visible(); }));
    }
    static QRectF frameFor(const QString& dimensions)
    {
        // The window isn't shown, so the frame read back is the one setBounds worked out from the
        // text and the screens.
        Window window;
        TWWindowRestoration::setBounds(window, dimensions);
        return window.frameRect();
    }
    // The shell's document opening: a window for the file, restored or placed by the shell.
    void openDocumentsLikeTheShell(kx::ui::Application& app)
    {
        // The launch run opens documents through this event, so the application and its handler
        // must be there before the run starts.
        app.OpenDocument.attach([this](kx::ui::Application&, const kx::FileItem& file) {
            events << "open " + file.name();
            auto window = std::make_shared<TestWindow>();
            window->setRepresentedFile(file.nativePath());
            // False means that no frame was applied, so the shell places the window itself.
            // Contents may have been handed over all the same, as with fewer than four numbers.
            if (!TWWindowRestoration::restoreWindowData(*window, file))
                window->setFrameRect(QRectF(300, 300, 500, 400));
            window->Show();
            // Keeps the window alive once the handler has returned.
            documents.push_back(window);
        });
    }

    // Event-loop time stands still until a test advances it, so both "not yet shown" and "shown"
    // can be seen.
    kx::ManualClock clock;
    QString stateFile;
    QStringList log;
    QStringList events;
    std::vector<std::shared_ptr<TestWindow>> made;
    std::vector<std::shared_ptr<TestWindow>> documents;
    std::vector<std::shared_ptr<Window>> plain;
};

// One complete entry for a class window, with left, top, width and height in "dimensions". It is a
// bare JSON object, so callers put it under a name such as "0".
const QByteArray kClassEntry = R"({"dimensions":"100 200 640 480","title":"Credits","classIdentifier":"testWindow","contents":{"page":3}})";

// Stores two of three windows, has Python read the file, then closes everything and runs a launch.
// Entries are numbered front to back, "0" being the document shown last, and restored from the
// back, so the frontmost window is opened last.
TEST_F(WindowRestoration, StoredWindowsComeBackBackmostFirst)
{
    kx::ui::Application app;
    openDocumentsLikeTheShell(app);
    const QString document = m_sandbox.path("Project.kx");
    // The document has to exist on disk, since an entry whose file is gone is logged and not
    // opened.
    QFile(document).open(QIODevice::WriteOnly);

    // Shown back to front: the class window, one that stays out, the document.
    auto credits = std::make_shared<TestWindow>();
    credits->setTitle("Credits");
    credits->setFrameRect(QRectF(100, 200, 640, 480));
    credits->Show();
    auto hidden = std::make_shared<TestWindow>();
    hidden->skip = true;
    hidden->Show();
    auto project = std::make_shared<TestWindow>();
    project->setTitle("Project");
    project->setRepresentedFile(document);
    project->contents = kx::JSONItem::parse(R"({"zoom":2})");
    project->Show();
    // Moved past the screen's left edge after it showed.
    project->setFrameRect(QRectF(-12, 40, 800, 600));

    TWWindowRestoration::AutoSave();
    const QByteArray text = readState();
    EXPECT_FALSE(text.contains('\n'));
    // Works as a test of compact JSON because no title or value here has a blank after a colon or
    // comma.
    EXPECT_FALSE(text.contains(": ") || text.contains(", ")) << text.constData();

    QProcess python;
    // A second parser reads the file. Python's dict keeps the order of the members, so the printed
    // lists check that order too.
    python.start("python3", {"-c", R"(import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
print(list(d.keys()))
for k in d:
    print(list(d[k].keys()), d[k]["dimensions"], d[k]["title"], d[k]["classIdentifier"], json.dumps(d[k]["contents"]), d[k].get("fileURL", "-"))
)", stateFile});
    ASSERT_TRUE(python.waitForFinished(30000));
    // %1 is the document's URL. The credits entry has no "fileURL" member, which the script prints
    // as "-".
    const QString expected = QStringLiteral(
        "['0', '1']\n"
        "['fileURL', 'dimensions', 'title', 'classIdentifier', 'contents'] -12 40 800 600 Project testWindow {\"zoom\": 2} %1\n"
        "['dimensions', 'title', 'classIdentifier', 'contents'] 100 200 640 480 Credits testWindow null -\n")
        .arg(kx::FileItem(document).urlPath());
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()), expected) << python.readAllStandardError().constData();

    // A launch starts with no windows open. The shared pointers above still hold the closed
    // objects.
    for (Window* window : Window::windowsFrontToBack())
        window->Close();

    appKitWindowRestora restoration;
    // This status needs at least one restored window; runs that bring back none end as idle.
    EXPECT_EQ(TWWindowRestoration::status, Status::windowsRestored);
    EXPECT_TRUE(restoration.restored);
    // Entry "1", the credits window at the back, is made before entry "0", the document.
    EXPECT_EQ(events, (QStringList{"make testWindow", "open Project.kx"}));
    // A document's entry waits in this map until its window asks for it, and the map goes with its
    // last entry.
    EXPECT_FALSE(TWWindowRestoration::storedWindowData) << "the document took its entry";
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();

    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->title(), "Credits");
    EXPECT_EQ(made[0]->restoreCalls, 1);
    EXPECT_TRUE(made[0]->restored.isNull()) << "stored null comes back as nothing";
    EXPECT_FALSE(made[0]->visible()) << "shown once the event loop comes round";
    // One millisecond is enough to run what the launch left to the event loop.
    clock.advanceMilliseconds(1);
    EXPECT_TRUE(made[0]->visible());
    EXPECT_EQ(TWWindowRestoration::dimensionsOf(*made[0]), "100 200 640 480");
    screenshot(made[0]->widget(), "restored-window");

    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0]->restored.value("zoom").toInt(), 2);
    // The left edge is kept on the screen, and the frame around it when it shows.
    const QRect outer = documents[0]->widget()->frameGeometry();
    // The stored left was -12 and the outer frame now starts at 0. The content's left, which
    // dimensionsOf gives, is then the width of the frame's left border, worked out below from the
    // geometry.
    EXPECT_EQ(outer.left(), 0);
    EXPECT_EQ(TWWindowRestoration::dimensionsOf(*documents[0]),
              QStringLiteral("%1 40 800 600").arg(documents[0]->widget()->geometry().left() - outer.left()));
    EXPECT_EQ(TWWindowRestoration::restoreWindowData(*documents[0]), false) << "the entry was taken";
}

// Gives each file, or none, with the status, log lines, visible windows and alert it must lead to.
// A bad entry costs just that entry, while a file that isn't a JSON object raises the alert.
TEST_F(WindowRestoration, StateFilesGoodAndMalformed)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        Status status;
        QStringList logLines;
        int windows;
        bool errorBox;
    };
    const QString skipped = "TWWindowRestoration.constructor skipped entry ";
    // Entries go by number. In "missing name" the file has "1" and "x": the log names "0" as
    // missing, "1" is still restored, and "x" draws no line.
    const QList<Case> cases = {
        {"no file", std::nullopt, Status::idle, {}, 0, false},
        {"empty object", "{}", Status::idle, {}, 0, false},
        {"not JSON", "{\"0\": oops", Status::idle, {}, 0, true},
        {"an array", "[" + kClassEntry + "]", Status::idle, {}, 0, true},
        {"two windows", "{\"0\":" + kClassEntry + ",\"1\":" + kClassEntry + "}", Status::windowsRestored, {}, 2, false},
        {"missing name", "{\"1\":" + kClassEntry + ",\"x\":1}", Status::windowsRestored,
         {skipped + "0: no member \"0\""}, 1, false},
        {"not an object", "{\"0\":" + kClassEntry + ",\"1\":5}", Status::windowsRestored,
         {skipped + "1: not an object"}, 1, false},
        {"no title", R"({"0":{"dimensions":"1 2 3 4","classIdentifier":"testWindow","contents":null}})", Status::idle,
         {skipped + "0: no text \"title\""}, 0, false},
        {"no dimensions", R"({"0":{"title":"T","classIdentifier":"testWindow","contents":null}})", Status::idle,
         {skipped + "0: no text \"dimensions\""}, 0, false},
        {"no file and no class", R"({"0":{"dimensions":"1 2 3 4","title":"T","contents":null}})", Status::idle,
         {skipped + "0: neither \"fileURL\" nor \"classIdentifier\""}, 0, false},
        {"three numbers", R"({"0":{"dimensions":"1 2 3","title":"T","classIdentifier":"testWindow","contents":null}})",
         Status::idle, {skipped + "0: \"dimensions\" with fewer than four numbers"}, 0, false},
        {"a word for a number", R"({"0":{"dimensions":"1 2 wide 4","title":"T","classIdentifier":"testWindow","contents":null}})",
         Status::idle, {skipped + "0: \"dimensions\" with fewer than four numbers"}, 0, false},
        {"not restorable", R"({"0":{"dimensions":"1 2 300 400","title":"T","classIdentifier":"plainWindow","contents":null}})",
         Status::idle, {skipped + "0: the window for class \"plainWindow\" is not restorable"}, 0, false},
        {"unknown class", R"({"0":{"dimensions":"1 2 300 400","title":"T","classIdentifier":"nobody","contents":null}})",
         Status::idle, {"TWWindowRestoration.constructor unable to create new window for class \"nobody\"."}, 0, false},
        {"declined", R"({"0":{"dimensions":"1 2 300 400","title":"T","classIdentifier":"decliningWindow","contents":null}})",
         Status::idle, {}, 0, false},
        {"deleted document", R"({"0":{"fileURL":"file:///nowhere/gone%20away.kx","dimensions":"1 2 300 400","title":"T","classIdentifier":"x","contents":null}})",
         Status::idle, {"TWWindowRestoration.constructor failed to restore the file file:///nowhere/gone%20away.kx"}, 0, false},
    };
    // The cases share one fixture, so open windows, records, alerts, status and file are put back
    // before each one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (Window* window : Window::windowsFrontToBack())
            window->Close();
        made.clear();
        plain.clear();
        log.clear();
        interaction().clear();
        TWWindowRestoration::status = Status::idle;
        QFile::remove(stateFile);
        // writeState seals the text, so malformed content gets past the seal check and reaches the
        // parser.
        if (c.file)
            writeState(*c.file);

        appKitWindowRestora restoration;
        clock.advanceMilliseconds(1);
        EXPECT_EQ(TWWindowRestoration::status, c.status);
        EXPECT_EQ(log, c.logLines);
        EXPECT_EQ(openMadeWindows(), c.windows);
        // The plain window is made before it is found not to be restorable, so the run has to
        // close it again.
        for (const auto& window : plain)
            EXPECT_TRUE(window->isClosed());
        if (c.errorBox) {
            // Fatal, because the lines below read the first dialog.
            ASSERT_EQ(interaction().dialogs().size(), 1);
            EXPECT_EQ(interaction().dialogs()[0].message, "Unable to restore windows");
            EXPECT_TRUE(interaction().dialogs()[0].explanation.startsWith(
                "Couldn't read the window restoration data.\nTWWindowRestoration.constructor\n"));
            EXPECT_EQ(readState(), *c.file) << "the file stays until the next store";
        } else {
            EXPECT_TRUE(interaction().dialogs().isEmpty());
        }
    }
}

// Takes the text as left, top, width and height and expects the frame it turns into on the
// scripted screens.
TEST_F(WindowRestoration, StoredFramesFitThePresentScreens)
{
    // The first rectangle is the whole screen, the second the available area, which leaves out the
    // top 25 and ends at 25 + 1000 = 1025.
    const kx::ui::ScreenInfo main{"main", QRect(0, 0, 1440, 1025), QRect(0, 25, 1440, 1000), 1.0};
    const kx::ui::ScreenInfo right{"right", QRect(1440, 0, 1920, 1080), QRect(1440, 0, 1920, 1080), 1.0};
    // Lies over main but has its available area from 300 to 1000, so one window can belong to both
    // screens.
    const kx::ui::ScreenInfo mirror{"mirror", QRect(0, 0, 1440, 1025), QRect(0, 300, 1440, 700), 1.0};
    struct Case {
        const char* name;
        QList<kx::ui::ScreenInfo> screens;
        QString dimensions;
        QRectF frame;
    };
    // A window on no screen goes to main with its left 50 short of the right edge: 1440 - 50 =
    // 1390. A top too far down stops at 1025, one above every screen goes to 25, and a left of -12
    // becomes 0. Where main and mirror both pass, the last one counts, so a top of 200 becomes
    // mirror's 300.
    const QList<Case> cases = {
        {"kept", {main}, "100 200 800 600", QRectF(100, 200, 800, 600)},
        {"top below the screen", {main}, "100 3000 800 600", QRectF(100, 1025, 800, 600)},
        {"centre on no screen", {main}, "5000 100 400 300", QRectF(1390, 100, 400, 300)},
        {"top above every screen", {main, right}, "2000 -50 800 600", QRectF(1390, 25, 800, 600)},
        {"second screen", {main, right}, "2000 100 800 600", QRectF(2000, 100, 800, 600)},
        {"fractions dropped", {main, right}, "2000.9 100.7 800.5 600.2 extra", QRectF(2000, 100, 800, 600)},
        {"negative fractions", {main}, "-12.7 40 800 600", QRectF(0, 40, 800, 600)},
        {"the last passing screen", {main, mirror}, "100 200 800 600", QRectF(100, 300, 800, 600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kx::ui::Screens::script(c.screens);
        EXPECT_EQ(frameFor(c.dimensions), c.frame);
    }

    // Taller than the available area: the content is capped at its height.
    kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{main});
    Window window;
    // The top is bounded apart from the height: 3000 becomes 1025 as for the shorter window, while
    // 1200 is cut to 1000.
    TWWindowRestoration::setBounds(window, "100 3000 800 1200");
    EXPECT_EQ(window.frameRect().top(), 1025);
    EXPECT_EQ(window.height(), 1000);
    EXPECT_EQ(window.width(), 800);
}

// A restorable window whose Open handler lets its content run under the title
// bar, as the document window's toolbar band does.
class BandedWindow : public TestWindow {
public:
    BandedWindow() { setPlacement(2); }
    void Event_Open() override
    {
        // The mask changes when the window opens, after setBounds has placed it, so the frame has
        // to hold across that change. The flag is added to those already set.
        setStyleMask(styleMask() | Window::FullSizeContentViewMask);
        TestWindow::Event_Open();
    }
};

// Quit and start again, three times, with and without bars above the
// content: the frame stored is the frame that comes back, never smaller
// by a title bar nor lower on the screen.
TEST_F(WindowRestoration, AStoredFrameComesBackTheSameStartAfterStart)
{
    // The available area is the whole screen and both frames lie inside it: the lower one ends at
    // 184 + 662 = 846 of 900. Fitting to the screen therefore plays no part.
    kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{{"main", QRect(0, 0, 1440, 900), QRect(0, 0, 1440, 900), 1.0}});
    for (const QString& first : {QStringLiteral("320 79 800 662"), QStringLiteral("100 184 800 662")}) {
        SCOPED_TRACE(first.toStdString());
        QString dimensions = first;
        // Each round takes the text stored by the one before, as starts of a program do. Comparing
        // with the first text, not the previous one, catches a drift.
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE(start);
            auto window = std::make_shared<BandedWindow>();
            TWWindowRestoration::setBounds(*window, dimensions);
            window->Show();
            dimensions = TWWindowRestoration::dimensionsOf(*window);
            EXPECT_EQ(dimensions, first);
            window->Close();
        }
    }
}

// With Option held the run asks before it restores. Cancel leaves no window, the status idle and
// the file as it was, so the second run can still restore from it.
TEST_F(WindowRestoration, OptionKeyAsksFirst)
{
    writeState("{\"0\":" + kClassEntry + "}");
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);

    // The answer is queued before the run, because the question is put and answered during
    // construction.
    interaction().press(kx::MessageDialog::Button::Cancel);
    appKitWindowRestora declined;
    ASSERT_EQ(interaction().dialogs().size(), 1);
    // A reference into the list of dialogs, read to the end before the second run adds another.
    const kx::MessageDialog& question = interaction().dialogs()[0];
    EXPECT_EQ(question.message, "Would you like to re-open the windows that were open last time the application was used?");
    EXPECT_EQ(question.explanation,
              "This application features Window Restoration where it can automatically re-open the last open windows. "
              "If the application is having issues click on \"Don't Re-open\" to ignore them.");
    EXPECT_EQ(ScriptedInteraction::visibleCaptions(question), (QStringList{"Re-open Windows", "Don't Re-open"}));
    EXPECT_EQ(question.cancelButton.caption, "Don't Re-open");
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(TWWindowRestoration::status, Status::idle);
    EXPECT_EQ(readState(), "{\"0\":" + kClassEntry + "}");

    // Option is still held, so the question comes again. Action is the "Re-open Windows" button.
    interaction().press(kx::MessageDialog::Button::Action);
    appKitWindowRestora reopened;
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(TWWindowRestoration::status, Status::windowsRestored);
}

// Calls restoreWindowData directly on entries put in by hand. It returns true for an entry with
// four numbers that the window doesn't decline, and an entry is used up whatever the result.
TEST_F(WindowRestoration, DocumentEntriesAppliedOnce)
{
    auto window = std::make_shared<TestWindow>();
    window->setFrameRect(QRectF(300, 300, 500, 400));
    const kx::FileItem file(m_sandbox.path("Doc.kx"));
    EXPECT_FALSE(TWWindowRestoration::restoreWindowData(*window, file)) << "no map";

    // Starts a new map and files the entry under the document's URL, the key by which
    // restoreWindowData finds it.
    const auto fill = [&file](const char* entry) {
        TWWindowRestoration::storedWindowData.emplace();
        TWWindowRestoration::storedWindowData->insert(file.urlPath(), kx::JSONItem::parse(entry));
    };
    // Fewer than four numbers: the contents come back, the frame is the shell's to place.
    fill(R"({"dimensions":"10 20 30","contents":{"a":1}})");
    EXPECT_FALSE(TWWindowRestoration::restoreWindowData(*window, file));
    EXPECT_EQ(window->restoreCalls, 1);
    EXPECT_EQ(window->restored.value("a").toInt(), 1);
    EXPECT_EQ(window->frameRect(), QRectF(300, 300, 500, 400));
    EXPECT_FALSE(TWWindowRestoration::storedWindowData) << "dropped with its last entry";

    // No file given: the window's represented file; null contents come as nothing.
    window->setRepresentedFile(file.nativePath());
    fill(R"({"dimensions":"10 40 600 500","contents":null})");
    EXPECT_TRUE(TWWindowRestoration::restoreWindowData(*window));
    EXPECT_TRUE(window->restored.isNull());
    EXPECT_EQ(window->frameRect(), QRectF(10, 40, 600, 500));

    fill(R"({"dimensions":"10 40 600 500","contents":{}})");
    // Declining still uses the entry up, so the call after it finds none.
    window->decline = true;
    EXPECT_FALSE(TWWindowRestoration::restoreWindowData(*window, file));
    EXPECT_FALSE(TWWindowRestoration::restoreWindowData(*window, file)) << "taken already";
}

// Without windows "{}" is stored rather than no file, and a launch from it stays idle. A refused
// write must leave the earlier file whole and raise one alert.
TEST_F(WindowRestoration, StoringWithoutWindowsAndAFailingWrite)
{
    TWWindowRestoration::AutoSave();
    EXPECT_EQ(readState(), "{}");
    appKitWindowRestora restoration;
    EXPECT_EQ(TWWindowRestoration::status, Status::idle);

    // A write that the system refuses (root is never refused, so it is injected).
    kx::FileItem::setFaultHook([](const QString& operation, const QString&) { return operation == "write" ? EACCES : 0; });
    TWWindowRestoration::AutoSave();
    kx::FileItem::setFaultHook({});
    EXPECT_EQ(readState(), "{}");
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs()[0].message, "Unable to store window restoration data");
    EXPECT_TRUE(interaction().dialogs()[0].explanation.startsWith("Failed to write the data to the file: " + stateFile + "\n"))
        << interaction().dialogs()[0].explanation.toStdString();
    EXPECT_TRUE(interaction().dialogs()[0].explanation.contains("\nTWWindowRestoration.AutoSave\n"));
}

// The state file is the program's own: a link planted at its name (an
// archive's) is neither read back nor written through; the next save
// replaces the link with the file, and what it led to stays as it was.
TEST_F(WindowRestoration, AStateFileThatIsALinkIsNeitherReadNorWrittenThrough)
{
    const QString victim = m_sandbox.path("victim.json");
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The target holds a valid entry, so a window in made would show that the link had been
        // followed.
        file.write("{\"0\":" + kClassEntry + "}");
    }
    QDir().mkpath(QFileInfo(stateFile).path());
    ASSERT_TRUE(QFile::link(victim, stateFile));
    {
        appKitWindowRestora restoration;
    }
    EXPECT_TRUE(made.empty()) << "a window made from the linked file";
    TWWindowRestoration::AutoSave();
    EXPECT_FALSE(QFileInfo(stateFile).isSymLink());
    // No window is open, so the file that takes the link's place holds an empty object.
    EXPECT_EQ(readState(), "{}");
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "{\"0\":" + kClassEntry + "}");
}

// A state file of the user's own naming a document elsewhere, but written by
// no run of this user's (no seal, or a seal of other bytes), opens nothing:
// the log names the file once. What the program stores itself comes back.
TEST_F(WindowRestoration, AnUnsealedOrChangedStateFileIsNotFollowed)
{
    kx::ui::Application app;
    openDocumentsLikeTheShell(app);
    const QString document = m_sandbox.path("Elsewhere.kx");
    QFile(document).open(QIODevice::WriteOnly);
    // Holds a document entry and a class entry, so either an "open" or a "make" line in events
    // would show that the file had been followed.
    const QByteArray planted = "{\"0\":{\"fileURL\":\"" + kx::FileItem(document).urlPath().toUtf8() + "\",\"dimensions\":\"1 2 300 200\"},\"1\":" + kClassEntry + "}";
    // The first round has no seal at all. In the second "{}" is written and sealed, then the
    // planted text replaces it, so the seal belongs to other bytes.
    for (const bool sealedBefore : {false, true}) {
        SCOPED_TRACE(sealedBefore ? "changed after its seal" : "unsealed");
        QFile::remove(stateFile);
        // The seal lies beside the state file under the same name with ".seal" added, and a round
        // must not start with an old one.
        QFile::remove(stateFile + ".seal");
        if (sealedBefore)
            writeState("{}");
        writeState(planted, false);
        log.clear();
        events.clear();
        {
            appKitWindowRestora restoration;
        }
        // Moves time on before the checks, so that work the run had put off would have been done
        // as well.
        clock.advanceMilliseconds(1);
        EXPECT_TRUE(events.isEmpty()) << events.join('\n').toStdString();
        EXPECT_TRUE(made.empty());
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith("TWWindowRestoration.constructor didn't follow \"" + stateFile + "\": ")) << log[0].toStdString();
    }
    auto credits = std::make_shared<TestWindow>();
    credits->setTitle("Credits");
    credits->Show();
    // Stored while the window is open, as a closed one wouldn't be in the file. AutoSave seals
    // what it writes, so the next launch restores it and logs nothing.
    TWWindowRestoration::AutoSave();
    credits->Close();
    log.clear();
    {
        appKitWindowRestora restoration;
    }
    clock.advanceMilliseconds(1);
    EXPECT_EQ(made.size(), 1u);
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
}

// The launch run and the store each raise an alert of their own, in that order, and the status
// stays idle.
TEST_F(WindowRestoration, NoApplicationSupportFolder)
{
    // A file where Application Support should be: the program's folder
    // cannot be made beneath it.
    const QString applicationSupport = m_sandbox.home() + "/Library/Application Support";
    // The folder made in SetUp has to go first, as a file can't be opened for writing under a
    // folder's name.
    QDir(applicationSupport).removeRecursively();
    QFile blocker(applicationSupport);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    appKitWindowRestora restoration;
    TWWindowRestoration::AutoSave();
    ASSERT_EQ(interaction().dialogs().size(), 2);
    EXPECT_EQ(interaction().dialogs()[0].message, "Unable to restore windows");
    EXPECT_TRUE(interaction().dialogs()[0].explanation.startsWith(
        "The Application Support folder cannot be accessed.\nTWWindowRestoration.constructor\n"));
    EXPECT_EQ(interaction().dialogs()[1].message, "Unable to store window restoration data");
    EXPECT_TRUE(interaction().dialogs()[1].explanation.startsWith(
        "The application support folder couldn't be accessed.\nTWWindowRestoration.AutoSave\n"));
    EXPECT_EQ(TWWindowRestoration::status, Status::idle);
}

// Run by the case below with /proc hidden: the launch run and a store.
TEST_F(WindowRestoration, DISABLED_RunsWithoutProc)
{
    QStringList said;
    // The reporter writes to a local list, so it is unset before that list goes out of scope.
    kx::system::StateRoot::setFaultReporter([&](const QString& line) { said << line; });
    Foundation::Bundle::setMainExecutablePath({});
    {
        appKitWindowRestora restoration;
    }
    TWWindowRestoration::AutoSave();
    kx::system::StateRoot::setFaultReporter({});
    // Results go to standard output because the test that starts this run sees it as text and
    // looks for "alert: " and "said: ".
    for (const auto& dialog : interaction().dialogs())
        std::cout << "alert: " << dialog.message.toStdString() << std::endl;
    for (const QString& line : said)
        std::cout << "said: " << line.toStdString() << std::endl;
}

// Without /proc the program has no folder of its own: no alert blames the
// Application Support folder, and one line names the missing /proc.
TEST_F(WindowRestoration, WithoutProcNoAlertButOneLine)
{
    // -r maps the user to root in a new user namespace and -m makes a mount namespace. Where the
    // system refuses them, the case is skipped and doesn't fail.
    if (!kxtest::runProgram(QStringLiteral("unshare"), {"-r", "-m", "true"}).ok())
        GTEST_SKIP() << "this machine lets no user make a mount namespace of its own";
    // The inner shell mounts an empty tmpfs over /proc in its own namespace, so the machine's
    // /proc stays as it is. exec then puts this test program, passed as $0, in the shell's place,
    // so the exit status is the program's.
    const kxtest::ProgramResult run = kxtest::runProgram(
        QStringLiteral("unshare"),
        {"-r", "-m", "sh", "-c",
         "mount -t tmpfs none /proc && exec \"$0\" --gtest_also_run_disabled_tests "
         "--gtest_filter=WindowRestoration.DISABLED_RunsWithoutProc",
         QCoreApplication::applicationFilePath()});
    // Checked first, since a run that never started would print no "alert: " either.
    ASSERT_TRUE(run.ok()) << run;
    EXPECT_FALSE(run.outText().contains(QStringLiteral("alert: "))) << run;
    // One line in all, although both the launch run and the store need the folder.
    EXPECT_EQ(run.outText().split(u'\n').filter(QStringLiteral("said: /proc is not mounted")).size(), 1) << run;
}

// storeOpenWindows follows NSQuitAlwaysKeepsWindows: false deletes the file and asks nothing,
// while an absent setting stores the windows and then asks the application to quit.
TEST_F(WindowRestoration, QuitKeepsOrDeletesTheFile)
{
    kx::ui::Application app;
    int quitQuestions = 0;
    bool cancelQuit = true;
    // Returning true cancels the quit. The variable is captured by reference, so the test can
    // change the answer later.
    app.CancelClose.attach([&](kx::ui::Application&) {
        ++quitQuestions;
        return cancelQuit;
    });
    auto window = std::make_shared<TestWindow>();
    window->setTitle("Kept");
    window->Show();

    // The system closes windows at quit: the file goes.
    writeState("{}");
    (void)kx::ns::UserDefaults::standard().setBool(false, "NSQuitAlwaysKeepsWindows");
    TWWindowRestoration::storeOpenWindows(false);
    EXPECT_FALSE(QFile::exists(stateFile));
    EXPECT_EQ(quitQuestions, 0);

    // It keeps them (the default): stored, then the application asked to quit.
    (void)kx::ns::UserDefaults::standard().removeObjectForKey("NSQuitAlwaysKeepsWindows");
    TWWindowRestoration::storeOpenWindows(false);
    EXPECT_TRUE(readState().contains("\"title\":\"Kept\""));
    EXPECT_EQ(quitQuestions, 1);
    EXPECT_TRUE(window->isOpen()) << "the quit was cancelled";

    // From inside the quit itself the request does nothing.
    cancelQuit = false;
    // Called while app.quit() closes the window, so the request is made from within a quit.
    // Returning false lets the closing go on.
    window->CancelClose.attach([](Window&, bool) {
        TWWindowRestoration::storeOpenWindows(false);
        return false;
    });
    EXPECT_TRUE(app.quit());
    // One question from the cancelled quit and one from app.quit(); the request nested in it adds
    // none.
    EXPECT_EQ(quitQuestions, 2);
    EXPECT_TRUE(window->isClosed());
    EXPECT_TRUE(readState().contains("\"title\":\"Kept\""));
}

// The state goes beneath the program's folder as it was checked: a link put
// in that folder's place once it was checked (here at the moment an item is
// removed by its path) never leads the removal to another folder's file.
TEST_F(WindowRestoration, TheStateIsRemovedBeneathTheCheckedFolder)
{
    // Makes the program's folder and a state file in it, so there is something to remove.
    writeState("{}");
    const QString folder = QFileInfo(stateFile).path();
    const QString victim = m_sandbox.path("victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    {
        QFile file(victim + "/TWWindowRestoration.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("theirs");
    }
    // At a "remove" the hook renames the real folder to ".moved" and links its name to victim. The
    // isSymLink test keeps it from doing so twice, and returning 0 lets the operation go on,
    // unlike the EACCES hook of the failing write.
    kx::FileItem::setFaultHook([&](const QString& operation, const QString&) {
        if (operation == "remove" && !QFileInfo(folder).isSymLink()) {
            QDir().rename(folder, folder + ".moved");
            QFile::link(victim, folder);
        }
        return 0;
    });
    (void)kx::ns::UserDefaults::standard().setBool(false, "NSQuitAlwaysKeepsWindows");
    // With the setting at false this takes the deleting path.
    TWWindowRestoration::storeOpenWindows(false);
    kx::FileItem::setFaultHook({});
    (void)kx::ns::UserDefaults::standard().removeObjectForKey("NSQuitAlwaysKeepsWindows");
    // After a swap, a removal by path would lead into victim and delete this file.
    EXPECT_TRUE(QFile::exists(victim + "/TWWindowRestoration.json"));
    // Had the hook swapped the folder, this path would lead to victim's file. The two expectations
    // therefore hold together only when the removal goes by without setting off the swap.
    EXPECT_FALSE(QFileInfo::exists(stateFile)) << "the checked folder's own state stays";
}

} // namespace
} // namespace kxtest
