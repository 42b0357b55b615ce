// The window's bus handler and what reaches a window without the bus, on two
// open windows: the edited mark following its own document's save state,
// busy work counted only on the window of its job (news from the job queue,
// not from the bus), a saved
// dictionary editor refreshing and saving only the window whose document
// holds the dictionary (a never-saved one through the panel), text files saved into the
// package becoming one bundle item, and the accessibility display change.
#include "tests/app/document/window/SavedDocumentFixture.h"

#include "app/controls/lists/TWScrollView.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/pages/base/controlsHolder.h"
#include "app/progress/jobs/workplace.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kxdBundleContents.h"
#include "shared/document/kxdBundleItem.h"
#include "shared/kit/NSDictionary.h"

namespace {

using kxtest::RecordingWindow;

// The names listen() subscribes both windows to. A bus post can test the handler only if its name
// is in this list. The three workplace names are here so that the bus steps in the busy-work test
// reach a listening window and still count nothing.
const QStringList kNames = {
    DocumentSettingsKeys::kSaveStateChanged,
    workplace::kItemIsBusy,
    workplace::kItemIsNoLongerBusy,
    workplace::kCancelledItem,
    QStringLiteral("NSDictionaryEditor.dictionary.saved"),
    QStringLiteral("com.tarnwell.textEditor.fileSaved"),
    QStringLiteral("NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification"),
};

// A settings page that counts how often it was filled.
class CountingPage : public controlsHolder {
public:
    int filled = 0;
    void displayData(const std::shared_ptr<kestrixDocument>& document) override
    {
        // Counts the call itself, before the base fills the page, so a refresh shows even if the
        // content comes out the same.
        ++filled;
        controlsHolder::displayData(document);
    }
};

// Adds a second window to the saved-document fixture, so that a test can check both that the right
// window reacts and that the other one does not.
class WindowNotificationsTest : public kxtest::SavedDocumentTest {
protected:
    void TearDown() override
    {
        // The pointer is still null when a test ends before openB(), so it is checked before the
        // window is asked anything.
        if (other && other->isOpen())
            other->Close();
        other.reset();
        // The flag is static and the accessibility test clears it; setting it again keeps that
        // change from reaching the next test.
        macOSThemeColors::needsUpdating = true;
        kxtest::SavedDocumentTest::TearDown();
    }
    void listen(RecordingWindow& w) { twNotificationCenter::listen(w.progressPane().listenerReference(), kNames); }
    // Window A (the fixture's editor) and window B, both listening.
    RecordingWindow& openA(std::shared_ptr<kestrixDocument> document)
    {
        RecordingWindow& a = open(std::move(document));
        listen(a);
        return a;
    }
    RecordingWindow& openB(std::shared_ptr<kestrixDocument> document)
    {
        // Built on the fixture's jobs(), which gives B the same queue as A; the busy-work test
        // asserts this. A second call would replace the first B.
        other = std::make_shared<RecordingWindow>(jobs());
        other->setDocument(std::move(document));
        other->Show();
        settle();
        // Subscribed after settle(), so the window is already shown and at rest when its first
        // notification can arrive.
        listen(*other);
        return *other;
    }
    CountingPage& countingPage(RecordingWindow& w)
    {
        auto* page = new CountingPage;
        w.controls().mainArea().append(page, false);
        return *page;
    }
    // Sends and then lets the program run for a moment, so that a check straight after post() sees
    // the state once the notification has been handled.
    void post(const QString& name, const kx::Variant& value = {}, const kx::Variant& sender = {})
    {
        twNotificationCenter::send(name, value, sender);
        run(40);
    }
    std::shared_ptr<RecordingWindow> other;
};

TEST_F(WindowNotificationsTest, TheEditedMarkFollowsTheOwnDocumentAsItIsWhenHandled)
{
    RecordingWindow& a = openA(savedDocument(sandboxPath(QStringLiteral("A.kx4"))));
    RecordingWindow& b = openB(savedDocument(sandboxPath(QStringLiteral("B.kx4"))));
    doc->markAsDirty(0);
    run(40);
    EXPECT_TRUE(a.contentsChanged());
    EXPECT_FALSE(b.contentsChanged()) << "another window's document";

    // An assertion, because the check for a cleared mark would say nothing about saving if the
    // save itself had failed.
    ASSERT_TRUE(a.saving().performSave(false));
    run(40);
    EXPECT_FALSE(a.contentsChanged()) << "the save clears the edited dot";

    // The bus's announcement alone moves no mark: the window follows its
    // document, which says 0.
    post(DocumentSettingsKeys::kSaveStateChanged, qint64(1), kx::Variant::fromObject(doc));
    EXPECT_FALSE(a.contentsChanged());

    // Nor does the mark need the bus: without one, the document tells its
    // window itself.
    const auto bus = twNotificationCenter::bus();
    twNotificationCenter::setBus(nullptr);
    // No run() follows while the bus is out, so the mark must change within the call to
    // markAsDirty() itself.
    doc->markAsDirty(0);
    EXPECT_TRUE(a.contentsChanged());
    EXPECT_FALSE(b.contentsChanged());
    // Clearing the state by hand, with no save, must take the mark away just as directly.
    doc->setNeedsSaving(0);
    EXPECT_FALSE(a.contentsChanged());
    // The bus is shared, so it has to be put back before the test ends. The checks above are
    // EXPECTs, which do not return early, so a failing one does not skip this line.
    twNotificationCenter::setBus(bus);
}

TEST_F(WindowNotificationsTest, BusyWorkCountsOnlyOnTheWindowOfItsJob)
{
    RecordingWindow& a = openA(kestrixDocument::create());
    RecordingWindow& b = openB(kestrixDocument::create());
    auto job = std::make_shared<kxdProgressItem>();
    job->identifier = QStringLiteral("Sample.app");
    // The row in A's progress list is what ties the job to a window here. B is given no row for
    // it, so its count is expected to stay 0 through all the steps.
    a.insertProgressRow(0, job);
    // Both windows share one queue, as the program's do.
    ASSERT_EQ(&a.jobs(), &b.jobs());
    workplace::JobQueue& queue = a.jobs();
    const kx::Variant value = kx::Variant::fromObject(job);
    struct Step {
        QString name;
        std::function<void()> act;
        // The count expected on A after the step. The steps build on each other: two adds give 1
        // and 2, the cancel takes it to 1, the removal to 0, and the bus posts leave it there.
        // Reordering the table changes these numbers.
        qint64 a;
    };
    const Step steps[] = {
        {"queued", [&] { queue.addItem(job); }, 1},
        {"queued again", [&] { queue.addItem(job); }, 2},
        {"cancelled", [&] { queue.killItem(job); }, 1},
        {"off the queue", [&] { queue.removeFromQueue(job); }, 0},
        // The bus's announcements alone count nowhere.
        {"announced on the bus", [&] { post(workplace::kItemIsBusy, value); }, 0},
        {"announced done on the bus", [&] {
             post(workplace::kItemIsNoLongerBusy, value);
             post(workplace::kCancelledItem, value);
         }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name.toStdString());
        step.act();
        // Runs after the direct queue calls too, so that anything counted late would still show in
        // the checks below.
        run(40);
        EXPECT_EQ(a.controls().busyIndicator().userTasks, step.a);
        EXPECT_EQ(b.controls().busyIndicator().userTasks, 0);
    }
}

TEST_F(WindowNotificationsTest, ASavedDictionaryRefreshesAndSavesOnlyTheWindowThatHoldsIt)
{
    RecordingWindow& a = openA(savedDocument(sandboxPath(QStringLiteral("A.kx4"))));
    RecordingWindow& b = openB(savedDocument(sandboxPath(QStringLiteral("B.kx4"))));
    std::shared_ptr<kestrixDocument> docA = doc;
    std::shared_ptr<kestrixDocument> docB = b.document();
    CountingPage& pageA = countingPage(a);
    CountingPage& pageB = countingPage(b);
    struct Case {
        const char* name;
        // The second case puts a new NSDictionary around the handle of A's entitlements, so A must
        // be found by the dictionary underneath and not by comparing wrapper objects. The third is
        // a dictionary that neither document holds.
        kx::Variant value;
        bool ownedByA;
    };
    // The editor may post the dictionary under any of its wrappers.
    const Case cases[] = {
        {"A's Info.plist", kx::Variant::fromObject(docA->infoPlist()), true},
        {"A's entitlements as a plain dictionary",
         kx::Variant::fromObject(std::make_shared<Foundation::NSDictionary>(docA->entitlements()->Handle())), true},
        {"a property-list file of its own", kx::Variant::fromObject(std::make_shared<Foundation::NSDictionary>()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from zero counts and two unsaved documents. A is saved in the first two
        // cases, so without marking it again the third could not tell "not saved" from "saved
        // earlier".
        pageA.filled = pageB.filled = 0;
        docA->markAsDirty(0);
        docB->markAsDirty(0);
        post(QStringLiteral("NSDictionaryEditor.dictionary.saved"), c.value);
        EXPECT_EQ(pageA.filled, c.ownedByA ? 1 : 0);
        EXPECT_EQ(pageB.filled, 0);
        // Compares two truths: with A's own dictionary the state must be back at 0, and with the
        // foreign one it must still differ from 0.
        EXPECT_EQ(docA->needsSaving() == 0, c.ownedByA) << "A saves only with its own dictionary";
        EXPECT_NE(docB->needsSaving(), 0) << "B is not told to save";
    }
    // Both documents already have a file, so none of the three cases had a reason to open a save
    // panel.
    EXPECT_TRUE(interaction().questions().isEmpty());
}

TEST_F(WindowNotificationsTest, ANeverSavedWindowAsksWhereOnlyWhenItsOwnDictionaryIsSaved)
{
    RecordingWindow& a = openA(savedDocument(sandboxPath(QStringLiteral("A.kx4"))));
    RecordingWindow& b = openB(kestrixDocument::create());
    post(QStringLiteral("NSDictionaryEditor.dictionary.saved"), kx::Variant::fromObject(doc->infoPlist()));
    EXPECT_TRUE(interaction().questions().isEmpty()) << "another document's dictionary asks B nothing";

    // The answer is scripted before the post, because the panel comes up while the notification is
    // being handled.
    interaction().cancelPanel();
    post(QStringLiteral("NSDictionaryEditor.dictionary.saved"), kx::Variant::fromObject(b.document()->infoPlist()));
    // Guards the first() calls below, which need a list that is not empty.
    ASSERT_EQ(interaction().questions().size(), 1);
    EXPECT_EQ(interaction().questions().first().kind, kxtest::ScriptedInteraction::Question::Kind::SavePanel);
    EXPECT_EQ(interaction().questions().first().parent, b.widget());
    // The panel was cancelled, so B must still be without a file.
    EXPECT_TRUE(b.document()->file().isNull());
    EXPECT_FALSE(a.document()->file().isNull());
}

TEST_F(WindowNotificationsTest, ATextFileSavedIntoThePackageBecomesOneBundleItem)
{
    // The package lies in a folder of its own, which gives the "elsewhere" case a neighbour just
    // outside it.
    const QString package = sandboxPath(QStringLiteral("Docs/A.kx4"));
    RecordingWindow& a = openA(savedDocument(package));
    RecordingWindow& b = openB(kestrixDocument::create());
    QDir().mkpath(package + QStringLiteral("/Sub"));
    struct Case {
        const char* name;
        QString file;
        // The total after the case, not the number added, so the order of the cases matters. The
        // test makes the Sub folder but none of the text files; the posted path alone decides.
        int items;
    };
    const Case cases[] = {
        {"a new file", package + QStringLiteral("/Credits.rtf"), 1},
        {"the same file again", package + QStringLiteral("/Credits.rtf"), 1},
        {"the same name in another letter case", package + QStringLiteral("/credits.RTF"), 1},
        {"a sub-folder of the package", package + QStringLiteral("/Sub/Notes.rtf"), 1},
        {"elsewhere", sandboxPath(QStringLiteral("Docs/Read Me.rtf")), 1},
        {"a second file", package + QStringLiteral("/Read Me.rtfd"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that the flag afterwards speaks for this case alone. The second case goes
        // from 1 item to 1 and must leave 0; the last goes from 1 to 2 and must set 1.
        doc->setNeedsSaving(0);
        const int before = int(doc->bundleContents()->count());
        post(QStringLiteral("com.tarnwell.textEditor.fileSaved"), kx::FileItem(c.file));
        ASSERT_EQ(int(doc->bundleContents()->count()), c.items);
        EXPECT_EQ(doc->needsSaving(), c.items > before ? 1 : 0);
        EXPECT_EQ(b.document()->bundleContents()->count(), 0u) << "a never-saved document takes none";
    }
    // The item made by the first case. It keeps the spelling "Credits.rtf" although "credits.RTF"
    // was posted later, and its path is relative to the package while its file is the full path.
    const auto first = doc->bundleContents()->item(0);
    EXPECT_EQ(first->path(), QStringLiteral("Credits.rtf"));
    EXPECT_EQ(first->destination(), 0);
    EXPECT_EQ(first->options(), 4u);
    EXPECT_EQ(first->file().nativePath(), package + QStringLiteral("/Credits.rtf"));
    (void)a;
}

TEST_F(WindowNotificationsTest, AnAccessibilityDisplayChangeRefreshesThePageList)
{
    RecordingWindow& a = openA(kestrixDocument::create());
    RecordingWindow& b = openB(kestrixDocument::create());
    int refreshedA = 0;
    int refreshedB = 0;
    a.controls().TWScrollView20201().updateSelectionBackgroundStyleEvent.attach([&refreshedA](TWScrollView&) { ++refreshedA; });
    b.controls().TWScrollView20201().updateSelectionBackgroundStyleEvent.attach([&refreshedB](TWScrollView&) { ++refreshedB; });
    // Cleared first, so that finding it true afterwards shows that the handler set it.
    macOSThemeColors::needsUpdating = false;
    // Called on A directly, without the bus, so B's list must stay untouched.
    a.notificationReceived(QStringLiteral("NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification"), {}, {});
    EXPECT_TRUE(macOSThemeColors::needsUpdating) << "the colours are read afresh";
    EXPECT_EQ(refreshedA, 1);
    EXPECT_EQ(refreshedB, 0);
    // On the bus every open document window takes it.
    refreshedA = 0;
    macOSThemeColors::needsUpdating = false;
    post(QStringLiteral("NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification"));
    // At least one, where the direct call had to give exactly one: this checks that the bus
    // reaches both windows, not how often each refreshes.
    EXPECT_GE(refreshedA, 1);
    EXPECT_GE(refreshedB, 1);
}

} // namespace
