// The window's life: what it registers when it opens and drops when it
// closes, activation after the source was rebuilt, every way a close can go
// (one table: prompts and answers, work ended, the session log read back,
// the fade, the answer), the fit to a new screen and the background.
#include "tests/app/document/window/WindowFixture.h"
#include "tests/app/document/window/ProgramBundle.h"

#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/progress/rows/progressMessage.h"
#include "platform/ui/controls/Label.h"
#include "app/progress/jobs/WaitingChecks.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "shared/document/kxErrorObject.h"
#include "tests/support/Program.h"
#include "tests/support/OwnJobQueue.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/appkit/NSSharingServiceDelegates.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/NotificationCenter.h"
#include "shared/bundle/gui/halvaneLight.h"

#include "shared/kit/KitStartup.h"

#include "platform/core/FileItem.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/windows/Screens.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <cerrno>

#include <unistd.h>

namespace {

using kxtest::SampleApps;

using kxtest::DocumentWindowTest;

// The window's native delegates with the screen change recorded in `calls`.
class ScreenRecordingDelegates : public documentNativeDelegates {
public:
    // The list is kept by reference, not copied, so the entries land in the window's own `calls`,
    // in one sequence with its title and save entries.
    ScreenRecordingDelegates(scriptEditorV4RG2& window, QStringList& calls)
        : documentNativeDelegates(window), m_calls(calls)
    {
    }
    void NSWindow_didChangeScreen(std::int64_t window) override
    {
        // The entry is made before the real handler runs, so anything that handler records in turn
        // stands after "screen".
        m_calls << QStringLiteral("screen");
        documentNativeDelegates::NSWindow_didChangeScreen(window);
    }

private:
    QStringList& m_calls;
};

// The window with the saving, the native screen change (its delegates
// replaced) and the bus handler recorded (the first answers as told).
class LifeWindow : public kxtest::RecordingWindow {
public:
    // The factory goes to the base class before this class's own members exist. That holds because
    // the constructor of `answeringSaving` only binds a reference to the window; `calls` and
    // `saveAnswer` are first touched when a save is asked for.
    explicit LifeWindow(workplace::JobQueue& jobs)
        : kxtest::RecordingWindow(
              jobs, [this](const documentSaving& own) { return std::make_unique<answeringSaving>(own, *this); })
    {
        // Done in the body because `calls` is constructed by then, so the delegates can take a
        // reference to it.
        setNativeDelegates(std::make_unique<ScreenRecordingDelegates>(*this, calls));
    }
    // One log for three sources, in the order they happen: "title", "screen" and "performSave 0"
    // or "performSave 1". Tests compare it whole or search it for one entry, and clear it when the
    // opening has left entries they don't want.
    QStringList calls;
    // The names of the bus notifications that reached this window, in order of arrival.
    QStringList received;
    // Read at each save rather than at construction, so a test can set it after the window is
    // open.
    bool saveAnswer = true;
    void updateWindowTitle() override
    {
        // Records and then does the real work, so the title still changes and a test can look at
        // both.
        calls << QStringLiteral("title");
        scriptEditorV4RG2::updateWindowTitle();
    }
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override
    {
        received << name;
        scriptEditorV4RG2::notificationReceived(name, value, sender);
    }

private:
    // Records each save and answers as told, writing nothing.
    class answeringSaving : public recordingSaving {
    public:
        answeringSaving(const documentSaving& own, LifeWindow& window) : recordingSaving(own, window), m_life(window) {}
        bool performSave(bool saveAs) override
        {
            // The bool is formatted as a number: a plain save records "performSave 0" and a save
            // under another name "performSave 1". The closing test looks for the first.
            m_life.calls << QStringLiteral("performSave %1").arg(saveAs);
            // A save that succeeds must leave the document unchanged and no longer transient,
            // since the close goes by those two flags. A refused one leaves both as they were, so
            // the window can be seen to stay open with its changes.
            if (m_life.saveAnswer && m_life.document()) {
                m_life.document()->setNeedsSaving(0);
                m_life.document()->isTransient = false;
            }
            return m_life.saveAnswer;
        }

    private:
        LifeWindow& m_life;
    };
};

// Records the names of every registration, in order.
class RecordingBus : public twNotificationCenter::DispatchBus {
public:
    // One entry for each call, so a single registration of five names can be told from five
    // registrations of one name.
    QList<QStringList> listened;
    void listenReference(const twNotificationCenter::ListenerReferencePtr& reference, const QStringList& names) override
    {
        // The registration is still passed on, because the tests also send through this bus and
        // expect the window to hear it.
        listened << names;
        DispatchBus::listenReference(reference, names);
    }
};

// The save state and the job queue's busy news reach the window from its
// document and its queue, not over the bus.
const QStringList kListened{
    "com.tarnwell.kestrix4.document.channelChanged",
    "NSDictionaryEditor.dictionary.saved",
    "com.tarnwell.textEditor.fileSaved",
    "TWApplicationUseFullColorIconsInsteadOfGrey",
    "NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification",
};

// The window under test is held in the inherited `editor` and its document in `doc`. Both are
// replaced by each openLife, so a test can open several windows in turn on one document.
class LifecycleTest : public kxtest::SampleAppWindowTest {
protected:
    // A failed ASSERT here keeps the test body from running, so no test works without the program
    // bundle.
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        ASSERT_TRUE(kxtest::useProgramBundle(m_sandbox.path(QStringLiteral("Program"))));
    }
    // The fault hook, the animation switch and the scripted screens outlast a test's own objects.
    // They are put back here and not at the end of the tests, because a failed ASSERT leaves a
    // test early and would otherwise carry them into the next one.
    void TearDown() override
    {
        kxtest::stopUsingProgramBundle();
        kx::FileItem::setFaultHook({});
        Tarnkit::animationDisabledForApplication(false);
        kx::ui::Screens::script(std::nullopt);
        DocumentWindowTest::TearDown();
    }
    // The cast is unchecked: it holds only while `editor` was made by openLife.
    LifeWindow& life() { return static_cast<LifeWindow&>(*editor); }
    // A new window on the document (none: an empty window), shown.
    LifeWindow& openLife(std::shared_ptr<kestrixDocument> document)
    {
        // This lets go of the fixture's hold on the window before. A reference returned by an
        // earlier openLife must not be used after this unless something else keeps that window
        // alive.
        editor = std::make_shared<LifeWindow>(jobs());
        doc = std::move(document);
        // The parameter has been moved from, so only `doc` may be tested. A null document skips
        // setDocument and leaves the window empty.
        if (doc)
            editor->setDocument(doc);
        // Shown only after the document is set, so the window opens on its document and does not
        // receive it afterwards.
        editor->Show();
        settle();
        return life();
    }
    static QString samplePath() { return SampleApps::folder()->filePath(QStringLiteral("Sample.app")); }
};


TEST_F(LifecycleTest, OpeningRegistersTheWindowAndClosingTakesItBack)
{
    // The recording bus has to be in place before the window is made, or the registrations of the
    // opening would go to the bus before it.
    auto recording = std::make_shared<RecordingBus>();
    twNotificationCenter::setBus(recording);
    auto& w = openLife(kestrixDocument::create());

    // The five names in one registration, in order.
    EXPECT_EQ(recording->listened.count(kListened), 1);
    // The value with animations on; the end of the test opens another window with them off and
    // expects 2.
    EXPECT_EQ(w.animationBehavior(), 3);
    EXPECT_EQ(w.tabbingMode(), 2);
    // A handle other than 0 means the delegates are registered. The same check is repeated after
    // the close, where this registration is the one that must remain.
    EXPECT_NE(NSSharingServiceDelegates::delegateHandle(&w.nativeDelegates()), 0);
    // The file really exists, though empty, so a refusal of the drag could not come from a missing
    // path.
    QFile text(QDir::home().filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    QMimeData drag;
    drag.setUrls({QUrl::fromLocalFile(text.fileName())});
    EXPECT_TRUE(w.acceptsDrag(kx::ui::DragItem(&drag, {}))) << "any kind of file";

    // The native window's callbacks and the bus reach the window...
    const QVariantMap note{{QStringLiteral("name"), QStringLiteral("NSWindowDidChangeScreenNotification")},
                           {QStringLiteral("object"), kx::ns::handleValue(w.handle())}};
    // Sent to the native controller and not called on the delegates, so the route from the native
    // window to the delegates is tested along with the handler.
    kx::ns::sendMessage(w.controllerHandle(), "windowDidChangeScreen:", {note});
    twNotificationCenter::send(kListened[0]);
    // Gives the deliveries time to arrive. After the close the same wait gives a delivery that
    // should no longer come the chance to show itself.
    run(20);
    EXPECT_EQ(w.calls, QStringList{QStringLiteral("screen")});
    EXPECT_EQ(w.received, QStringList{kListened[0]});

    // ...until it has closed: the sharing registration stays.
    dismiss();
    kx::ns::sendMessage(w.controllerHandle(), "windowDidChangeScreen:", {note});
    twNotificationCenter::send(kListened[0]);
    run(20);
    // The same single entry as before the close: the second message and the second notification
    // added nothing.
    EXPECT_EQ(w.calls, QStringList{QStringLiteral("screen")});
    EXPECT_EQ(w.received, QStringList{kListened[0]});
    EXPECT_NE(NSSharingServiceDelegates::delegateHandle(&w.nativeDelegates()), 0);

    // Without animations the native window gets none either.
    Tarnkit::animationDisabledForApplication(true);
    // Needs a window opened after the switch was set; the closed one says nothing about it.
    EXPECT_EQ(openLife(kestrixDocument::create()).animationBehavior(), 2);
}

TEST_F(LifecycleTest, ActivationReadsARebuiltSourceAgainAndSaysSoOnce)
{
    const QString path = QDir::home().filePath(QStringLiteral("Rebuilt.app"));
    kxtest::makeSampleApp(path);
    QString error;
    const auto source = TWSourceApplication::createWithPath(path, error);
    ASSERT_TRUE(source) << error.toStdString();
    auto document = kestrixDocument::create();
    // The source is attached before the window opens, so the activations below compare against the
    // state the bundle had at that point.
    document->sourceApp = source;
    const QString package = QDir::home().filePath(QStringLiteral("Rebuilt.kx4"));
    QDir().mkpath(package);
    document->setFile(kx::FileItem(package));
    auto& w = openLife(document);
    // Recording begins after the opening, so a post made by the opening itself is not counted
    // below.
    const auto posted = recordPosted({QString::fromLatin1(scriptEditorV4RG2::kSourceFileSet)});

    // The title follows the file only when it differs.
    w.setTitle(QStringLiteral("Rebuilt.kx4"));
    // Drops what the opening and setTitle recorded. From here an empty list means that the
    // activation left the title alone.
    w.calls.clear();
    w.Event_Activate();
    run(20);
    EXPECT_TRUE(posted->seen.isEmpty()) << "nothing changed";
    // No inventory has been read yet, so a database found later can only come from the rebuilt
    // source.
    EXPECT_EQ(w.controls().halvaneLight1().database(), nullptr);
    EXPECT_TRUE(w.calls.isEmpty());
    w.setTitle(QStringLiteral("Elsewhere.kx4"));
    w.Event_Activate();
    // Exactly one entry, since the list was cleared and the activation before it added none.
    EXPECT_EQ(w.calls, QStringList{QStringLiteral("title")});
    EXPECT_TRUE(posted->seen.isEmpty());

    // Sets the bundle folder's own modification time to a fixed moment in the past. The change
    // therefore doesn't depend on the clock's resolution, and it shows that an older time counts
    // as a rebuild as much as a newer one.
    ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-d"), QStringLiteral("2020-01-02 03:04:05"), path}), 0);
    w.Event_Activate();
    // Checked with no run in between: the activation itself starts the read, while its result and
    // the post come later.
    EXPECT_TRUE(w.controls().halvaneLight1().isRunning());
    EXPECT_EQ(w.controls().halvaneLight1().database(), nullptr) << "a new inventory, made when its listing is in";
    EXPECT_TRUE(posted->seen.isEmpty()) << "delivered later, never inside the activation";
    run(20);
    // One entry in the list is the "once" of the test's name.
    EXPECT_EQ(posted->seen, QStringList{QString::fromLatin1(scriptEditorV4RG2::kSourceFileSet)});
    // Drives the read to its end. Only then is there a database, so the order of this call and the
    // checks after it matters.
    finishInventory(w.controls().halvaneLight1());
    EXPECT_FALSE(w.controls().halvaneLight1().isRunning());
    EXPECT_NE(w.controls().halvaneLight1().database(), nullptr);
}

// ---- closing ----

enum class Package { none, present, missing };
// How the closing test tells them apart: Close() returning true is closedAtOnce. When it returns
// false the window is looked at after a wait: still open is keptOpen, gone is fadedOut. While
// quitting, Event_CancelClose(true) returning true is keptOpen and false is closedAtOnce.
enum class Outcome { keptOpen, closedAtOnce, fadedOut };

// First the situation, then what is expected. The defaults describe an unchanged, saved document
// in an idle window with animations on, which fades out without a question, so a row names only
// what differs. Rows use designated initializers, which must follow the order of declaration: a
// new field goes where the rows can still name it in order.
struct CloseCase {
    const char* name;
    // When false the window has no document at all, and the row's package, needsSaving and
    // transient are not applied.
    bool document = true;
    // With `none` the document has no file. With `missing` it names a package that was removed
    // from the disk after the window opened.
    Package package = Package::present;
    bool busy = false;
    int needsSaving = 0;
    bool transient = false;
    // Makes the removal of exactly this row's package fail with EACCES, by way of the fault hook.
    bool trashRefuses = false;
    bool saveSucceeds = true;
    // Asks through Event_CancelClose(true), the question a quit puts to the window, instead of
    // Close().
    bool quitting = false;
    bool animations = true;
    // The window's work ends while the busy question is up.
    bool workEndsWhileAsked = false;
    // Queued before the close begins. A row whose work ends under the busy question gives no
    // caption for that question, because it goes by itself.
    QStringList answers = {};   // captions pressed, in turn
    // What was asked, in order: "busy", "keep" (Save/Delete), "save"
    // (Save/Don't Save), "trash error".
    QStringList prompts = {};
    Outcome outcome = Outcome::fadedOut;
    // Whether the close itself ended the work. It stays false where the work ended by itself under
    // the question, although the window is idle afterwards there too.
    bool workEnded = false;
    // Whether the log of the session is on disk at the very end. For the row with a later close,
    // this means after that later close.
    bool logWritten = false;
    // Whether a save was attempted, not whether it succeeded: the row with the failing save has it
    // true.
    bool saved = false;
    // Whether the package has left its place. It is looked at only for `present`, since the other
    // two kinds have nothing on disk to lose.
    bool trashed = false;
    bool transientAfter = false;
    // A later close of a window kept open: its answers and what it asks.
    QStringList laterAnswers = {};
    // Compared only when laterAnswers isn't empty, so a row that fills this list alone would check
    // nothing.
    QStringList laterPrompts = {};
};

// An example is the row that is busy and changed and answers "Close", then "Cancel". Close()
// returns false and the window is still open after the wait, so the outcome is keptOpen. workEnded
// is false, so the window must still be busy and its read not terminated. Then "Close" and "Don't
// Save" are queued, a second Close() asks both questions again, and after its fade the log must be
// on disk.
const CloseCase kCloseCases[] = {
    {.name = "no document closes at once, even busy and changed", .document = false, .busy = true, .needsSaving = 1,
     .outcome = Outcome::closedAtOnce},
    {.name = "unchanged, not transient: no prompt, the fade", .outcome = Outcome::fadedOut},
    {.name = "busy, Cancel: nothing ended", .busy = true, .answers = {"Cancel"}, .prompts = {"busy"},
     .outcome = Outcome::keptOpen},
    {.name = "busy, Close, unchanged: work ended, log kept, the fade", .busy = true, .answers = {"Close"},
     .prompts = {"busy"}, .workEnded = true, .logWritten = true},
    {.name = "busy, Close, changed, Save", .busy = true, .needsSaving = 1, .answers = {"Close", "Save"},
     .prompts = {"busy", "save"}, .workEnded = true, .logWritten = true, .saved = true},
    {.name = "busy, Close, changed, Save fails: kept open, the work goes on", .busy = true, .needsSaving = 1,
     .saveSucceeds = false, .answers = {"Close", "Save"}, .prompts = {"busy", "save"}, .outcome = Outcome::keptOpen,
     .saved = true},
    {.name = "busy, Close, changed, Don't Save: one prompt each", .busy = true, .needsSaving = 1,
     .answers = {"Close", "Don't Save"}, .prompts = {"busy", "save"}, .workEnded = true, .logWritten = true},
    {.name = "busy, Close, changed, Cancel: the work goes on until a later close ends it", .busy = true,
     .needsSaving = 1, .answers = {"Close", "Cancel"}, .prompts = {"busy", "save"}, .outcome = Outcome::keptOpen,
     .logWritten = true, .laterAnswers = {"Close", "Don't Save"}, .laterPrompts = {"busy", "save"}},
    {.name = "busy, Close, transient, Save", .busy = true, .transient = true, .answers = {"Close", "Save"},
     .prompts = {"busy", "keep"}, .workEnded = true, .logWritten = true, .saved = true},
    {.name = "transient, Cancel", .transient = true, .answers = {"Cancel"}, .prompts = {"keep"},
     .outcome = Outcome::keptOpen, .transientAfter = true},
    {.name = "transient, Delete: the package goes to the Trash", .transient = true, .answers = {"Delete"},
     .prompts = {"keep"}, .trashed = true},
    {.name = "transient without a package on disk, Delete: nothing moved, no error", .package = Package::missing,
     .transient = true, .answers = {"Delete"}, .prompts = {"keep"}},
    {.name = "transient never saved, Delete", .package = Package::none, .transient = true, .answers = {"Delete"},
     .prompts = {"keep"}},
    {.name = "transient, Delete refused by the Trash: the error, revealed, still transient, closes",
     .needsSaving = 1, .transient = true, .trashRefuses = true, .animations = false, .answers = {"Delete"},
     .prompts = {"keep", "trash error"}, .outcome = Outcome::closedAtOnce, .transientAfter = true},
    {.name = "transient, Delete refused by the Trash, the fade: asked once, still transient and changed, fades out",
     .needsSaving = 1, .transient = true, .trashRefuses = true, .answers = {"Delete"},
     .prompts = {"keep", "trash error"}, .outcome = Outcome::fadedOut, .transientAfter = true},
    {.name = "changed, quitting, Don't Save: no fade", .needsSaving = 1, .quitting = true, .answers = {"Don't Save"},
     .prompts = {"save"}, .outcome = Outcome::closedAtOnce},
    {.name = "busy, Close, quitting: log kept, no fade", .busy = true, .quitting = true, .answers = {"Close"},
     .prompts = {"busy"}, .outcome = Outcome::closedAtOnce, .workEnded = true, .logWritten = true},
    {.name = "busy, the work ends while asked: the question goes, the close goes on and keeps the log", .busy = true,
     .workEndsWhileAsked = true, .prompts = {"busy"}, .logWritten = true},
    {.name = "busy, the work ends while asked, changed: the save question follows", .busy = true, .needsSaving = 1,
     .workEndsWhileAsked = true, .answers = {"Save"}, .prompts = {"busy", "save"}, .logWritten = true, .saved = true},
    {.name = "busy, the work ends while asked, quitting: no fade", .busy = true, .quitting = true,
     .workEndsWhileAsked = true, .prompts = {"busy"}, .outcome = Outcome::closedAtOnce, .logWritten = true},
    {.name = "busy, Close, animations off: closes at once", .busy = true, .animations = false, .answers = {"Close"},
     .prompts = {"busy"}, .outcome = Outcome::closedAtOnce, .workEnded = true, .logWritten = true},
};

// Puts a dialog into the short names the case table uses. The busy question and the Trash error
// are known by how their message begins, the two save questions by their buttons, so the exact
// wording of those two is free here and is checked in a test of its own.
QString kindOf(const kx::MessageDialog& dialog)
{
    if (dialog.message.startsWith(QStringLiteral("Are you sure you want to close ")))
        return QStringLiteral("busy");
    if (dialog.message.startsWith(QStringLiteral("There was an error moving the file ")))
        return QStringLiteral("trash error");
    // The order of the captions counts too: the same buttons in another order are not recognised.
    const QStringList captions = kxtest::ScriptedInteraction::visibleCaptions(dialog);
    if (captions == QStringList{"Save", "Delete", "Cancel"})
        return QStringLiteral("keep");
    if (captions == QStringList{"Save", "Don't Save", "Cancel"})
        return QStringLiteral("save");
    // A dialog of no known kind gives its whole message, so a failed comparison shows which
    // unexpected question came up.
    return dialog.message;
}

// Runs each row of the table in a window of its own: set up the situation, queue the answers,
// close, then compare the outcome, the questions, the work, the save, the package and the log. The
// rows share one test, so what a row leaves behind has to be cleared by the row or by the start of
// the next.
TEST_F(LifecycleTest, ClosingAsksWhatItMustEndsTheWorkKeepsTheLogAndFades)
{
    // What the program asks of the workspace is written here, one JSON object a line. The Trash
    // refusal reads it back to see the reveal.
    const QString record = QDir::home().filePath(QStringLiteral("workspace.log"));
    m_sandbox.setEnv("KX_WORKSPACE_RECORD", record.toUtf8());
    // Gives each row its own package, "Close 1.kx4", "Close 2.kx4" and so on, so a package trashed
    // or left by one row can't decide the next.
    int number = 0;
    for (const CloseCase& c : kCloseCases) {
        SCOPED_TRACE(c.name);
        ++number;
        interaction().clear();
        // The record is read from its first line, which must belong to this row.
        QFile::remove(record);
        // Set in each row, on as well as off, because the switch keeps the value of the row
        // before. It comes before the window is opened.
        Tarnkit::animationDisabledForApplication(!c.animations);
        const QString package = QDir::home().filePath(QStringLiteral("Close %1.kx4").arg(number));
        std::shared_ptr<kestrixDocument> document;
        if (c.document) {
            document = kestrixDocument::create();
            if (c.package != Package::none) {
                QDir().mkpath(package);
                document->setFile(kx::FileItem(package));
            }
        }
        auto& w = openLife(document);
        if (c.package == Package::missing)
            QDir(package).removeRecursively();
        // Set only now that the window is up, so that nothing the opening does to the document can
        // change the row's starting state.
        if (document) {
            document->setNeedsSaving(c.needsSaving);
            document->isTransient = c.transient;
        }
        w.saveAnswer = c.saveSucceeds;
        // Text to look for in the file later. It shows that the log written is this session's and
        // not merely an empty one.
        w.logAppend(QStringLiteral("Signing Sample.app"));
        // Two kinds of work: a task on the busy indicator and a read of the sample's inventory.
        // Both are checked afterwards, the first by isBusy and the second by isTerminated.
        if (c.busy) {
            w.controls().busyIndicator().userTaskAdd();
            w.controls().halvaneLight1().read(kx::FileItem(samplePath()), QString());
        }
        // The hook answers with an errno value, and 0 lets the operation go on. It holds its own
        // copy of the path because it is called later, from inside the close.
        if (c.trashRefuses)
            kx::FileItem::setFaultHook([package](const QString& operation, const QString& path) {
                return operation == QLatin1String("remove") && path == package ? EACCES : 0;
            });
        // Null without a document, and each later use tests for that. A log already at this path
        // is removed, so a file found after the close was written by it.
        const kx::FileItem logFile = document ? document->logFilePreviousSession() : kx::FileItem();
        if (logFile)
            QFile::remove(logFile.nativePath());
        // The answers have to be queued before the close, which puts its questions and waits for
        // them inside the call.
        for (const QString& answer : c.answers)
            interaction().pressCaption(answer);
        // Resetting the indicator ends the work while the question is up, as when a task finishes
        // just then. The question must go without a button being pressed.
        if (c.workEndsWhileAsked)
            interaction().whileAsked([&w] { w.controls().busyIndicator().reset(); });

        Outcome outcome;
        // Here the return value is an answer to the quit: true cancels it, false lets it go on.
        // The window isn't closed by this call, so it must still be open after the wait, and
        // closedAtOnce stands for "allowed, without a fade".
        if (c.quitting) {
            outcome = w.Event_CancelClose(true) ? Outcome::keptOpen : Outcome::closedAtOnce;
            run(1000);
            EXPECT_TRUE(w.isOpen()) << "no fade while quitting";
        } else {
            // False has two meanings, a close that was refused and one that has begun to fade.
            // Only the window's state after the wait separates them.
            const bool closedNow = w.Close();
            run(1000);
            outcome = closedNow ? Outcome::closedAtOnce : w.isOpen() ? Outcome::keptOpen : Outcome::fadedOut;
        }
        // Taken away before the checks, so it can't touch what follows; the EACCES was needed only
        // during the close.
        kx::FileItem::setFaultHook({});

        EXPECT_EQ(outcome, c.outcome);
        QStringList prompts;
        for (const kx::MessageDialog& dialog : interaction().dialogs())
            prompts << kindOf(dialog);
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(interaction().unanswered(), 0);
        if (c.busy) {
            // For a row whose work ends under the question, workEnded is false and
            // workEndsWhileAsked true, so the window must be idle while the check after this one
            // wants the read not terminated: the work finished and was not cut off.
            EXPECT_EQ(w.controls().busyIndicator().isBusy(), !c.workEnded && !c.workEndsWhileAsked);
            EXPECT_EQ(w.controls().halvaneLight1().isTerminated(), c.workEnded);
        }
        // An exact entry is looked for, so a save under another name, "performSave 1", would not
        // count.
        EXPECT_EQ(w.calls.contains(QStringLiteral("performSave 0")), c.saved);
        if (document && c.package == Package::present) {
            EXPECT_EQ(!QFileInfo::exists(package), c.trashed);
        }
        if (document) {
            EXPECT_EQ(document->isTransient, c.transientAfter);
        }

        // The window that stayed open is closed once more, to show that the cancelled close left
        // it able to ask, end its work and keep its log.
        if (!c.laterAnswers.isEmpty()) {
            // Nothing was ended by the close that was kept open, so no log waits.
            EXPECT_FALSE(w.progressPane().lastLogNeedsSaving());
            EXPECT_FALSE(logFile.exists());
            interaction().clear();
            for (const QString& answer : c.laterAnswers)
                interaction().pressCaption(answer);
            // False although this close goes through: animations are on in this row, so the window
            // fades first and is found closed only after the wait.
            EXPECT_FALSE(w.Close());
            run(1000);
            EXPECT_TRUE(w.isClosed());
            QStringList later;
            for (const kx::MessageDialog& dialog : interaction().dialogs())
                later << kindOf(dialog);
            EXPECT_EQ(later, c.laterPrompts);
            EXPECT_FALSE(w.controls().busyIndicator().isBusy()) << "the close that went through ended the work";
        }

        if (c.logWritten) {
            QFile written(logFile.nativePath());
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            // Compared as a whole with the text in the pane, so a log cut short or holding lines
            // of another session fails.
            EXPECT_EQ(QString::fromUtf8(written.readAll()), w.progressPane().logAllData());
            EXPECT_TRUE(w.progressPane().logAllData().contains(QStringLiteral("Signing Sample.app")));
            // The mark that a log waits to be saved must be gone once it is written.
            EXPECT_FALSE(w.progressPane().lastLogNeedsSaving());
        } else if (logFile) {
            // No log may appear for the other rows, those that were idle or whose close was given
            // up.
            EXPECT_FALSE(logFile.exists());
        }

        if (c.trashRefuses) {
            // The second dialog: the first was the question whether to keep the document, and its
            // Delete led to this one.
            const kx::MessageDialog& box = interaction().dialogs().at(1);
            EXPECT_EQ(box.message, QStringLiteral("There was an error moving the file \"Close %1.kx4\" to the Trash").arg(number));
            EXPECT_TRUE(box.explanation.contains(QStringLiteral("Permission denied")));
            EXPECT_TRUE(box.explanation.contains(QStringLiteral("scriptEditorV4RG2.CancelClose")));
            // The refused Delete doesn't count as a save or a discard: the document still has the
            // change it began with.
            EXPECT_EQ(document->needsSaving(), 1);
            QFile reveals(record);
            ASSERT_TRUE(reveals.open(QIODevice::ReadOnly));
            // The first line alone is enough, as the record was removed when the row began.
            const QJsonObject line = QJsonDocument::fromJson(reveals.readLine()).object();
            EXPECT_EQ(line.value(QStringLiteral("action")).toString(), QStringLiteral("reveal"));
            EXPECT_TRUE(QFileInfo::exists(package));
        }
        // Rows that were kept open and rows that were quitting both arrive here with an open
        // window. It is closed before the next row opens its own.
        if (w.isOpen())
            dismiss();
        editor.reset();
    }
}

// The session log is written beneath its folder, held: a link put at its
// name is passed over for the next free name, and what it leads to stays as
// it was.
TEST_F(LifecycleTest, TheSessionLogIsNotWrittenThroughALinkAtItsName)
{
    // Without the fade the close is done in one step; this test is about the file and not the
    // animation.
    Tarnkit::animationDisabledForApplication(true);
    const QString package = QDir::home().filePath(QStringLiteral("Linked.kx4"));
    QDir().mkpath(package);
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(package));
    auto& w = openLife(document);
    w.logAppend(QStringLiteral("Signing Sample.app"));
    // The log is written by a close that ends work, so the window is made busy in the same two
    // ways as in the table.
    w.controls().busyIndicator().userTaskAdd();
    w.controls().halvaneLight1().read(kx::FileItem(samplePath()), QString());
    const kx::FileItem logFile = document->logFilePreviousSession();
    ASSERT_FALSE(logFile.isNull());
    const QString victim = m_sandbox.path(QStringLiteral("victim.log"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the user's own\n");
    }
    // A link can't be made where a file already stands, so the name is cleared first.
    QFile::remove(logFile.nativePath());
    // A symbolic link from the log's name to a file outside the log's folder. Writing through it
    // would replace the text in "victim.log".
    ASSERT_TRUE(QFile::link(victim, logFile.nativePath()));
    interaction().pressCaption(QStringLiteral("Close"));
    w.Close();
    run(1000);
    EXPECT_TRUE(w.isClosed());
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the user's own\n");
    // The next free name, worked out here: chopped(4) takes off ".log" and " 2.log" is added, so
    // "Session.log" would become "Session 2.log" in the same folder.
    QFile written(logFile.parent().child(logFile.name().chopped(4) + QStringLiteral(" 2.log")).nativePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << written.fileName().toStdString();
    EXPECT_TRUE(QString::fromUtf8(written.readAll()).contains(QStringLiteral("Signing Sample.app")));
    // Removes the link itself and not the file it leads to. That this succeeds also shows the link
    // was still at its name after the close.
    ASSERT_TRUE(QFile::remove(logFile.nativePath()));
}

// Close on a window whose source is being read, Cancel at the save question:
// the read in progress and every later one are taken in, and the window is
// free for Check and Wrap again.
TEST_F(LifecycleTest, ACloseCancelledAtTheSaveQuestionLeavesTheWindowWorking)
{
    QString error;
    const auto source = TWSourceApplication::createWithPath(samplePath(), error);
    ASSERT_TRUE(source) << error.toStdString();
    auto document = kestrixDocument::create();
    document->sourceApp = source;
    auto& w = openLife(document);
    // `doc` and `document` are the same object, since openLife took a copy of the shared pointer.
    doc->setNeedsSaving(1);
    halvaneLight& inventory = w.controls().halvaneLight1();
    // The read alone makes the window busy here; no task is put on the indicator.
    inventory.read(kx::FileItem(samplePath()), QString());
    ASSERT_TRUE(w.isBusy());

    // "Close" answers the busy question and "Cancel" the save question, in that order. The first
    // must not end anything by itself, because the second can still call off the close.
    interaction().pressCaption(QStringLiteral("Close"));
    interaction().pressCaption(QStringLiteral("Cancel"));
    EXPECT_FALSE(w.Close());
    run(1000);
    ASSERT_TRUE(w.isOpen());
    QStringList prompts;
    for (const kx::MessageDialog& dialog : interaction().dialogs())
        prompts << kindOf(dialog);
    EXPECT_EQ(prompts, (QStringList{"busy", "save"}));
    // No work was ended, so no log may be marked as waiting to be saved.
    EXPECT_FALSE(w.progressPane().lastLogNeedsSaving());

    // Had the cancelled close terminated the read, no listing would be taken in and the database
    // would stay null.
    finishInventory(inventory);
    EXPECT_NE(inventory.database(), nullptr) << "the listing under way was taken in";
    EXPECT_FALSE(w.isBusy());
    // A new read, as a rebuilt source starts it, is taken in too.
    inventory.reset();
    inventory.read(kx::FileItem(samplePath()), QString());
    EXPECT_TRUE(w.isBusy());
    finishInventory(inventory);
    EXPECT_NE(inventory.database(), nullptr);
    EXPECT_FALSE(w.isBusy());

    ASSERT_FALSE(w.menus().processPressed());
    EXPECT_TRUE(w.controls().tbWrapButton().rowEnabled(4)) << "Check";
    EXPECT_TRUE(w.controls().tbWrapButton().rowEnabled(5)) << "Wrap";
}

TEST_F(LifecycleTest, TheBusyPromptNamesTheWindowAndOffersCloseOrCancel)
{
    auto& w = openLife(kestrixDocument::create());
    // The title has quotation marks of its own. They are put into the message as they are, inside
    // the pair the message adds.
    w.setTitle(QStringLiteral("Sample \"Beta\""));
    w.controls().busyIndicator().userTaskAdd();
    interaction().pressCaption(QStringLiteral("Cancel"));
    EXPECT_FALSE(w.Close());
    ASSERT_EQ(interaction().dialogs().size(), 1);
    const kx::MessageDialog& busy = interaction().dialogs().first();
    EXPECT_EQ(busy.message, QStringLiteral("Are you sure you want to close \"Sample \"Beta\"\" as it's currently busy?"));
    EXPECT_EQ(busy.explanation,
              QStringLiteral("Closing the document will automatically terminate the tasks that are in progress, they'll "
                             "need to be restarted from the beginning. You can't undo this action."));
    EXPECT_EQ(kxtest::ScriptedInteraction::visibleCaptions(busy), (QStringList{"Close", "Cancel"}));
    // The question must belong to the window being closed, so that it can't appear over another
    // document.
    EXPECT_EQ(interaction().dialogParents().first(), w.widget());
}

// The busy question follows the run while it is up: a run that submits its
// archive under it (or whose archive is settled meanwhile) is answered with
// the text that applies at the answer, not the one it was asked with.
TEST_F(LifecycleTest, TheBusyQuestionsTextFollowsTheRunWhileItIsUp)
{
    const QString plain = QStringLiteral(
        "Closing the document will automatically terminate the tasks that are in progress, they'll need to be "
        "restarted from the beginning. You can't undo this action.");
    const QString submitted = QStringLiteral(
        "Closing the document will automatically terminate the tasks that are in progress. Archives already "
        "submitted are not sent again: they will be checked again at the next start, and finished then. Other "
        "tasks will need to be restarted from the beginning. You can't undo this action.");
    // `askedWith` is the text for the receipt before the change and `answered` the one for the
    // receipt after it. The two rows are the same change in both directions.
    struct Case {
        const char* name;
        QString receiptBefore;
        QString receiptAfter;
        QString askedWith;
        QString answered;
    };
    const QList<Case> cases = {
        {"submitted under the question", QString(), QStringLiteral("2EFE2717-4F44-4D3A-B2F2-ABCDEF012345"), plain, submitted},
        {"settled under the question", QStringLiteral("2EFE2717-4F44-4D3A-B2F2-ABCDEF012345"), QString(), submitted, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        interaction().clear();
        auto& w = openLife(kestrixDocument::create());
        auto archive = std::make_shared<kxdProgressArchive>();
        archive->identifier = QStringLiteral("Sample.zip");
        archive->submissionReceipt = c.receiptBefore;
        archive->setCurrentJob(kxdProgressItem::checkStatus);
        archive->setCurrentTask(kxdProgressItem::waiting);
        w.progressPane().insertRow(w.progressPane().rowCount(), archive);
        // Put straight into the queue's list and into the pane, so the archive counts as waiting
        // work without any job being started.
        kxtest::queuedItems(jobs()).append(archive);
        w.controls().busyIndicator().userTaskAdd();
        // The receipt changes after the question has been asked and before "Cancel" answers it. In
        // the first row it goes from empty to set, so the text must go from `plain` to
        // `submitted`.
        interaction().whileAsked([&] { archive->submissionReceipt = c.receiptAfter; });
        interaction().pressCaption(QStringLiteral("Cancel"));
        EXPECT_FALSE(w.Close());
        ASSERT_EQ(interaction().dialogs().size(), 1);
        const kx::MessageDialog& busy = interaction().dialogs().first();
        // The dialog carries a function that gives its text afresh; without it the text could not
        // follow the archive.
        ASSERT_TRUE(busy.explanationNow);
        EXPECT_EQ(busy.explanation, c.answered);
        // Putting the old receipt back and calling the function again gives the text the question
        // began with, which shows that it reads the archive at each call and keeps no copy.
        archive->submissionReceipt = c.receiptBefore;
        EXPECT_EQ(busy.explanationNow(), c.askedWith) << "the text it was asked with";
        // The queue is the fixture's and outlasts this window. An archive left in it would still
        // count as work in the next row.
        kxtest::queuedItems(jobs()).removeAll(archive);
        w.controls().busyIndicator().reset();
    }
}

// A close that ends the work while archives wait for the notary says they
// will be checked again; what the next window on the document resumes is
// what this user's run recorded when the archive was sent, once, and the
// package itself is given no list of them.
TEST_F(LifecycleTest, SubmittedArchivesAreCheckedAgainByTheDocumentsNextWindowFromTheirRecords)
{
    // With animations off, Close() returns true when it goes through, which is what is expected
    // below.
    Tarnkit::animationDisabledForApplication(true);
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(m_sandbox.path(QStringLiteral("Kept.kx4"))));
    QString error;
    // The package has to exist on disk, or the check that it holds no list of waiting checks would
    // pass for want of a folder.
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    auto& w = openLife(document);
    auto waiting = std::make_shared<kxdProgressArchive>();
    waiting->identifier = QStringLiteral("Sample.zip");
    waiting->setFilePath(m_sandbox.path(QStringLiteral("Out/Sample.zip")));
    waiting->updateFileInfo();
    waiting->submissionReceipt = QStringLiteral("2EFE2717-4F44-4D3A-B2F2-ABCDEF012345");
    waiting->setCurrentJob(kxdProgressItem::checkStatus);
    waiting->setCurrentTask(kxdProgressItem::waiting);
    w.progressPane().insertRow(w.progressPane().rowCount(), waiting);
    kxtest::queuedItems(jobs()).append(waiting);
    w.controls().busyIndicator().userTaskAdd();
    // What the submission recorded when the service gave its receipt.
    workplace::WaitingCheck check;
    check.path = waiting->file.nativePath();
    check.receipt = waiting->submissionReceipt;
    check.document = document->file().nativePath();
    check.release = m_sandbox.path(QStringLiteral("Out"));
    // The record is written by the test because nothing is really sent. It links the archive's
    // path and receipt to the document's path, so those must be the same values the row and the
    // document carry.
    ASSERT_TRUE(workplace::storeWaitingCheck(check).has_value());

    interaction().pressCaption(QStringLiteral("Close"));
    EXPECT_TRUE(w.Close());
    ASSERT_EQ(interaction().dialogs().size(), 1);
    // It says what happens to each kind of task, and no longer that all of
    // them start again from the beginning.
    EXPECT_EQ(interaction().dialogs().first().explanation,
              QStringLiteral("Closing the document will automatically terminate the tasks that are in progress. "
                             "Archives already submitted are not sent again: they will be checked again at the next "
                             "start, and finished then. Other tasks will need to be restarted from the beginning. "
                             "You can't undo this action."));
    EXPECT_FALSE(jobs().items().contains(waiting)) << "the close ended the work";
    EXPECT_FALSE(QFileInfo::exists(m_sandbox.path(QStringLiteral("Kept.kx4/waitingChecks.json"))));
    settle();

    // The check starts at once; here no account answers for it, so it ends
    // in its error, in its row of the new window, and its record stays.
    auto& again = openLife(document);
    const QString log = again.progressPane().logAllData();
    EXPECT_TRUE(log.contains(QStringLiteral("Submitted before the last close: checking its status again."))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Checking for Analysis results using receipt: ") + waiting->submissionReceipt))
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Submitted before the last close")), 1);
    // The record may go only when a verdict has come, so a check that ends in an error is still
    // there for the next opening.
    EXPECT_EQ(workplace::readWaitingChecks().checks.size(), 1) << "no verdict came";
    EXPECT_EQ(again.pageStack().mcurrentPage(), std::int64_t(documentPageHost::Results)) << "it opens where its rows are";
}

// A quit that waits for a notarization (the busy question left up) which
// then fails leaves a trace the user sees: the document's next window names
// the failure in one caution row of its Results, and its log, once. A
// notarization that passed, or work the Close answer ended, names nothing.
TEST_F(LifecycleTest, AQuitThatWaitedForANotarizationThatFailedNamesItAtTheNextOpening)
{
    // `fails` is how the run ends under the question and `answerClose` has the user end it
    // instead. `named` is whether the next window must tell of it, which is so only for a failure
    // that the quit waited for.
    struct Row {
        const char* name;
        bool fails;
        bool answerClose;
        bool named;
    };
    const Row rows[] = {
        {"fails while the quit waits", true, false, true},
        {"passes while the quit waits", false, false, false},
        {"the quit's Close ends it", false, true, false},
        {"fails in a run held back from its release", true, false, true},
    };
    // Longer than the row is wide: it is read whole, wrapped.
    const QString reason = QStringLiteral("The archive is invalid: the signature of Sample.app is not valid. The "
                                          "signature of the nested code \"Contents/Frameworks/Sample Helper.framework\" "
                                          "does not match its resources, which were changed after it was signed.");
    Tarnkit::animationDisabledForApplication(true);
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ++number;
        interaction().clear();
        auto document = kestrixDocument::create();
        document->setFile(kx::FileItem(m_sandbox.path(QStringLiteral("Waited %1.kx4").arg(number))));
        QString error;
        ASSERT_TRUE(document->save(error)) << error.toStdString();
        auto& w = openLife(document);
        auto waiting = std::make_shared<kxdProgressArchive>();
        waiting->identifier = QStringLiteral("Sample.zip");
        waiting->setFilePath(m_sandbox.path(QStringLiteral("Out/Sample.zip")));
        waiting->submissionReceipt = QStringLiteral("2EFE2717-4F44-4D3A-B2F2-ABCDEF012345");
        waiting->setCurrentJob(kxdProgressItem::checkStatus);
        waiting->setCurrentTask(kxdProgressItem::waiting);
        // Rows are counted from 1, so this is the last one. It fails as the first does, but its
        // archive comes from an app that was to replace an earlier release.
        const bool held = number == 4;
        if (held) {
            auto source = std::make_shared<kxdProgressItem>();
            source->file = kx::FileItem(m_sandbox.path(QStringLiteral("tmp/Sample.app (kept by Kestrix)-A1b2C3/Sample.app")));
            source->releaseTarget = kx::FileItem(m_sandbox.path(QStringLiteral("Out/Sample.app")));
            source->releaseFolder = kx::FileItem(m_sandbox.path(QStringLiteral("Out")));
            // The source lies in a temporary folder while its release target lies in "Out". From
            // these paths the later message can say what was kept where.
            waiting->sourceFile = source;
        }
        w.progressPane().insertRow(w.progressPane().rowCount(), waiting);
        kxtest::queuedItems(jobs()).append(waiting);
        w.controls().busyIndicator().userTaskAdd();
        if (row.answerClose)
            interaction().pressCaption(QStringLiteral("Close"));
        else
            interaction().whileAsked([&] {
                if (row.fails)
                    waiting->setError(std::make_shared<kxErrorObject>(-1, QString(), reason, QString(), QString()),
                                      QStringLiteral("test"));
                else
                    waiting->setCurrentTask(kxdProgressItem::completed);
                // The archive has its result and has left the queue before the indicator is reset.
                // The reset is what lets the question go, so the close must find the outcome
                // already settled.
                kxtest::queuedItems(jobs()).removeAll(waiting);
                w.controls().busyIndicator().reset();
            });
        EXPECT_FALSE(w.Event_CancelClose(true)) << "the quit goes on";
        EXPECT_EQ(interaction().dialogs().size(), 1);
        settle();

        const QString heading = QStringLiteral("\"Sample.zip\" ended in its error while the last close waited for it.");
        // The reason alone for the ordinary failure. For the held run a sentence follows that
        // names the untouched release folder, the new app and the folder where it remains, which
        // is the parent of the source's path.
        const QString explanation =
            reason
            + (held ? QStringLiteral(" The release was not renewed: \"") + m_sandbox.path(QStringLiteral("Out"))
                          + QStringLiteral("\" keeps the last release as it was, and the new \"Sample.app\" and its "
                                           "archives stay in \"")
                          + m_sandbox.path(QStringLiteral("tmp/Sample.app (kept by Kestrix)-A1b2C3")) + QStringLiteral("\".")
                    : QString());
        auto& again = openLife(document);
        settle();
        const QString log = again.progressPane().logAllData();
        EXPECT_EQ(log.count(heading), row.named ? 1 : 0) << log.toStdString();
        EXPECT_EQ(log.count(explanation), row.named ? 1 : 0) << log.toStdString();
        EXPECT_EQ(again.progressPane().rowCount(), row.named ? 1 : 0) << "a caution row on the Results page";
        EXPECT_EQ(again.pageStack().mcurrentPage(),
                  std::int64_t(row.named ? documentPageHost::Results : documentPageHost::General))
            << "it opens on the page that names the failure";
        EXPECT_EQ(log.count(QStringLiteral("ended in its error")), row.named ? 1 : 0) << log.toStdString();
        if (row.named) {
            // The caution is the last row of the list. The cast gives null for another kind of
            // row, and the ASSERT stops before it is used.
            TWStackView& list = again.progressPane().list();
            auto* caution = dynamic_cast<progressMessage*>(list.item(list.count - 1));
            ASSERT_NE(caution, nullptr);
            EXPECT_EQ(caution->message()->text(), heading);
            EXPECT_EQ(caution->explaination()->text(), explanation) << "whole, in the row's wrapped explanation";
            // The height must be more than 28 + 2 * 14 = 56, which the long reason, wrapped, has
            // to push it past.
            EXPECT_GT(caution->height(), 28 + 2 * 14) << "the row grows to hold it";
        }

        // A third window on the same document finds nothing: showing the failure once has used up
        // what was kept of it.
        auto& third = openLife(document);
        EXPECT_EQ(third.progressPane().rowCount(), 0) << "named once";
        EXPECT_FALSE(third.progressPane().logAllData().contains(QStringLiteral("ended in its error")));
    }
}

// A document made by someone else (here another user, when the tests run as
// root) in a shared folder, whose package holds a list of waiting checks
// naming the user's own release archive, with a receipt and an account of
// the user's: opening it queues nothing and the archive keeps every entry.
TEST_F(LifecycleTest, AListOfWaitingChecksInADocumentIsNeverActedOn)
{
    // The archive lies in the user's own home, outside the document, so a change to it could come
    // only from acting on the planted list.
    const QString zip = m_sandbox.home() + QStringLiteral("/Releases/Sample-1.0.zip");
    QDir().mkpath(QFileInfo(zip).path());
    // Makes a real archive of four entries, each holding its own name. The paths are passed as
    // arguments and not put into the script's text, so they need no quoting.
    const auto made = kxtest::runProgram(QStringLiteral("python3"),
        {QStringLiteral("-c"), QStringLiteral("import sys, zipfile\n"
                                              "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                              "    for n in sys.argv[2:]: z.writestr(n, n)\n"),
         zip, QStringLiteral("Sample.app/Contents/Info.plist"), QStringLiteral("Sample.app/Contents/MacOS/Sample"),
         QStringLiteral("README.txt"), QStringLiteral("LICENSE.txt")});
    ASSERT_EQ(made.exitCode, 0) << made.errText().toStdString();
    QFile original(zip);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The bytes are kept for comparison at the end; a rewrite that dropped or reordered an entry
    // would show.
    const QByteArray before = original.readAll();
    original.close();

    const QString package = m_sandbox.path(QStringLiteral("Shared/Planted.kx4"));
    QDir().mkpath(QFileInfo(package).path());
    auto document = kestrixDocument::create();
    document->setFile(kx::FileItem(package));
    QString error;
    // Saving creates the package folder, so the list can only be put inside it afterwards.
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    QFile list(package + QStringLiteral("/waitingChecks.json"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(QJsonDocument(QJsonObject{{QStringLiteral("checks"),
                                          QJsonArray{QJsonObject{{QStringLiteral("path"), zip},
                                                                 {QStringLiteral("receipt"), QStringLiteral("2EFE2717-4F44-4D3A-B2F2-ABCDEF012345")},
                                                                 {QStringLiteral("account"), QStringLiteral("ACCOUNT-1")},
                                                                 {QStringLiteral("notarytool"), true},
                                                                 {QStringLiteral("channel"), 1}}}}})
                   .toJson());
    list.close();
    // Only root may give a file to another user. Run by anyone else, the test goes on with a
    // package of the user's own, and the list must be ignored just the same.
    if (::geteuid() == 0) {
        for (const QString& path : {package, list.fileName()})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }

    auto& w = openLife(document);
    settle();
    EXPECT_TRUE(jobs().items().isEmpty()) << "nothing queued";
    EXPECT_EQ(w.progressPane().rowCount(), 0);
    const QString log = w.progressPane().logAllData();
    // The list isn't passed over in silence: the log says so, and says it once.
    EXPECT_EQ(log.count(QStringLiteral("\"waitingChecks.json\" in the document is not read")), 1) << log.toStdString();
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before) << "the archive is as it was, every entry kept";
    EXPECT_TRUE(list.exists()) << "left as it is";
}

// A caution with a long explanation wraps it in its row, which grows to hold
// it, and stands once in the window's log.
TEST_F(LifecycleTest, ACautionsLongExplanationWrapsAndIsLoggedOnce)
{
    auto& w = openLife(kestrixDocument::create());
    const QString explanation = QStringLiteral("The application \"Broken.app\" (com.example.broken) opened the document "
                                               "\"Sample\" because it has the same name; that document was made for "
                                               "\"com.example.sample\". Its settings now apply to this application.");
    // A caution of one line, there only as the measure for the height of the long one.
    w.addProgressCaution(QStringLiteral("A short one"), QStringLiteral("One line."));
    w.addProgressCaution(QStringLiteral("The document \"Sample\" was found by the application's name"), explanation);
    settle();
    TWStackView& list = w.progressPane().list();
    auto* shortRow = dynamic_cast<progressMessage*>(list.item(list.count - 2));
    auto* row = dynamic_cast<progressMessage*>(list.item(list.count - 1));
    ASSERT_NE(shortRow, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_GT(row->height(), shortRow->height()) << "the explanation takes more than one line";
    EXPECT_EQ(w.progressPane().logAllData().count(explanation), 1) << w.progressPane().logAllData().toStdString();
}

TEST_F(LifecycleTest, TheSavePromptsNameTheDocumentKindTheTypeTableGives)
{
    // The kind of document named in the questions comes from this table, so it is started before
    // the window asks.
    FileTypes1::start();
    auto& w = openLife(kestrixDocument::create());
    w.setTitle(QStringLiteral("Sample"));
    doc->setNeedsSaving(1);
    interaction().pressCaption(QStringLiteral("Cancel"));
    EXPECT_FALSE(w.Close());
    // needsSaving is still 1 from before. The second close asks whether to keep the document and
    // not whether to save its changes: being transient goes before being changed.
    doc->isTransient = true;
    interaction().pressCaption(QStringLiteral("Cancel"));
    EXPECT_FALSE(w.Close());
    ASSERT_EQ(interaction().dialogs().size(), 2);
    EXPECT_EQ(interaction().dialogs()[0].message,
              QStringLiteral("Do you want to save changes made to the Kestrix Document \"Sample\"?"));
    EXPECT_EQ(interaction().dialogs()[1].message, QStringLiteral("Do you wish to keep the Kestrix Document \"Sample\"?"));
}

TEST_F(LifecycleTest, TheNativeWindowsQuestionsGetWhatTheyProposed)
{
    auto& w = openLife(kestrixDocument::create());
    const QVariant window = kx::ns::handleValue(w.handle());
    // Given back as it was proposed, the place of the sheet is left to the native window; the
    // presentation options below are treated alike.
    EXPECT_EQ(kx::ns::sendMessage(w.controllerHandle(), "window:willPositionSheet:usingRect:",
                                  {window, QVariant(qint64(0)), QRectF(10, 20, 300, 40)})
                  .toRectF(),
              QRectF(10, 20, 300, 40));
    EXPECT_EQ(kx::ns::sendMessage(w.controllerHandle(), "window:willUseFullScreenPresentationOptions:",
                                  {window, QVariant::fromValue<qulonglong>(1234)})
                  .toULongLong(),
              1234u);
    // The answer doesn't depend on the arguments: with none of them set, it is still this window.
    EXPECT_EQ(w.nativeDelegates().NSSharingService_windowForItems(0, 0, {}, 0), &w);
}

// ---- the screen ----

struct ScreenCase {
    const char* name;
    // The visible area is 1440 wide and runs from 25 down to 875, and the rows are worked out from
    // it. A left edge at 1300 is past 1440 - 200 = 1240 and is pulled back to 1240. A top at 0 is
    // moved to 25. A bottom at 500 + 600 = 1100 is below 875 but is left alone, because the title
    // bar can still be reached.
    QRect frame;      // top-left coordinates, as the framework gives frames
    QRect expected;   // a height of -1: the visible height less the chrome, as content
};

TEST_F(LifecycleTest, AWindowOnANewScreenIsKeptUsableThere)
{
    // 1440 × 900 with a menu bar of 25 and a Dock of 25.
    kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{{QStringLiteral("main"), QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 850)}});
    const ScreenCase cases[] = {
        {"fits: nothing moves", QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
        {"top above the visible top: moved down", QRect(100, 0, 800, 600), QRect(100, 25, 800, 600)},
        {"left of the visible left: moved right", QRect(-50, 100, 800, 600), QRect(0, 100, 800, 600)},
        {"left edge within 200 of the right edge: pulled back", QRect(1300, 100, 800, 600), QRect(1240, 100, 800, 600)},
        {"hanging below the visible area: left there", QRect(100, 500, 800, 600), QRect(100, 500, 800, 600)},
        {"wider than the visible area: narrowed", QRect(0, 100, 1600, 600), QRect(0, 100, 1440, 600)},
        {"taller than the visible area: shrunk and moved to the top", QRect(100, 10, 800, 1000), QRect(100, 25, 800, -1)},
    };
    auto& w = openLife(kestrixDocument::create());
    // The part of the frame that isn't content. A frame's height includes it and the window's own
    // height() doesn't, so it is taken off when the two are compared.
    const double chrome = Tarnkit::NSWIndow_chromeHeight(w.handle());
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row sets the whole frame again, so it doesn't start from where the row before
        // ended.
        w.setFrameRect(QRectF(c.frame));
        w.nativeDelegates().NSWindow_didChangeScreen(std::int64_t(w.handle()));
        const QRect frame = w.frameRect().toRect();
        EXPECT_EQ(frame.topLeft(), c.expected.topLeft());
        EXPECT_EQ(frame.width(), c.expected.width());
        // For the tall window the frame is 1000 high and only 850 are visible. The content must
        // then be 850 less the chrome, cut to a whole number.
        if (c.expected.height() < 0)
            EXPECT_EQ(w.height(), int(850 - chrome));
        else
            EXPECT_EQ(frame.height(), c.expected.height());
    }
}

// ---- the background ----

TEST_F(LifecycleTest, TheHoneycombFillsTheMainColumnOrWithoutSidebarTheWindow)
{
    auto& w = openLife(kestrixDocument::create());
    // The middle of the strip left of the main area. Both columns are fixed while the sidebar is
    // shown, so hiding it later doesn't move the places that are looked at.
    const int sidebarColumn = w.controls().mainArea().left() / 2;
    const int mainColumn = w.controls().mainArea().left() + w.controls().mainArea().width() / 2;
    // Whether anything was drawn on the blank picture down a column.
    const auto painted = [&](bool honeycomb, bool sidebar, int x) {
        // The texture switch and the sidebar are set at each call, so the calls don't depend on
        // each other's order.
        Tarnkit::setBackgroundTextureUseHoneyComb(honeycomb);
        w.controls().sidebar().setVisible(sidebar);
        // The picture has an alpha channel and starts transparent, so a pixel that isn't fully
        // transparent was drawn by the window.
        QImage picture(w.width(), w.height(), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        {
            // The inner block ends the drawing before the picture is read.
            kx::ui::Graphics g(&picture);
            w.Event_Paint(g, {});
        }
        // The whole column is searched because the pattern has gaps, and one pixel could fall into
        // one.
        for (int y = 0; y < picture.height(); ++y)
            if (qAlpha(picture.pixel(x, y)) != 0)
                return true;
        return false;
    };
    EXPECT_TRUE(painted(true, true, mainColumn));
    EXPECT_FALSE(painted(true, true, sidebarColumn));
    // The same column that stayed blank beside the sidebar is painted once the sidebar is hidden.
    EXPECT_TRUE(painted(true, false, sidebarColumn));
    EXPECT_FALSE(painted(false, false, mainColumn));
    EXPECT_FALSE(painted(false, true, sidebarColumn));

    // The last call above left the texture off, so it is turned on again for the screenshot.
    Tarnkit::setBackgroundTextureUseHoneyComb(true);
    w.controls().sidebar().setVisible(true);
    w.Refresh();
    settle();
    EXPECT_TRUE(hasContent(screenshot(w.widget(), QStringLiteral("documentWindow-editor-honeycomb"))));
}

} // namespace
