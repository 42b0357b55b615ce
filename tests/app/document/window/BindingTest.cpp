// The window's state bound to its document: the security switches a binding
// shows for each channel (one table, nothing written back), the mode's log
// lines, the start view, the channel change (each stack laid out once, the
// document's own announcement first), the one log window per document window,
// the notes written as RTF, and the native delegates' answers.
#include "tests/app/document/window/WindowFixture.h"
#include "tests/support/Program.h"

#include "app/controls/views/TWStackViewItem.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/document/window/scriptEditorToolbar.h"
#include "app/progress/jobs/kxdProgressItem.h"
#include "app/progress/rows/progressMessage.h"
#include "app/submission/start/splashScreen.h"

#include "platform/core/SystemLog.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/controls/TextArea.h"

#include <QDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>

namespace {

using kxtest::DocumentWindowTest;

// Fixture for these tests: the window and document helpers come from the base, and the teardown
// here undoes the two process-wide hooks the tests install, the log sink and the registry's
// functions.
class BindingTest : public DocumentWindowTest {
protected:
    void TearDown() override
    {
        // The mode test's sink captures a local list by reference, and that list is gone once the
        // test body returns. Clearing the sink first keeps a line logged during the base teardown
        // from being written to it.
        kx::SystemLog::setSink({});
        // The log window test likewise leaves functions in the registry that refer to its locals,
        // so they go before the base teardown runs.
        WindowRegistry::reset();
        DocumentWindowTest::TearDown();
    }
};

// A stack that counts the re-layouts it is asked for.
class CountingStack : public TWStackView {
public:
    // One entry per updateLayout call, the flags written as 0 or 1: reason "x" with immediately
    // false and animate true is stored as "x 0 1".
    QStringList requests;
    void updateLayout(const QString& reason, bool immediately, bool animate) override
    {
        requests << QStringLiteral("%1 %2 %3").arg(reason).arg(immediately).arg(animate);
        // The real layout still runs, so counting does not change how the stack treats its rows.
        TWStackView::updateLayout(reason, immediately, animate);
    }
};

// The raw values are set and the changed count zeroed before the window opens, so a write made
// while binding shows up as a changed mask or a nonzero needsSaving.
TEST_F(BindingTest, ABindingShowsTheChannelsMasksAndWritesNothing)
{
    // A switch is on when its mask shares a bit with the channel: appSandbox 2 is on for channel 2
    // (2 & 2) and off for channel 1 (2 & 1 = 0); hardenRuntime 24 is on for channel 8, 16 is not.
    // In these rows the entitlements switch can be operated only while the runtime is hardened and
    // the sandbox is off, so {2, 3, 18} shows it on but fixed.
    const struct {
        quint64 channel, appSandbox, hardenRuntime;
        bool sandbox, hardened, entitlements, entitlementsEnabled;
    } cases[] = {
        {2, 2, 0, true, false, true, false},   // the sandbox on: entitlements fixed on
        {1, 2, 0, false, false, true, false},  // the same document on the website
        {8, 0, 24, false, true, false, true},  // hardened, without entitlements
        {1, 0, 1, false, true, true, true},    // hardened, with entitlements
        {8, 0, 16, false, false, false, false},
        {2, 3, 18, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channel << " " << c.appSandbox << " " << c.hardenRuntime);
        auto document = kestrixDocument::create();
        document->setChannel(c.channel);
        document->codesigning()->setAppSandbox(c.appSandbox);
        document->codesigning()->setHardenRuntime(c.hardenRuntime);
        // The setters above may have counted as changes; from zero, whatever is read after opening
        // comes from the binding alone.
        document->setNeedsSaving(0);
        auto& w = open(document);
        EXPECT_EQ(w.controls().securityAppSandbox().value(), c.sandbox);
        EXPECT_EQ(w.controls().securityHardenRuntime().value(), c.hardened);
        EXPECT_EQ(w.controls().securityHardenRuntimeUsesEntitlements().value(), c.entitlements);
        EXPECT_EQ(w.controls().securityHardenRuntimeUsesEntitlements().enabled(), c.entitlementsEnabled);
        EXPECT_EQ(w.controls().identitySelector().selectedChannel(), c.channel);
        EXPECT_EQ(doc->needsSaving(), 0);
        EXPECT_EQ(doc->codesigning()->appSandbox(), c.appSandbox);
        EXPECT_EQ(doc->codesigning()->hardenRuntime(), c.hardenRuntime);
        EXPECT_EQ(w.mode(), scriptEditorV4RG2::documentEditor);
        EXPECT_FALSE(w.pageStack().updating());
        closeWindow();
    }
}

// Three values are set but two lines are expected. Comparing the whole list also catches an
// additional line, and each line ends in the window's handle, which tells windows apart in a
// shared log.
TEST_F(BindingTest, TheModeIsLoggedForItsThreeValuesOnly)
{
    QStringList lines;
    // Installed before the window is made, so a line logged during its construction would land in
    // the list too and fail the comparison.
    kx::SystemLog::setSink([&lines](const QString& line) { lines << line; });
    auto& w = make();
    w.setMode(2);
    w.setMode(5);
    w.setMode(0);
    EXPECT_EQ(w.mode(), 0);
    const QString handle = QString::number(w.handle());
    EXPECT_EQ(lines, (QStringList{QStringLiteral("scriptEditorV4RG2.mode.Set -> uploadsOnly ") + handle,
                                  QStringLiteral("scriptEditorV4RG2.mode.Set -> splashscreen ") + handle}));
}

TEST_F(BindingTest, TheStartViewFillsTheWindowHidesTheToolbarAndLeavesTheDocumentClean)
{
    auto& w = make();
    doc = kestrixDocument::create();
    w.setDocument(doc);
    doc->markAsDirty(0);
    w.splashScreenShow();
    w.Show();
    settle();
    EXPECT_EQ(doc->needsSaving(), 0);
    EXPECT_EQ(w.mode(), scriptEditorV4RG2::startView);
    ASSERT_NE(w.nwo, nullptr);
    // The band can be null, in which case there is no toolbar to check.
    if (QToolBar* band = w.controls().scriptEditorToolbar1().band()) {
        EXPECT_FALSE(band->isVisible());
    }
    // Resized after the view is already up, so a view that was merely given the right size once
    // would fail.
    w.setWidth(900);
    w.setHeight(700);
    settle();
    EXPECT_EQ(w.nwo->width(), 900) << "locked to every edge";
    screenshot(w.widget(), QStringLiteral("document-window-start-view"));
    // Giving the window a document ends the start view: nwo becomes null and the mode returns to
    // documentEditor.
    w.setDocument(kestrixDocument::create());
    EXPECT_EQ(w.nwo, nullptr);
    EXPECT_EQ(w.mode(), scriptEditorV4RG2::documentEditor);
}

TEST_F(BindingTest, AChannelChangeLaysOutEachStackOnceAfterTheDocumentsOwnAnnouncement)
{
    auto& w = open();
    // The window takes ownership of the stack; the returned pointer is good for as long as the
    // window keeps the control.
    auto* stack = w.addControl(std::make_unique<CountingStack>());
    stack->setFrame(0, 0, 300, 300);
    auto* first = new progressMessage(QStringLiteral("Installers"), QString(), nullptr);
    auto* second = new progressMessage(QStringLiteral("Another row"), QString(), nullptr);
    auto* closed = new progressMessage(QStringLiteral("Gone"), QString(), nullptr);
    stack->append(first, false);
    stack->append(second, false);
    stack->append(closed, false);
    // A reference to the window's own list, so the entries pushed here are the ones channelChanged
    // walks. They are guards, not plain pointers: the row removed below stays listed, and the
    // channel change has to get past its entry.
    auto& listed = w.pageStack().hideForAppStore();
    listed.push_back(first->guard());
    listed.push_back(w.controls().tbHelpButton().guard());   // not a row: skipped
    listed.push_back(closed->guard());
    listed.push_back(second->guard());
    stack->remove(closed, true);
    settle();
    // Filling the stack may have asked for layouts of its own; from here on the count belongs to
    // channelChanged.
    stack->requests.clear();
    run(20);   // what opening posted
    const auto posted = recordPosted({QStringLiteral("com.tarnwell.kestrix4.document.channelChanged"),
                                      QStringLiteral("com.tarnwell.kestrix4.scriptEditor.channelChanged")});

    doc->setNeedsSaving(0);
    doc->setChannel(2);
    w.channelChanged();
    EXPECT_FALSE(first->visible());
    EXPECT_FALSE(second->visible());
    EXPECT_TRUE(w.controls().tbHelpButton().visible());
    // Two listed rows change in the same stack, yet one request arrives, not immediate (0) and
    // animated (1).
    EXPECT_EQ(stack->requests, QStringList{QStringLiteral("scriptEditorV4RG2.channelChanged 0 1")});
    EXPECT_EQ(doc->needsSaving(), 1);
    // Notifications are posted, not delivered at once, so they are read after the event loop has
    // had time to run.
    run(20);
    EXPECT_EQ(posted->seen, (QStringList{QStringLiteral("com.tarnwell.kestrix4.document.channelChanged"),
                                         QStringLiteral("com.tarnwell.kestrix4.scriptEditor.channelChanged")}));

    // The same list works in both directions: channel 2 hid the rows, channel 8 brings them back.
    doc->setChannel(8);
    w.channelChanged();
    EXPECT_TRUE(first->visible());
    EXPECT_TRUE(second->visible());

    // Nothing listed: no re-layout, the rest as always.
    listed.clear();
    stack->requests.clear();
    doc->setNeedsSaving(0);
    w.channelChanged();
    EXPECT_TRUE(stack->requests.isEmpty());
    EXPECT_EQ(doc->needsSaving(), 1) << "marked changed on every call";
}

// A caution the list's last row already says (a run settled again with the
// same outcome) is not said twice; said after another row, it is.
TEST_F(BindingTest, ACautionTheLastRowSaysAlreadyIsNotAddedAgain)
{
    auto& w = open();
    documentProgressPane& pane = w.progressPane();
    // Opening may leave rows of its own, so the counts are taken relative to this one.
    const int before = pane.rowCount();
    pane.addCaution(QStringLiteral("The run did not pass every step."), QStringLiteral("Kept as it was."));
    pane.addCaution(QStringLiteral("The run did not pass every step."), QStringLiteral("Kept as it was."));
    EXPECT_EQ(pane.rowCount(), before + 1);
    pane.addCaution(QStringLiteral("The run did not pass every step."), QStringLiteral("Something else."));
    EXPECT_EQ(pane.rowCount(), before + 2);
    pane.addMessage(QStringLiteral("A note between"));
    // The note made it before + 3 and is now the last row, so this repeat is added as the fourth,
    // although the same caution stands one row further up.
    pane.addCaution(QStringLiteral("The run did not pass every step."), QStringLiteral("Something else."));
    EXPECT_EQ(pane.rowCount(), before + 4);
}

// A run's caution follows the run: a new outcome replaces it where it stood
// (one saying the same keeps it), and an outcome withdrawn takes it away;
// another run's caution stays.
TEST_F(BindingTest, ARunsCautionIsReplacedAndWithdrawnWithTheRun)
{
    auto& w = open();
    documentProgressPane& pane = w.progressPane();
    // Collects the explanations of the progressMessage rows in list order and skips other row
    // types, so the comparisons below check position as well as text.
    const auto explanations = [&] {
        QStringList texts;
        for (std::int64_t i = 0; i < pane.list().count; ++i)
            if (const auto* row = dynamic_cast<const progressMessage*>(pane.list().item(i)))
                texts << row->explaination()->text();
        return texts;
    };
    const QStringList before = explanations();
    // A caution belongs to the item object it was set for, not to its text: both runs use the same
    // message and still keep separate rows.
    const auto run = std::make_shared<kxdProgressItem>();
    const auto other = std::make_shared<kxdProgressItem>();
    const QString failed = QStringLiteral("The run did not pass every step.");
    pane.setRunCaution(*run, failed, QStringLiteral("Stays in A."));
    pane.setRunCaution(*other, failed, QStringLiteral("Stays in B."));
    // Same run, same text: the row stays ahead of B and is not added again after it.
    pane.setRunCaution(*run, failed, QStringLiteral("Stays in A."));
    EXPECT_EQ(explanations(), before + QStringList({"Stays in A.", "Stays in B."}));
    // A different text removes the run's row and adds the new one at the end, so A, B becomes B,
    // C.
    pane.setRunCaution(*run, failed, QStringLiteral("Stays in C."));
    EXPECT_EQ(explanations(), before + QStringList({"Stays in B.", "Stays in C."}));
    pane.withdrawRunCaution(*run);
    EXPECT_EQ(explanations(), before + QStringList{"Stays in B."});
    // Withdrawing for a run that has no caution left changes nothing.
    pane.withdrawRunCaution(*run);
    EXPECT_EQ(explanations(), before + QStringList{"Stays in B."});
}

TEST_F(BindingTest, EachDocumentWindowHasOneLogWindow)
{
    // Owns the log windows, because the registry functions hand out plain pointers.
    std::vector<std::shared_ptr<kx::ui::Window>> logs;
    std::map<kx::ui::Window*, kx::ui::Window*> logOf;
    WindowRegistry& windows = WindowRegistry::instance();
    // Null means that no log exists for this document window yet; makeFor then has to supply one
    // and enter it in the map, or the second showLog would make another.
    windows.log.findFor = [&](kx::ui::Window& document) { return logOf.count(&document) ? logOf[&document] : nullptr; };
    windows.log.makeFor = [&](kx::ui::Window& document, const QString& title) {
        logs.push_back(std::make_shared<kx::ui::Window>(kx::ui::Window::Type::Document));
        logs.back()->setTitle(title);
        logOf[&document] = logs.back().get();
        return logs.back().get();
    };
    auto& w = open();
    w.setTitle(QStringLiteral("Sample"));
    // The qualified name bypasses virtual dispatch and runs scriptEditorV4RG2's own showLog; the
    // recording window notes the command instead of opening a log.
    w.scriptEditorV4RG2::showLog();
    w.scriptEditorV4RG2::showLog();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs.front()->title(), QStringLiteral("\"Sample\" - Wrapping Log"));
    EXPECT_TRUE(logs.front()->visible());

    // Another document window is another key in the map, hence a second log. It is made by hand,
    // so it is closed by hand below.
    auto second = std::make_shared<kxtest::RecordingWindow>(jobs());
    second->setDocument(kestrixDocument::create());
    second->scriptEditorV4RG2::showLog();
    EXPECT_EQ(logs.size(), 2u);
    for (auto& log : logs)
        log->Close();
    second->Close();
}

TEST_F(BindingTest, NotesAreWrittenAsRTFEachTimeAndNeverWithoutAPackage)
{
    auto& unsaved = open();
    unsaved.controls().pageSelector().setListIndex(7);
    QTextCursor(unsaved.controls().notesField().styledText()->document()).insertText(QStringLiteral("Draft"));
    // The text went in through a cursor on the underlying document; the event is raised explicitly
    // so that the window hears of an edit.
    unsaved.controls().notesField().TextChange.raise(unsaved.controls().notesField());
    unsaved.documentNotesSave();
    EXPECT_EQ(unsaved.notes().status(), 2) << "no package: nothing written, still to write";
    closeWindow();

    auto document = kestrixDocument::create();
    const QString package = QDir::home().filePath(QStringLiteral("Notes.kx4"));
    QDir().mkpath(package);
    document->setFile(kx::FileItem(package));
    auto& w = open(document);
    w.controls().pageSelector().setListIndex(7);
    // The second pass starts from status 3 and must write again. A new QTextCursor stands at the
    // start of the document, so the second text goes in front of the first; each check looks only
    // for the text just inserted.
    for (const char* text : {"First thoughts. ", "Second thoughts. "}) {
        QTextCursor(w.controls().notesField().styledText()->document()).insertText(QString::fromLatin1(text));
        w.controls().notesField().TextChange.raise(w.controls().notesField());
        w.documentNotesSave();
        EXPECT_EQ(w.notes().status(), 3);
        // Read back by a separate program, so the file has to be RTF that others can read.
        const auto read = kxtest::runProgram("unrtf", {"--text", document->fileNotes().nativePath()});
        EXPECT_TRUE(read.outText().contains(QString::fromLatin1(text).trimmed())) << read.outText().toStdString();
    }
}

TEST_F(BindingTest, TheNativeDelegatesAreAnsweredAsProposed)
{
    auto& w = open();
    // Passed by reference, so the delegate could alter the proposed position; the same goes for
    // the options below. Both must come back as they went in.
    Foundation::NSRect rect{{10, 20}, {300, 40}};
    documentNativeDelegates& delegates = w.nativeDelegates();
    delegates.NSWindow_willPositionSheetUsingRect(w.handle(), 0, rect);
    EXPECT_EQ(rect.origin.x, 10);
    EXPECT_EQ(rect.size.width, 300);
    std::uint64_t options = 0x25;
    delegates.NSWindow_willUseFullScreenPresentationOptions(w.handle(), options);
    EXPECT_EQ(options, 0x25u);
    // Asking for a new tab must not open a window, so the window count is compared across the
    // call.
    const int windowsBefore = int(kx::ui::Window::windowsFrontToBack().size());
    delegates.NSWindow_newWindowForTab(w.handle());
    EXPECT_EQ(int(kx::ui::Window::windowsFrontToBack().size()), windowsBefore);
    EXPECT_EQ(delegates.NSSharingService_windowForItems(0, 0, QVariant(), 0), &w);
    // A share started from one of its rows asks the window's own delegate.
    EXPECT_NE(w.progressPane().sharingDelegate(), 0);
}

} // namespace
