// The window's state across launches: what it stores (read back by python3's
// json) and takes back, key by key; and the round trip through the
// restoration file with a saved and a never-saved window.
#include "tests/app/document/window/ProgramBundle.h"
#include "tests/app/document/window/WindowFixture.h"

#include "app/pages/bundlemods/cGroupBundleMods2.h"

#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackViewItem.h"
#include "app/core/kit/DocumentShellServices.h"
#include "app/core/kit/DocumentWindows.h"
#include "app/core/services/TWWindowRestoration.h"
#include "app/core/services/appKitWindowRestora.h"

#include "shared/kit/PathTexts.h"

#include "platform/core/JSONItem.h"
#include "platform/ui/controls/TabPanel.h"
#include "platform/ui/kernel/Application.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using kxtest::SampleApps;

using kxtest::DocumentWindowTest;

// The window with the title and source application calls recorded.
class RestoringWindow : public kxtest::RecordingWindow {
public:
    using kxtest::RecordingWindow::RecordingWindow;
    // In call order. The tests compare the whole list, so an extra, missing or swapped call fails
    // them.
    QStringList calls;
    void updateWindowTitle() override
    {
        calls << QStringLiteral("title");
        // Passed on, so the title really changes; setSourceApp below only records its arguments
        // and leaves the window's source application as it was.
        scriptEditorV4RG2::updateWindowTitle();
    }
    void setSourceApp(std::shared_ptr<TWSourceApplication> application, bool askLinked, bool saveFirst) override
    {
        // The flags print as 0 or 1: a path with both flags false gives "setSourceApp
        // /x/Sample.app 0 0", and a null application gives "none" for the path.
        calls << QStringLiteral("setSourceApp %1 %2 %3")
                     .arg(application ? application->file().nativePath() : QStringLiteral("none"))
                     .arg(askLinked)
                     .arg(saveFirst);
    }
};

// The restoration status, the stored data, the shell services, the registered window class and the
// program bundle are shared by the whole process. SetUp and TearDown therefore both put them in a
// known state, so that no test starts from what another left.
class RestorationTest : public kxtest::SampleAppWindowTest {
protected:
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        // A failure here ends SetUp and skips the test body, but TearDown still runs, so it must
        // cope with a half-made setup.
        ASSERT_TRUE(kxtest::useProgramBundle(m_sandbox.path(QStringLiteral("Program"))));
        TWWindowRestoration::status = TWWindowRestoration::statusValue::idle;
        TWWindowRestoration::storedWindowData.reset();
        // Only counts and makes no window. A test that needs the window puts its own function
        // here. The lambda holds `this`, so TearDown has to take it out before the fixture goes.
        DocumentShellServices::instance().newDocument = [this] { ++newDocuments; };
    }
    void TearDown() override
    {
        // Closed while the services and the program bundle are still in place; windows that a test
        // closed itself are passed over.
        for (const auto& window : others)
            if (window->isOpen())
                quietClose(*window);
        others.clear();
        // An empty factory replaces the test's own, which captured local vectors by reference that
        // no longer exist once the test body has returned.
        appKitWindowRestora::registerWindowClass(QStringLiteral("scriptEditorv4rewrite2"), {});
        DocumentShellServices::reset();
        TWWindowRestoration::status = TWWindowRestoration::statusValue::idle;
        TWWindowRestoration::storedWindowData.reset();
        kxtest::stopUsingProgramBundle();
        DocumentWindowTest::TearDown();
    }
    // Valid only after makeOn, which puts a RestoringWindow into `editor`; after editor.reset()
    // there is nothing to refer to.
    RestoringWindow& restoring() { return static_cast<RestoringWindow&>(*editor); }
    // A new window as the shell makes it: the document set, not shown yet.
    RestoringWindow& makeOn(std::shared_ptr<kestrixDocument> document, const QString& title)
    {
        // Lets go of the window made before. A reference from an earlier makeOn may not be used
        // after this unless something else, such as `others`, still holds that window.
        editor = std::make_shared<RestoringWindow>(jobs());
        doc = std::move(document);
        // With a null document the window is left without one and `doc` is null too; this is how
        // the cases of a window with no document are set up.
        if (doc)
            editor->setDocument(doc);
        editor->setTitle(title);
        return restoring();
    }
    void quietClose(scriptEditorV4RG2& window)
    {
        // Both marks come off before Close, so the window closes on a document that counts as
        // unchanged and not transient. Changes are dropped here, not saved.
        if (const auto document = window.document()) {
            document->setNeedsSaving(0);
            document->isTransient = false;
        }
        window.Close();
        run(1000);
    }
    // "key=value|…" of a JSON object, in its order, by python3's json.
    QString readByPython(const QString& path, const QString& expression = QStringLiteral("d"))
    {
        QProcess python;
        // The expression sees the file as `d` and must yield a dictionary. The outer keys keep the
        // file's order, while sort_keys sorts those of nested objects: {"b": 1, "a": {"z": 1, "y":
        // 2}} prints as b=1|a={"y": 2, "z": 1}. Expected texts have to follow both rules.
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import json,sys\nd=json.load(open(sys.argv[1]))\nd=%1\n"
                                     "print('|'.join(k+'='+json.dumps(v,sort_keys=True) for k,v in d.items()))")
                          .arg(expression),
                      path});
        python.waitForFinished();
        // Only standard output is read: if python fails, the result is an empty text and the
        // caller's comparison reports it.
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    }
    // The first settings row with an identifier (the one a collapse record names).
    static TWStackViewItem* firstNamedRow(RestoringWindow& window)
    {
        for (std::int64_t i = 0; i < window.controls().mainArea().count; ++i)
            if (!window.controls().mainArea().item(i)->identifier.isEmpty())
                return window.controls().mainArea().item(i);
        // ADD_FAILURE marks the test failed without leaving the function, which has to return a
        // row; the static one keeps callers from dereferencing null.
        ADD_FAILURE() << "no row with an identifier";
        static TWStackViewItem none;
        return &none;
    }
    static QString samplePath() { return SampleApps::folder()->filePath(QStringLiteral("Sample.app")); }

    int newDocuments = 0;
    // Keeps windows alive past the next makeOn; TearDown closes those still open.
    std::vector<std::shared_ptr<scriptEditorV4RG2>> others;
};


TEST_F(RestorationTest, TheStoredStateHoldsItsKeysInOrderAndComesBackInAnotherWindow)
{
    // A changed document with a file is written first.
    auto document = kestrixDocument::create();
    const QString package = QDir::home().filePath(QStringLiteral("Stored.kx4"));
    // Only names the place. Nothing is written until the first storeData, whose autosave needs a
    // document that is changed and has a file.
    document->setFile(kx::FileItem(package));
    auto& w = makeOn(document, QStringLiteral("Stored"));
    w.buildPage(std::int64_t(scriptEditorV4RG2::Packing));
    w.pageStack().setLastSelectedContentsPane(2);
    // Read after buildPage, since the identifier has to be that of a row on the Packing page.
    const QString row = firstNamedRow(w)->identifier;
    w.controls().mainArea().setCollapsed(kx::JSONItem::parse(QStringLiteral(R"({"%1": true})").arg(row)));
    document->isTransient = true;
    document->markAsDirty(0);
    ASSERT_EQ(document->needsSaving(), 1);

    // The call matters as much as its result: it writes the document, which clears both the
    // transient mark and needsSaving.
    EXPECT_FALSE(w.storeData().hasKey(QStringLiteral("isTransient")))
        << "the autosave first: a saved document is no longer transient";
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_TRUE(w.progressPane().logAllData().contains(QStringLiteral("Autosave: ") + package));
    // Set again by hand. With needsSaving at 0 the next storeData has nothing to autosave, so this
    // time the mark reaches the state.
    document->isTransient = true;
    const kx::JSONItem state = w.storeData();
    const QString file = QDir::home().filePath(QStringLiteral("state.json"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(state.toString().toUtf8());
    out.close();
    // These are outer keys, so this also checks the order in which storeData wrote them; 4 is the
    // Packing page.
    EXPECT_EQ(readByPython(file), QStringLiteral(R"(collapsed={"%1": true}|mCurrentPage=4|isTransient=true|lastSelectedContentsPane=2)")
                                      .arg(row));
    document->isTransient = false;
    EXPECT_FALSE(w.storeData().hasKey(QStringLiteral("isTransient"))) << "only while transient";
    EXPECT_EQ(w.classIdentifier(), QStringLiteral("scriptEditorv4rewrite2"));
    EXPECT_FALSE(w.doNotRestore());

    // Another window on another document takes it all back.
    auto& other = makeOn(kestrixDocument::create(), QStringLiteral("Other"));
    bool declined = false;
    other.restoreData(state, declined);
    EXPECT_FALSE(declined);
    // makeOn has moved `doc` on to the second document; the first one's mark was taken off above,
    // so this true comes from the state.
    EXPECT_TRUE(doc->isTransient);
    EXPECT_EQ(other.pageStack().mcurrentPage(), scriptEditorV4RG2::Packing);
    EXPECT_EQ(other.pageStack().lastSelectedContentsPane(), 2);
    // The same first row in both windows, or the collapsed check below would speak of another row.
    ASSERT_EQ(firstNamedRow(other)->identifier, row);
    EXPECT_TRUE(firstNamedRow(other)->collapsed());
    EXPECT_EQ(other.calls, QStringList{QStringLiteral("title")});
}

// The defaults describe a window on a document to which nothing comes back: page 0, not transient,
// no box, still open. A case names only what differs.
struct RestoreCase {
    const char* name;
    const char* state;   // JSON; nullptr: none. "%1" is the sample application's path.
    bool document = true;
    QStringList calls = {};             // title and source application calls, in order
    QString logLine = {};               // a log line it must add ("%1": the short path)
    std::int64_t page = 0;
    bool transient = false;
    QString errorBox = {};
    bool replaced = false;              // closed, and a new document asked for
};

// A replaced window expects no title call. Where a source application is set, that call comes
// before the title.
const RestoreCase kRestoreCases[] = {
    {.name = "no state: the log line, the title", .state = nullptr, .calls = {"title"},
     .logLine = "scriptEditorV4RG2.restoreData no data"},
    {.name = "no state and no document: replaced", .state = nullptr, .document = false,
     .logLine = "scriptEditorV4RG2.restoreData no data", .replaced = true},
    {.name = "none of the keys: the title only", .state = R"({"other": 1})", .calls = {"title"}},
    {.name = "none of the keys and no document: replaced", .state = "{}", .document = false, .replaced = true},
    {.name = "a usable source application", .state = R"({"sourceApp": "%1"})",
     .calls = {"setSourceApp %1 0 0", "title"}, .logLine = "restoreData set the source app -> \"%1\"."},
    {.name = "a source application gone: the rest still comes back",
     .state = R"({"sourceApp": "/nowhere/Gone.app", "mCurrentPage": 5})", .calls = {"title"},
     .logLine = "Unable to restore the source app: \"/nowhere/Gone.app\".", .page = 5},
    {.name = "a source application that is no path", .state = R"({"sourceApp": 7})", .calls = {"title"},
     .logLine = "Unable to restore the source app: \"7\"."},
    {.name = "isTransient of any value marks the document", .state = R"({"isTransient": false})", .calls = {"title"},
     .transient = true},
    {.name = "isTransient without a document: the error box, then replaced", .state = R"({"isTransient": true})",
     .document = false, .errorBox = "Unable to restore the document \"Restored\".", .replaced = true},
};

TEST_F(RestorationTest, EachStoredKeyComesBackAndAWindowWithoutADocumentMakesWay)
{
    const QString sample = samplePath();
    for (const RestoreCase& c : kRestoreCases) {
        SCOPED_TRACE(c.name);
        // The boxes are compared as a whole list below, so those of the case before must go.
        interaction().clear();
        newDocuments = 0;
        auto& w = makeOn(c.document ? kestrixDocument::create() : nullptr, QStringLiteral("Restored"));
        w.calls.clear();
        const QString text = c.state ? QString::fromUtf8(c.state) : QString();
        // arg() is used only where there is a %1, as Qt warns about a missing place marker
        // otherwise. A null item means no state at all, which differs from the empty object "{}".
        const kx::JSONItem state =
            c.state ? kx::JSONItem::parse(text.contains(QLatin1String("%1")) ? text.arg(sample) : text) : kx::JSONItem(nullptr);
        bool declined = false;
        w.restoreData(state, declined);

        EXPECT_FALSE(declined);
        QStringList calls;
        for (const QString& call : c.calls)
            calls << (call.contains(QLatin1String("%1")) ? QString(call).arg(sample) : call);
        EXPECT_EQ(w.calls, calls);
        // An empty logLine means the log is not checked, not that it must stay empty.
        if (!c.logLine.isEmpty()) {
            const QString line = c.logLine.contains(QLatin1String("%1")) ? QString(c.logLine).arg(Tarnkit::shortpath(sample)) : c.logLine;
            EXPECT_TRUE(w.progressPane().logAllData().contains(line)) << w.progressPane().logAllData().toStdString();
        }
        EXPECT_EQ(w.pageStack().mcurrentPage(), c.page);
        if (doc) {
            EXPECT_EQ(doc->isTransient, c.transient);
        }
        QStringList boxes;
        for (const kx::MessageDialog& dialog : interaction().dialogs())
            boxes << dialog.message;
        EXPECT_EQ(boxes, c.errorBox.isEmpty() ? QStringList() : QStringList{c.errorBox});
        // `editor` still holds the window, so a closed one can be examined here.
        EXPECT_EQ(w.isClosed(), c.replaced);
        EXPECT_EQ(newDocuments, c.replaced ? 1 : 0);
        editor.reset();
    }
}

TEST_F(RestorationTest, TheBundleContentsPageComesBackOnItsStoredTab)
{
    auto& w = makeOn(kestrixDocument::create(), QStringLiteral("Tabs"));
    bool declined = false;
    // The page is named before the pane, yet page 3 must come up with its tab panel already at 2.
    w.restoreData(kx::JSONItem::parse(QStringLiteral(R"({"mCurrentPage": 3, "lastSelectedContentsPane": 2})")), declined);
    EXPECT_EQ(w.pageStack().mcurrentPage(), scriptEditorV4RG2::BundleContents);
    auto* contents = dynamic_cast<cGroupBundleMods2*>(w.pageStack().staticPanel());
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->thePanel()->value(), 2);
    // Opening keeps the page the state built.
    w.Show();
    settle();
    EXPECT_EQ(w.pageStack().mcurrentPage(), scriptEditorV4RG2::BundleContents);
    // The panel is fetched anew: `contents` would dangle if Show had rebuilt the page.
    EXPECT_EQ(dynamic_cast<cGroupBundleMods2*>(w.pageStack().staticPanel())->thePanel()->value(), 2);
}

TEST_F(RestorationTest, ASavedWindowReturnsWithItsStateAndANeverSavedOneAsOneNewUntitledWindow)
{
    // Two windows: one on a saved (and still transient) document on the
    // Packing page, one on a document never saved.
    const QString package = QDir::home().filePath(QStringLiteral("Saved.kx4"));
    // An empty folder stands at the package's path. The document itself is not saved, which would
    // end its transient state.
    QDir().mkpath(package);
    auto saved = kestrixDocument::create();
    saved->setFile(kx::FileItem(package));
    saved->isTransient = true;
    auto& first = makeOn(saved, QStringLiteral("Saved"));
    // Gives this window's entry its fileURL; the second window represents no file, so its entry
    // has none.
    first.setRepresentedFile(package);
    first.buildPage(std::int64_t(scriptEditorV4RG2::Packing));
    first.Show();
    others.push_back(editor);
    auto& second = makeOn(kestrixDocument::create(), QStringLiteral("Untitled 1"));
    second.Show();
    others.push_back(editor);
    editor.reset();
    settle();

    TWWindowRestoration::AutoSave();
    QString error;
    const QString stateFile = TWWindowRestoration::windowDataFile(error).nativePath();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Reduces each entry to three fields and leaves out those not checked here, such as title and
    // dimensions. Nested keys come out sorted, so the expected contents are alphabetical, not in
    // stored order.
    const QString stored = readByPython(stateFile, QStringLiteral("{k:{'file':'fileURL' in e,'class':e['classIdentifier'],"
                                                                  "'contents':e['contents']} for k,e in d.items()}"));
    EXPECT_TRUE(stored.contains(QStringLiteral(R"("class": "scriptEditorv4rewrite2", "contents": {"collapsed": {}, "isTransient": true, "lastSelectedContentsPane": 0, "mCurrentPage": 4}, "file": true})")))
        << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral(R"("class": "scriptEditorv4rewrite2", "contents": {"collapsed": {}, "lastSelectedContentsPane": 0, "mCurrentPage": 0}, "file": false})")))
        << stored.toStdString();
    // This also clears isTransient on `saved`, and the reopened window gets a new document, so the
    // mark found at the end can only come from the state file.
    for (const auto& window : others)
        quietClose(*window);
    others.clear();

    // The next launch: the shell opens the file (as its document opening
    // does), the class identifier makes a window, and New Document a new one.
    std::vector<std::shared_ptr<RestoringWindow>> reopened, byClass, untitled;
    app.OpenDocument.attach([&](kx::ui::Application&, const kx::FileItem& file) {
        auto document = kestrixDocument::create();
        document->setFile(file);
        auto window = std::make_shared<RestoringWindow>(jobs());
        window->setDocument(document);
        window->setTitle(file.displayName());
        // Restored before it is shown, so the window first appears with its stored page.
        EXPECT_TRUE(TWWindowRestoration::restoreWindowData(*window, file));
        Tarnkit::showWhenReady(*window);
        reopened.push_back(window);
    });
    // For entries without a file. The window gets no document, so restoring it ends in its closing
    // and a call of newDocument.
    appKitWindowRestora::registerWindowClass(QStringLiteral("scriptEditorv4rewrite2"), [&] {
        auto window = std::make_shared<RestoringWindow>(jobs());
        byClass.push_back(window);
        return window;
    });
    DocumentShellServices::instance().newDocument = [&] {
        auto window = std::make_shared<RestoringWindow>(jobs());
        window->setDocument(kestrixDocument::create());
        window->setTitle(QStringLiteral("Untitled 2"));
        Tarnkit::showWhenReady(*window);
        untitled.push_back(window);
    };
    {
        appKitWindowRestora restoration;
    }
    run(100);

    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_TRUE(reopened[0]->isOpen());
    EXPECT_TRUE(reopened[0]->document()->isTransient);
    EXPECT_EQ(reopened[0]->pageStack().mcurrentPage(), scriptEditorV4RG2::Packing);
    ASSERT_EQ(byClass.size(), 1u);
    EXPECT_TRUE(byClass[0]->isClosed());
    EXPECT_FALSE(byClass[0]->visible()) << "never shown";
    ASSERT_EQ(untitled.size(), 1u);
    EXPECT_TRUE(untitled[0]->isOpen());
    int shown = 0;
    // The reopened window and the untitled one make 2; the window made by class is closed and not
    // counted.
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
        shown += dynamic_cast<RestoringWindow*>(window) && window->visible() ? 1 : 0;
    EXPECT_EQ(shown, 2);
    // The launch's own new document is not made on top.
    EXPECT_EQ(TWWindowRestoration::status, TWWindowRestoration::statusValue::windowsRestored);

    // Handed over for TearDown to close; the one in `byClass` has closed itself.
    for (const auto& window : reopened)
        others.push_back(window);
    for (const auto& window : untitled)
        others.push_back(window);
}

// Each second start (and each kx4: delivery) adds a start window, which the
// quit stores: a launch brings back one of them, however many were stored,
// and the next launch one again.
TEST_F(RestorationTest, ALaunchBringsBackOneStartWindowHoweverManyWereStored)
{
    kx::JSONItem state = kx::JSONItem::newObject();
    for (int i = 0; i < 3; ++i) {
        kx::JSONItem entry = kx::JSONItem::newObject();
        entry.setValue(QStringLiteral("dimensions"), QStringLiteral("20 40 700 500"));
        // Gives "Untitled", "Untitled 2" and "Untitled 3". No entry has a fileURL, so all three go
        // through the window class.
        entry.setValue(QStringLiteral("title"), i ? QStringLiteral("Untitled %1").arg(i + 1) : QStringLiteral("Untitled"));
        entry.setValue(QStringLiteral("classIdentifier"), QStringLiteral("scriptEditorv4rewrite2"));
        entry.setValue(QStringLiteral("contents"), kx::Variant(kx::JSONItem::parse(QStringLiteral(R"({"mCurrentPage": 0})"))));
        state.setValue(QString::number(i), kx::Variant(entry));
    }
    TWWindowRestoration::writeState(state);
    std::vector<std::shared_ptr<RestoringWindow>> byClass;
    appKitWindowRestora::registerWindowClass(QStringLiteral("scriptEditorv4rewrite2"), [&] {
        auto window = std::make_shared<RestoringWindow>(jobs());
        byClass.push_back(window);
        return window;
    });
    // Both rounds read the same three entries, so the first launch must leave the state file as it
    // was.
    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE(launch);
        newDocuments = 0;
        byClass.clear();
        {
            appKitWindowRestora restoration;
        }
        run(100);
        EXPECT_EQ(byClass.size(), 3u) << "every entry was read";
        EXPECT_EQ(newDocuments, 1);
        EXPECT_EQ(TWWindowRestoration::status, TWWindowRestoration::statusValue::windowsRestored);
        // A new process would start at idle; the status is static and would otherwise carry
        // windowsRestored into the second round.
        TWWindowRestoration::status = TWWindowRestoration::statusValue::idle;
    }
}

} // namespace
