// The window's menu commands, chosen through the program's menu bar: what
// each answers, the editors on the document's own dictionaries, logs,
// Finder, options sheet, the support request by mail program (the mail URL
// read back by python3), the inventory dump read by the sqlite3 tool, Clear
// Results while busy and the notarization history.
#include "tests/app/document/window/WindowFixture.h"
#include "platform/system/StateRoot.h"

#include "tests/shared/kit/WorkspaceRecord.h"
#include "tests/support/Plistlib.h"

#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/MainMenuBar.h"
#include "app/core/services/ShellSettings.h"
#include "shared/bundle/gui/halvaneLight.h"
#include "app/pages/advanced/advancedOptions.h"
#include "app/progress/rows/progressMessage.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/tools/editors/NSDictionaryEditorWindow.h"
#include "app/tools/plisteditor/embedableDictionaryEditor.h"
#include "app/controls/wrappers/TWPopupMenu.h"

#include "shared/bridge/Bundle.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/foundation/String.h"
#include "platform/system/StandardFolders.h"
#include "platform/ui/menus/MenuBar.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using kxtest::SampleApps;

using kxtest::DocumentWindowTest;

// Fixture that drives a window through its menu bar. choose finds an item by name and hands it to
// the window, while the effects outside the window are caught by the workspace record, the
// scripted interaction and the functions a test puts into WindowRegistry. Those functions, the
// accounts, the menu bar and the main bundle path are shared by the whole process, so TearDown has
// to put each of them back.
class CommandsTest : public kxtest::SampleAppWindowTest {
protected:
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        MainMenuBar::resetForTesting();
        // The record is built on the sandbox, so it comes after the base set-up.
        record.emplace(m_sandbox);
        stageProgram();
    }
    // The program as built, so its Info.plist (identifier, support address)
    // is the main bundle's.
    void stageProgram()
    {
        const QString bundle = QDir(m_sandbox.scratch()).filePath(QStringLiteral("Kestrix.app"));
        QDir().mkpath(bundle + "/Contents/MacOS");
        // A failed assertion leaves just this helper, but googletest skips the test body after a
        // fatal failure in SetUp, so no test runs without the Info.plist.
        ASSERT_TRUE(QFile::copy(kxtest::buildDir() + "/app/shell/program/Kestrix.Info.plist", bundle + "/Contents/Info.plist"));
        // Only the path is set. No executable is put there; the Info.plist found by way of that
        // path is what matters.
        Foundation::Bundle::setMainExecutablePath(bundle + "/Contents/MacOS/Kestrix");
        QDir().mkpath(kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::ApplicationSupport));
    }
    void TearDown() override
    {
        // A test may have closed some of these itself, hence the check; the rest are closed while
        // kept still owns them.
        for (const auto& window : kept)
            if (window->isOpen())
                window->Close();
        kept.clear();
        // A test that stopped between userTaskAdd and userTaskRemove would leave the window busy,
        // so the count is brought to zero before the base teardown. The editor is null after a
        // test that reset it.
        while (editor && editor->controls().busyIndicator().userTasks > 0)
            editor->controls().busyIndicator().userTaskRemove();
        // The functions installed by a test capture its locals by reference and must not outlive
        // it for long.
        WindowRegistry::reset();
        ASAccount::resetForTesting();
        Foundation::Bundle::setMainExecutablePath({});
        DocumentWindowTest::TearDown();
        MainMenuBar::resetForTesting();
    }
    // Chooses the item of that name from the window's bar: the window's
    // handler answers (the application's would be offered on false).
    bool choose(const char* name)
    {
        // The item itself is checked because an unknown name also gives false, which would
        // otherwise pass for a command the window declines. EXPECT is used since ASSERT cannot
        // return from a function with a result.
        kx::ui::MenuItem* item = editor->menuBar()->findByName(QString::fromLatin1(name));
        EXPECT_TRUE(item) << name;
        return item && editor->menuAction(*item);
    }
    // A window standing in for one the registry makes, kept until the end.
    kx::ui::Window* keep()
    {
        // kept holds the ownership while callers get a plain pointer. When the vector grows it
        // moves the shared pointers and not the windows, so pointers given out earlier stay valid.
        kept.push_back(std::make_shared<kx::ui::Window>());
        return kept.back().get();
    }
    // The property-list editor the program registers, in place of none.
    static void useTheRealPropertyListEditor()
    {
        // Opens real editor windows on the dictionary passed in and hands on editTaken, so that
        // the tests using it cover the way from the editor back to the document.
        WindowRegistry::instance().propertyListEditor.edit = [](std::shared_ptr<Foundation::NSDictionary> dictionary,
                                                                std::function<void()> editTaken) {
            return static_cast<kx::ui::Window*>(NSDictionaryEditorWindow::edit(std::move(dictionary), std::move(editTaken)));
        };
    }
    // The property-list editor's window that is open (the backmost of
    // several); none when none is.
    static NSDictionaryEditorWindow* openPropertyListEditor()
    {
        NSDictionaryEditorWindow* plist = nullptr;
        // There is no break: a later match replaces an earlier one, and with the list running
        // front to back the last match is the backmost.
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
            if (auto* found = dynamic_cast<NSDictionaryEditorWindow*>(window))
                plist = found;
        return plist;
    }
    // "Saved" here means that the document has a package folder on disk as its file. Nothing is
    // written into it; a test that needs the settings file calls save itself.
    std::shared_ptr<kestrixDocument> saved()
    {
        auto document = kestrixDocument::create();
        const QString package = QDir::home().filePath(QStringLiteral("Commands.kxproj"));
        QDir().mkpath(package);
        document->setFile(kx::FileItem(package));
        return document;
    }
    // One string per recorded action of the kind, in the order they happened, with the arguments
    // joined: the arguments a and b give "a|b".
    QStringList actions(const QString& kind) const
    {
        QStringList found;
        for (const kxtest::WorkspaceAction& action : record->actions())
            if (action.action == kind)
                found << action.arguments.join(QLatin1Char('|'));
        return found;
    }
    // An application in the emulated Applications folder that opens mail
    // links, its Info.plist written by python3's plistlib.
    void installMailer(const QString& name, const QString& identifier)
    {
        const QString bundle = QDir(m_sandbox.root()).filePath(QStringLiteral("Applications/") + name + ".app");
        QDir().mkpath(bundle + "/Contents/MacOS");
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import plistlib,sys\n"
                                     "plistlib.dump({'CFBundleIdentifier': sys.argv[2], 'CFBundleExecutable': 'mail',"
                                     " 'CFBundleURLTypes': [{'CFBundleURLName': 'mail', 'CFBundleURLSchemes': ['mailto']}]},"
                                     " open(sys.argv[1], 'wb'))"),
                      bundle + "/Contents/Info.plist", identifier});
        // waitForFinished is also false when the program could not be started, so a machine
        // without python3 fails here and not at some later check.
        ASSERT_TRUE(python.waitForFinished(30000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    }

    // Optional because it needs the sandbox, which is ready only once SetUp has run.
    std::optional<kxtest::WorkspaceRecord> record;
    std::vector<std::shared_ptr<kx::ui::Window>> kept;
};


// ---- what each command answers ----

TEST_F(CommandsTest, ResultsPerHandler)
{
    struct Case {
        const char* name;
        int document; // 0 none, 1 never saved, 2 saved
        bool handled;
    };
    // Handled means that the window took the command, not that it achieved something. ViewDebugLog
    // is taken for a saved document although no log file exists, and a cancelled save counts as
    // taken. The document decides for some commands: ViewLastWrappingSessionLog is declined
    // without one and taken with one.
    const Case cases[] = {
        {"FileSave", 1, true},
        {"FileSaveAs", 1, true},
        {"FileShowinFinder", 0, true},
        {"FileShowinFinder", 1, true},
        {"EditEditInfoplist", 1, true},
        {"EditEditEntitlements", 0, true},
        {"ViewWrappingLog", 0, true},
        {"ViewLastWrappingSessionLog", 0, false},
        {"ViewLastWrappingSessionLog", 1, true},
        {"ViewDebugLog", 0, false},
        {"ViewDebugLog", 2, true},
        {"HelpContactTarnwellforsupportorFeedback", 0, false},
        {"HelpContactTarnwellforsupportorFeedback", 1, false},
        {"FileWrapApplication", 1, true},
        {"ViewClearResults", 1, true},
        {"ViewNotarizationHistory", 0, true},
        {"FileExport", 2, false},
        {"FileNew", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " document " + std::to_string(c.document));
        // make gives a window without a document, which is case 0; open attaches one.
        if (c.document == 0)
            make().Show();
        else
            open(c.document == 2 ? saved() : kestrixDocument::create());
        settle();
        // A never-saved document is saved through the panel: cancelled here.
        if (QString::fromLatin1(c.name).startsWith(QStringLiteral("FileSave")))
            interaction().cancelPanel();
        EXPECT_EQ(choose(c.name), c.handled);
        // A window per case, so rows, dialogs and titles of one command cannot influence the next.
        closeWindow();
    }
    EXPECT_TRUE(actions(QStringLiteral("reveal")).isEmpty()) << "no file, nothing revealed";
    EXPECT_TRUE(actions(QStringLiteral("open")).isEmpty()) << "a never-saved document sends no mail of its own";
}

TEST_F(CommandsTest, SaveWrapAndLogGoToTheWindowsOwnMembers)
{
    // Stands in for the window's saving part: it notes which kind of save was asked for and
    // reports false, so nothing reaches the disk. Wrap and log are noted by the recording window
    // itself.
    struct SaveRecorder : kxtest::RecordingWindow::recordingSaving {
        using recordingSaving::recordingSaving;
        bool performSave(bool saveAs) override
        {
            m_window.runs << (saveAs ? QStringLiteral("saveAs") : QStringLiteral("save"));
            return false;
        }
    };
    struct SaveRecordingWindow : kxtest::RecordingWindow {
        // The factory is handed over while this object is still being constructed. SaveRecorder's
        // own code touches the window only in performSave, which runs long after that.
        explicit SaveRecordingWindow(workplace::JobQueue& jobs)
            : kxtest::RecordingWindow(
                  jobs, [this](const documentSaving& own) { return std::make_unique<SaveRecorder>(own, *this); })
        {
        }
    };
    auto window = std::make_shared<SaveRecordingWindow>(jobs());
    // Set by hand in place of open, because choose and TearDown work on the fixture's editor.
    editor = window;
    doc = kestrixDocument::create();
    editor->setDocument(doc);
    editor->Show();
    settle();
    for (const char* name : {"FileSave", "FileSaveAs", "FileWrapApplication", "ViewWrappingLog"})
        EXPECT_TRUE(choose(name)) << name;
    // The exact list shows that each command ran its member once and in the order chosen.
    EXPECT_EQ(editor->runs, (QStringList{"save", "saveAs", "wrap", "log"}));

    EXPECT_TRUE(choose("FileClose"));
    // The window counts as open until the fade has ended, so the loop has to run before isOpen is
    // asked.
    run(1000);   // the closing fade
    EXPECT_FALSE(editor->isOpen()) << "Close runs the window's closing path";
    editor.reset();
}

// ---- editors, Finder, options, logs ----

TEST_F(CommandsTest, EditorsWorkOnTheDocumentsOwnDictionariesInTitleOrder)
{
    struct Opened {
        Foundation::NSDictionary* dictionary;
        kx::ui::Window* window;
    };
    std::vector<Opened> opened;
    // In place of an editor, each request records the address of the dictionary it was given and
    // returns a plain window, on which the command then sets the titles compared below.
    WindowRegistry::instance().propertyListEditor.edit = [&](std::shared_ptr<Foundation::NSDictionary> dictionary,
                                                             std::function<void()>) {
        opened.push_back({dictionary.get(), keep()});
        return opened.back().window;
    };
    auto document = kestrixDocument::create();
    document->entitlementsInherited = Foundation::NSMutableDictionary::createWithCapacity(1);
    open(document);
    editor->setTitle(QStringLiteral("Sample"));

    for (const char* name : {"EditEditInfoplist", "EditEditInfoplist", "EditEditEntitlements",
                             "EditEditinheritedentitlements", "EditDebuggingEntitlements"})
        EXPECT_TRUE(choose(name)) << name;
    ASSERT_EQ(opened.size(), 5u) << "a new editor every time";
    struct Expect {
        Foundation::NSDictionary* dictionary;
        const char* title;
        const char* subtitle;
    };
    // The Info.plist editor carries the window's title as its title and the kind of list as its
    // subtitle; the three entitlements editors have them the other way round.
    const Expect expected[] = {
        {document->infoPlist().get(), "Sample", "Information Property List"},
        {document->infoPlist().get(), "Sample", "Information Property List"},
        {document->entitlements().get(), "Entitlements", "Sample"},
        {document->entitlementsInherited.get(), "Inherited Entitlements", "Sample"},
        {document->entitlementsDebugging().get(), "Debugging Entitlements", "Sample"},
    };
    for (std::size_t i = 0; i < opened.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(opened[i].dictionary, expected[i].dictionary) << "the document's own object, not a copy";
        EXPECT_EQ(opened[i].window->title(), QString::fromLatin1(expected[i].title));
        EXPECT_EQ(opened[i].window->subtitle(), QString::fromLatin1(expected[i].subtitle));
    }
    EXPECT_FALSE(opened[0].window->visible()) << "not before it is laid out";
    // Gives the event loop time for the layout, after which the window is shown.
    run(20);
    EXPECT_TRUE(opened[0].window->visible()) << "shown once laid out";

    // Without a registered editor the command still counts as handled.
    WindowRegistry::instance().propertyListEditor.edit = nullptr;
    EXPECT_TRUE(choose("EditEditEntitlements"));
}

TEST_F(CommandsTest, TheRealEditorsSaveReachesTheDocumentAndItsSettingsFile)
{
    useTheRealPropertyListEditor();
    std::shared_ptr<kestrixDocument> document = saved();
    open(document);
    QString error;
    // Saved first, so the settings file exists and a later change in it comes from the editor.
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    EXPECT_TRUE(choose("EditEditEntitlements"));
    run(20);
    NSDictionaryEditorWindow* plist = openPropertyListEditor();
    ASSERT_NE(plist, nullptr);
    EXPECT_TRUE(plist->isDocumentMode());
    EXPECT_EQ(plist->editor().dictionary().get(), document->entitlements().get());

    // Choosing this row adds an entry to the document's dictionary at once, before any save; its
    // value is read back from disk as true below.
    plist->addMenu().setSelectedRowIndex(3);
    EXPECT_TRUE(document->entitlements()->hasKey(QStringLiteral("Untitled # 1")));
    EXPECT_TRUE(plist->menuHandlers().handles(QStringLiteral("FileSave")));
    // The false is the expected answer, not a failed save: the checks below find the document
    // saved and the entry on disk.
    EXPECT_FALSE(plist->performSave(false));
    // The document window learns of the editor's save through the event loop, so its own save has
    // not necessarily happened before this.
    run(20);
    EXPECT_EQ(document->needsSaving(), 0) << "the document window saved on hearing of it";
    // Read from the file inside the package, because the dictionary in memory already held the
    // entry before the save.
    const QJsonObject settings =
        kxtest::plistlib::read(document->file().nativePath() + QStringLiteral("/mainData.plist")).toObject();
    EXPECT_EQ(settings.value(DocumentSettingsKeys::kEntitlements).toObject().value(QStringLiteral("Untitled # 1")).toBool(),
              true)
        << QJsonDocument(settings).toJson().toStdString();
    // Cleared so that this close is not one with unsaved edits, which would be handed to the
    // document as in the next test.
    plist->setContentsChanged(false);
    plist->Close();
}

// An editor closed (alone or by the quit) with edits it was not told to save
// hands them to the document, which then asks about them as about any change.
TEST_F(CommandsTest, TheRealEditorsUnsavedEditsBecomeTheDocumentsChange)
{
    useTheRealPropertyListEditor();
    std::shared_ptr<kestrixDocument> document = saved();
    open(document);
    QString error;
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    // Starting from zero makes the 1 after the close attributable to the editor.
    ASSERT_EQ(document->needsSaving(), 0);
    EXPECT_TRUE(choose("EditEditInfoplist"));
    run(20);
    NSDictionaryEditorWindow* plist = openPropertyListEditor();
    ASSERT_NE(plist, nullptr);
    // Typed in the XML view and never applied: only the close can keep it.
    plist->editor().setView(1);
    plist->editor().xmlEditor()->setText(QStringLiteral(
        "<plist version=\"1.0\"><dict><key>TypedKey</key><string>typed</string></dict></plist>"));
    // The change event is called directly so that the editor takes the text as typed.
    plist->editor().xmlEditor()->Event_TextChange();
    plist->setContentsChanged(true);
    // The close has to turn the XML text into entries of the document's own dictionary; TypedKey
    // appearing there proves that it did.
    plist->Close();
    EXPECT_TRUE(document->infoPlist()->hasKey(QStringLiteral("TypedKey")));
    EXPECT_EQ(document->needsSaving(), 1) << "the edit is the document's change";
    EXPECT_TRUE(interaction().dialogs().isEmpty()) << "the editor asks nothing: the document will";
    // The document's close asks about it.
    interaction().press(kxtest::ScriptedInteraction::Button::Cancel);
    // The answer was queued beforehand, as the question is asked inside this call. True means that
    // closing is cancelled, which is what the Cancel button asks for.
    EXPECT_TRUE(editor->Event_CancelClose(true));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_TRUE(interaction().dialogs().first().message.startsWith(QStringLiteral("Do you want to save changes")))
        << interaction().dialogs().first().message.toStdString();
}

// Having a file is enough: the document was given its package but never saved by this test.
TEST_F(CommandsTest, ShowInFinderRevealsTheSavedDocument)
{
    open(saved());
    EXPECT_TRUE(choose("FileShowinFinder"));
    ASSERT_EQ(actions(QStringLiteral("reveal")).size(), 1);
    EXPECT_TRUE(actions(QStringLiteral("reveal")).first().contains(QStringLiteral("Commands.kxproj")));
}

TEST_F(CommandsTest, AdvancedOptionsIsASheetOnTheDocument)
{
    open();
    advancedOptions* shown = nullptr;
    // The callback runs while the sheet is up, that is, inside the choose call below. It therefore
    // has to do its checks there and close the sheet itself, so that choose can return.
    interaction().whenModal([&](QWidget* sheet) {
        // Several windows can be open; the one whose widget is the modal sheet is the one meant.
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
            if (auto* options = dynamic_cast<advancedOptions*>(window); options && options->widget() == sheet)
                shown = options;
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->document(), doc);
        EXPECT_EQ(shown->sheetParent(), editor.get());
        shown->Close();
    });
    EXPECT_TRUE(choose("EditAdvancedOptions"));
    // Without a sheet the callback and its checks would not run at all, and this is where that
    // shows. The pointer is merely tested for null, since the window has been closed by now.
    EXPECT_TRUE(shown);
}

TEST_F(CommandsTest, LogWindowsOnlyForLogFilesOnDisk)
{
    QStringList files;
    kx::ui::Window* last = nullptr;
    // The title given here is a marker: a command that renames the window afterwards overwrites
    // it, one that leaves it alone does not.
    WindowRegistry::instance().log.open = [&](const kx::FileItem& file) {
        files << file.nativePath();
        last = keep();
        last->setTitle(QStringLiteral("from its file"));
        return last;
    };
    auto document = saved();
    const QString debugLog = QDir::home().filePath(QStringLiteral("debug.log"));
    document->scriptGeneratorSettings = Foundation::NSMutableDictionary::createWithCapacity(1);
    // The debug log's path comes from the script generator settings, while the last session's log
    // comes from the document itself.
    document->scriptGeneratorSettings->value(QStringLiteral("debugLogPath"), kx::ns::String::make(debugLog).get());
    open(document);
    editor->setTitle(QStringLiteral("Sample"));

    EXPECT_TRUE(choose("ViewLastWrappingSessionLog"));
    EXPECT_TRUE(choose("ViewDebugLog"));
    EXPECT_TRUE(files.isEmpty()) << "known paths, no files";

    const QString previous = document->logFilePreviousSession().nativePath();
    // Opening for writing creates an empty file. Existence is all the commands look for here, so
    // no content is needed.
    for (const QString& path : {previous, debugLog}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(choose("ViewLastWrappingSessionLog"));
    ASSERT_TRUE(last);
    // Only this log is named after the document window: the title Sample gives "Sample" in quotes,
    // followed by the fixed ending.
    EXPECT_EQ(last->title(), QStringLiteral("\"Sample\" - Last Session Log"));
    EXPECT_TRUE(choose("ViewDebugLog"));
    EXPECT_EQ(last->title(), QStringLiteral("from its file")) << "the debug log keeps its file's title";
    EXPECT_EQ(files, (QStringList{previous, debugLog}));
}

// ---- support request ----

TEST_F(CommandsTest, SupportRequestGoesToTheSheetWithTheSystemsMailProgram)
{
    // The identifier decides the route: with com.apple.mail as the mail program the request goes
    // to the sheet, with the other program of the next test it becomes a mailto link.
    installMailer(QStringLiteral("Mail"), QStringLiteral("com.apple.mail"));
    kx::ui::Window* sheetOn = nullptr;
    std::shared_ptr<kestrixDocument> sheetDocument;
    WindowRegistry::instance().supportRequest.sheet = [&](kx::ui::Window& window,
                                                           std::shared_ptr<kestrixDocument> document) {
        sheetOn = &window;
        sheetDocument = std::move(document);
    };
    open(saved());
    EXPECT_TRUE(choose("HelpContactTarnwellforsupportorFeedback"));
    EXPECT_EQ(sheetOn, editor.get());
    EXPECT_EQ(sheetDocument, doc);
    EXPECT_TRUE(actions(QStringLiteral("open")).isEmpty()) << "no mail composed";
}

TEST_F(CommandsTest, SupportRequestWithAnotherMailProgramComposesAMailWithTheLog)
{
    installMailer(QStringLiteral("Other Mail"), QStringLiteral("org.example.mailer"));
    bool sheet = false;
    WindowRegistry::instance().supportRequest.sheet = [&](kx::ui::Window&, std::shared_ptr<kestrixDocument>) {
        sheet = true;
    };
    open(saved());
    // Emptied first so that the log consists of the two known lines.
    editor->progressPane().log()->data.clear();
    // An unescaped & would end the body parameter of the link, and parse_qs would then cut the
    // body after "first ". Finding the whole text below shows that it was encoded.
    editor->progressPane().log()->append(QStringLiteral("first & second"));
    editor->progressPane().log()->append(QStringLiteral("third line"));

    EXPECT_TRUE(choose("HelpContactTarnwellforsupportorFeedback"));
    EXPECT_FALSE(sheet);
    const QStringList mails = actions(QStringLiteral("open"));
    ASSERT_EQ(mails.size(), 1);
    QProcess python;
    // An independent parser splits the link and undoes the percent-encoding; the parts come back
    // as JSON so that line breaks in the body survive the pipe.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys,urllib.parse as u\n"
                                 "p=u.urlsplit(sys.argv[1]); q=u.parse_qs(p.query)\n"
                                 "print(json.dumps({'scheme':p.scheme,'to':u.unquote(p.path),"
                                 "'subject':q['subject'][0],'body':q['body'][0]}))"),
                  mails.first()});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject mail = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    EXPECT_EQ(mail.value("scheme").toString(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.value("to").toString(), shell::settings::kSupportAddress);
    // Only the start of the subject is laid down here.
    EXPECT_TRUE(mail.value("subject").toString().startsWith(Tarnkit::infoLocalizedAppName() + " Support request"))
        << mail.value("subject").toString().toStdString();
    const QString body = mail.value("body").toString();
    EXPECT_TRUE(body.endsWith(editor->progressPane().log()->allData())) << "the whole log, after the reports: " << body.toStdString();
    // Position 0 would mean that nothing stands before the log, and -1 that it is absent, so
    // greater than 0 covers both.
    EXPECT_GT(body.indexOf(editor->progressPane().log()->allData()), 0) << "the reports stand first";
    EXPECT_TRUE(body.contains(QStringLiteral("first & second")));
}

// ---- inventory dump ----

TEST_F(CommandsTest, DumpWritesADatabaseTheSqliteToolReads)
{
    auto document = kestrixDocument::create();
    open(document);
    editor->setTitle(QStringLiteral("Sample"));
    halvaneLight& reader = editor->controls().halvaneLight1();
    reader.read(kx::FileItem(SampleApps::folder()->filePath(QStringLiteral("Sample.app"))), QString());
    // Reading goes on in the background; the dump is tried only after the reader has stopped and
    // has a database.
    finishInventory(reader);
    ASSERT_FALSE(reader.isRunning());
    ASSERT_TRUE(reader.database());
    // Rows the tool must find in the file.
    ASSERT_TRUE(reader.database()->executeScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS menuCheck(path TEXT); INSERT INTO menuCheck VALUES ('Contents/MacOS/Sample');")));

    // The panel's answer is queued before the command, because the panel is answered while choose
    // runs.
    interaction().cancelPanel();
    EXPECT_TRUE(choose("EditDumpHalvaneLightDatabase"));
    ASSERT_EQ(interaction().questions().size(), 1);
    const auto& question = interaction().questions().first();
    EXPECT_EQ(question.kind, kxtest::ScriptedInteraction::Question::Kind::SavePanel);
    // The suggested name is built from the window's title: Sample gives "Sample HVL dump.sqlite".
    EXPECT_EQ(question.savePanel.nameFieldStringValue, QStringLiteral("Sample HVL dump.sqlite"));
    EXPECT_EQ(question.savePanel.allowedFileTypes, QStringList{QStringLiteral("com.rado.database.sqlite")});
    EXPECT_EQ(question.parent, editor->widget()) << "a sheet on the window";
    EXPECT_TRUE(actions(QStringLiteral("reveal")).isEmpty()) << "cancelled: nothing written or shown";

    const QString target = m_sandbox.path(QStringLiteral("Sample HVL dump.sqlite"));
    interaction().choose({target});
    EXPECT_TRUE(choose("EditDumpHalvaneLightDatabase"));
    ASSERT_TRUE(QFile::exists(target));
    // The count covers both attempts, and the cancelled one added nothing.
    EXPECT_EQ(actions(QStringLiteral("reveal")).size(), 1);

    QProcess sqlite;
    // Opened read-only, so the check itself can neither create nor change the file it examines.
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), target, QStringLiteral("SELECT path FROM menuCheck;")});
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    EXPECT_EQ(sqlite.readAllStandardOutput().trimmed(), QByteArray("Contents/MacOS/Sample"));
}

// ---- results and history ----

TEST_F(CommandsTest, ClearResultsLeavesTheRowsWhileWorkRuns)
{
    open();
    editor->addProgressMessage(QStringLiteral("one"));
    editor->addProgressMessage(QStringLiteral("two"));
    const int rows = editor->progressRowCount();
    // At least two, since opening may have left rows as well. Without rows the comparison under
    // load would prove nothing.
    ASSERT_GE(rows, 2);
    // One user task makes the window busy: the command is still taken but removes no row. With the
    // count back at zero the same command empties the list, rows from opening included.
    editor->controls().busyIndicator().userTaskAdd();
    EXPECT_TRUE(choose("ViewClearResults"));
    EXPECT_EQ(editor->progressRowCount(), rows);
    editor->controls().busyIndicator().userTaskRemove();
    EXPECT_TRUE(choose("ViewClearResults"));
    EXPECT_EQ(editor->progressRowCount(), 0);
}

TEST_F(CommandsTest, NotarizationHistoryByAccount)
{
    auto account = ASAccount::newBlank();
    account->ID = QStringLiteral("ACC-1");
    account->name = QStringLiteral("Team");
    // A static list shared by all tests, which is why TearDown resets the accounts.
    ASAccount::allAccounts = {account};
    std::map<kx::ui::Window*, QString> shows;
    std::vector<std::shared_ptr<ASAccount>> made;
    auto& history = WindowRegistry::instance().history;
    // Tells the command which account a history window shows. The empty answer is for windows that
    // are no history, such as the document window itself.
    history.accountOf = [&](kx::ui::Window& window) {
        auto found = shows.find(&window);
        return found == shows.end() ? QString() : found->second;
    };
    // Records the account and returns no window; the command still counts as handled.
    history.open = [&](std::shared_ptr<ASAccount> shown) { made.push_back(std::move(shown)); return nullptr; };

    auto document = kestrixDocument::create();
    // No account in the list has this ID, so the lookup fails although the document names an
    // account.
    document->submission()->setAppleAccountID(QStringLiteral("GONE"));
    open(document);

    // An account that no longer exists: the error box, nothing opened.
    EXPECT_TRUE(choose("ViewNotarizationHistory"));
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to find the Apple Submission Account \"GONE\"."));
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(
        QStringLiteral("Please check the Kestrix preferences Accounts Page to see if this account still exists.")))
        << interaction().dialogs().first().explanation.toStdString();
    EXPECT_TRUE(made.empty());

    // None open on the account: a new one.
    document->submission()->setAppleAccountID(QStringLiteral("ACC-1"));
    EXPECT_TRUE(choose("ViewNotarizationHistory"));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.front(), account);

    // Two open on it and one on another: the back-most of the two comes up.
    kx::ui::Window* back = keep();
    kx::ui::Window* other = keep();
    kx::ui::Window* front = keep();
    shows = {{back, "ACC-1"}, {other, "ACC-2"}, {front, "ACC-1"}};
    // Shown in this order, front ends up ahead of back. The window on ACC-2 stands between them
    // and must be passed over.
    for (kx::ui::Window* window : {back, other, front})
        window->Show();
    settle();
    // The document window is brought forward again, so a history window found frontmost afterwards
    // was raised by the command.
    QApplication::setActiveWindow(editor->widget());
    editor->Show();
    settle();
    const QList<kx::ui::Window*> before = kx::ui::Window::windowsFrontToBack();
    // Makes sure of the stacking the test depends on: a search that stops at the first match from
    // the front would raise front, and the check below would notice.
    ASSERT_LT(before.indexOf(front), before.indexOf(back)) << "shown later stands in front";
    EXPECT_TRUE(choose("ViewNotarizationHistory"));
    settle();
    EXPECT_EQ(kx::ui::Window::frontmost(), back);
    EXPECT_EQ(made.size(), 1u) << "no second window";
}

} // namespace
