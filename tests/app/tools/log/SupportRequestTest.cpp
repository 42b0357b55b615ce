// The support request sheet: the mail-program probe decides the route, the
// checklist follows the document's material (files only as plain files, never
// links; the debug log named in its caption), Next packs the checked material into one
// archive beside the collection folder, and either the composer gets it or
// the second page's well holds it; every way back or out removes the folder.
#include "app/tools/log/documentSender.h"
#include "platform/system/StateRoot.h"

#include "app/controls/lists/TWListboxForAqua.h"
#include "app/controls/small/TWFileWell.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/core/appkit/macOSThemeColors.h"

#include "tests/app/controls/chrome/ChromeFixture.h"
#include "tests/shared/kit/WorkspaceRecord.h"

#include "shared/bridge/Bundle.h"
#include "platform/system/StandardFolders.h"
#include "shared/document/DocumentSigningServices.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/kit/ApplicationFolders.h"
#include "shared/kit/gui/FileClipboard.h"
#include "shared/kit/gui/InteractionDialogs.h"
#include "shared/signing/DocumentSigningAdapter.h"

#include "app/core/appkit/MailSharingService.h"
#include "platform/core/RuntimeException.h"
#include "tests/shared/bridge/LogCapture.h"
#include "shared/document/kxdSubmission.h"
#include "shared/kit/UserInput.h"
#include "shared/kit/ApplicationInfo.h"
#include "app/core/services/ShellSettings.h"
#include "app/submission/accounts/ASAccount.h"

#include "platform/core/ManualClock.h"
#include "platform/ui/appkit/NSSharingService.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Both log files are plain fields that a test can point at any path. Left unset, they add no rows:
// a new sheet then lists just the current log and the settings.
class SampleDocument : public kestrixDocument {
public:
    static std::shared_ptr<SampleDocument> make()
    {
        // construct() is a separate step after the constructor, so virtual calls made in it reach
        // this class's overrides. A document built any other way would skip that step.
        std::shared_ptr<SampleDocument> document(new SampleDocument());
        document->construct();
        return document;
    }
    // The getters below return these fields as they stand. A test that changes them while a sheet
    // is open calls setDocument again before it reads the rows.
    kx::FileItem previous;
    kx::FileItem debug;
    kx::FileItem logFilePreviousSession() override { return previous; }
    kx::FileItem logFileDebugging() override { return debug; }
};

// An editor window that carries its own log. The lookup installed in SetUp recognises this type by
// dynamic_cast and gives null for any other window.
class DocWindow : public kx::ui::Window {
public:
    std::shared_ptr<windowLog> log = std::make_shared<windowLog>();
};

// Each test gets a package with a settings file, an editor window with a log, and a record of the
// actions the program launches. Tests prepare mail programs and material first, then call
// opened(), because the sheet settles its route and first rows while it opens.
class SupportRequestTest : public kxtest::ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        record.emplace(m_sandbox);
        RadoCanvasDelegates::init();
        Tarnkit::installInteractionDialogs();
        Security::installDocumentSigningServices();
        // The lookup is static state of documentSender, not of one sheet, so it serves every sheet
        // a test opens and has to be taken back in TearDown.
        documentSender::setLogOfWindow([](kx::ui::Window& w) -> std::shared_ptr<windowLog> {
            auto* doc = dynamic_cast<DocWindow*>(&w);
            return doc ? doc->log : nullptr;
        });
        // The package is a folder, so its settings are a separate file inside it. Its base name
        // supplies the caption: "Sample.kx4" is listed as "Sample's settings".
        const QString package = m_sandbox.path(QStringLiteral("Sample.kx4"));
        QDir().mkpath(package);
        writeFile(package + QStringLiteral("/mainData.plist"), "<plist/>");
        document = SampleDocument::make();
        document->setFile(kx::FileItem(package));
    }
    void TearDown() override
    {
        // The lookup, the scripted key and the fault hook outlive the fixture. They are reset here
        // because a failed ASSERT leaves a test early but still runs TearDown; otherwise the next
        // test would start with a held Option key or failing writes.
        documentSender::setLogOfWindow(nullptr);
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
        kx::FileItem::setFaultHook({});
        ChromeTest::TearDown();
    }
    // Replaces whatever the file held. The parent folder must already exist, as QFile does not
    // create it, which is why callers run mkpath first. A failed open ends this helper only; the
    // calling test goes on. The file is closed, and so complete, on return.
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Builds the least that passes for a mail program: a bundle in the sandbox's Applications
    // folder whose property list claims the mailto scheme. No executable is put in it, so it can
    // be found but not run. Call it before opened(), which is when the sheet looks for one.
    void installMailer(const QString& name, const QString& identifier)
    {
        const QString bundle = QDir(m_sandbox.root()).filePath(QStringLiteral("Applications/") + name + ".app");
        QDir().mkpath(bundle + "/Contents/MacOS");
        QProcess python;
        // With -c, python's argv[0] is "-c" itself, so the plist path arrives as argv[1] and the
        // identifier as argv[2].
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import plistlib,sys\n"
                                     "plistlib.dump({'CFBundleIdentifier': sys.argv[2], 'CFBundleExecutable': 'mail',"
                                     " 'CFBundleURLTypes': [{'CFBundleURLName': 'mail', 'CFBundleURLSchemes': ['mailto']}]},"
                                     " open(sys.argv[1], 'wb'))"),
                      bundle + "/Contents/Info.plist", identifier});
        ASSERT_TRUE(python.waitForFinished(30000));
    }
    // Editor and document are set before Event_Open, which then has both at hand. The event is
    // called directly and no window is shown; tests that close the sheet, draw it or move the
    // pointer call Show themselves. The archive fields stay unset until nextButton_Action.
    std::shared_ptr<documentSender> opened()
    {
        auto sheet = std::make_shared<documentSender>();
        sheet->setScriptEditor(editor);
        sheet->setDocument(document);
        sheet->Event_Open();
        return sheet;
    }
    // Gives each row's caption in list order with its check state folded in, so one list
    // comparison covers both. A checked row reads "Current wrapping log", an unchecked one
    // "Current wrapping log (unchecked)".
    QStringList captions(const documentSender& sheet) const
    {
        QStringList rows;
        for (int row = 0; row < sheet.Listbox1().rowCount(); ++row)
            rows << sheet.Listbox1().cell(row, 0) + (sheet.Listbox1().cellCheck(row, 0) ? "" : " (unchecked)");
        return rows;
    }
    // Names inside the archive, by python3's zipfile.
    QStringList zipNames(const kx::FileItem& zip) const
    {
        // The names come sorted by character code, so the folder entry "UUID/" precedes its
        // members, being a prefix of them. If python fails, the list is empty and the caller's
        // comparison fails.
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import zipfile,sys\nfor n in sorted(zipfile.ZipFile(sys.argv[1]).namelist()): print(n)"),
                      zip.nativePath()});
        EXPECT_TRUE(python.waitForFinished(30000));
        return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Time moves only when a test advances it; the file well lays out its action button on such a
    // step.
    kx::ManualClock clock;
    // Holds the actions launched during a test with their arguments. Tests search these for a
    // mailto address or a revealed folder. It is optional so that it can be built in SetUp from
    // the sandbox.
    std::optional<kxtest::WorkspaceRecord> record;
    // A fixture member, so it outlives the sheets, which are locals of the tests and are given
    // this window by reference.
    DocWindow editor;
    std::shared_ptr<SampleDocument> document;
};

TEST_F(SupportRequestTest, TheProbeDecidesTheCaptionAndPrevious)
{
    // Holding Option turns the second case, with the same mail program as the first, onto the
    // manual route. The last case has no mail program at all.
    const struct {
        const char* name;
        const char* identifier;
        bool option;
        bool appleMail;
    } cases[] = {
        {"Mail", "com.apple.mail", false, true},
        {"Mail", "com.apple.mail", true, false},
        {"Other Mail", "org.example.mailer", false, false},
        {nullptr, nullptr, false, false},
    };
    for (const auto& c : cases) {
        // Empties the folder before each case. Without this the last case would still find the
        // mailer installed by the third.
        QDir(QDir(m_sandbox.root()).filePath(QStringLiteral("Applications"))).removeRecursively();
        if (c.name)
            installMailer(QString::fromLatin1(c.name), QString::fromLatin1(c.identifier));
        // Scripted before the sheet opens, since the caption and the Previous button are compared
        // straight after opening.
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, c.option);
        auto sheet = opened();
        // The name is tested before the identifier is read, because both are null in the last case
        // and a std::string must not be built from null.
        const std::string label = std::string(c.name ? c.identifier : "none") + (c.option ? " option" : "");
        EXPECT_EQ(sheet->emailClientIsAppleMail, c.appleMail) << label;
        EXPECT_EQ(sheet->nextButton().caption(), c.appleMail ? QStringLiteral("Send") : QStringLiteral("Next")) << label;
        EXPECT_EQ(sheet->previousButton().visible(), !c.appleMail) << label;
    }
}

// Walks from the shortest checklist to the longest on one sheet, then takes a single row away
// again. Row order matters here, as other tests address rows by index.
TEST_F(SupportRequestTest, TheChecklistFollowsTheDocument)
{
    auto sheet = opened();
    EXPECT_EQ(captions(*sheet), (QStringList{"Current wrapping log", "Sample's settings"}));

    // A team, both logs, a manifest, and a package name without an extension.
    const QString plain = m_sandbox.path(QStringLiteral("Plain"));
    // This package has no mainData.plist, yet its settings row is expected below: the row does not
    // depend on the file being there. The manifest row does need its file.
    QDir().mkpath(plain);
    writeFile(plain + QStringLiteral("/helpManifest.plist"), "<plist/>");
    document->setFile(kx::FileItem(plain));
    auto team = DocumentSigningServices::services()->newTeam();
    team->setName("Sample Dev Ltd");
    team->setID("A1B2C3D4E5");
    document->codesigning()->setTeam(team);
    QDir().mkpath(m_sandbox.path(QStringLiteral("Logs")));
    writeFile(m_sandbox.path(QStringLiteral("Logs/previous.log")), "before");
    writeFile(m_sandbox.path(QStringLiteral("Logs/kx-debug.log")), "debug");
    document->previous = kx::FileItem(m_sandbox.path(QStringLiteral("Logs/previous.log")));
    document->debug = kx::FileItem(m_sandbox.path(QStringLiteral("Logs/kx-debug.log")));
    // Giving the same document again rebuilds the list instead of adding to it: the two rows from
    // opening become six, not eight.
    sheet->setDocument(document);
    const QStringList rows = captions(*sheet);
    ASSERT_EQ(rows.size(), 6) << rows.join(u'|').toStdString();
    EXPECT_EQ(rows[0], "Code signing diagnostics");
    EXPECT_EQ(rows[1], "Current wrapping log");
    EXPECT_EQ(rows[2], "Previous wrapping log");
    EXPECT_EQ(rows[3], "Debugging Log (" + m_sandbox.path(QStringLiteral("Logs/kx-debug.log")) + ") (unchecked)");
    EXPECT_EQ(rows[4], "Plain's settings");
    EXPECT_EQ(rows[5], "Zava Rerader manifest");
    // The tag identifies a row without its caption, which for this row contains a path.
    EXPECT_EQ(sheet->Listbox1().rowTag(3).toString(), "debuggingLog");
    screenshot(sheet->widget(), QStringLiteral("support-page0"));

    // A debug log that names a folder is not offered.
    document->debug = kx::FileItem(m_sandbox.path(QStringLiteral("Logs")));
    // The folder exists, so existence alone is not enough to be listed. One row goes and the other
    // five stay.
    sheet->setDocument(document);
    EXPECT_EQ(captions(*sheet).size(), 5);
}

// Two passes over the same sheet: first with no row checked, where Next turns the page but creates
// nothing, then with one row checked, where the collection folder comes and goes with each move.
TEST_F(SupportRequestTest, NothingCheckedMakesNothingAndPreviousAndCloseTidyUp)
{
    auto sheet = opened();
    for (int row = 0; row < sheet->Listbox1().rowCount(); ++row)
        sheet->Listbox1().setCellCheck(row, 0, false);
    // The button handlers are called directly, which runs them whether or not the button is
    // enabled at that moment.
    sheet->nextButton_Action();
    EXPECT_EQ(sheet->PagePanel1().value(), 1);
    EXPECT_FALSE(sheet->TWFileWell1().visible());
    EXPECT_FALSE(sheet->tLabel(2).visible());
    // The identifier is made only for a real collection, so an empty one shows that none was
    // begun.
    EXPECT_TRUE(sheet->emailUUID.isEmpty());
    EXPECT_FALSE(sheet->nextButton().enabled());
    EXPECT_TRUE(sheet->previousButton().enabled());
    sheet->previousButton_Action();
    EXPECT_EQ(sheet->PagePanel1().value(), 0);
    EXPECT_TRUE(sheet->nextButton().enabled());
    EXPECT_FALSE(sheet->previousButton().enabled());

    // After a collection, Previous and Close remove the folder; the archive stays.
    sheet->Listbox1().setCellCheck(0, 0, true);
    // Row 0 is the current log, enough on its own to start a collection.
    sheet->nextButton_Action();
    ASSERT_FALSE(sheet->tempDirectory.isNull());
    EXPECT_TRUE(sheet->tempDirectory.exists());
    sheet->previousButton_Action();
    EXPECT_FALSE(sheet->tempDirectory.exists());
    // A second Next after Previous has to make the folder anew, since the line above has just seen
    // it gone.
    sheet->nextButton_Action();
    EXPECT_TRUE(sheet->tempDirectory.exists());
    // Copied before Close, so the checks afterwards do not depend on what the sheet does to its
    // own fields while closing.
    const kx::FileItem folder = sheet->tempDirectory;
    const kx::FileItem zip = sheet->zipFile;
    sheet->Show();
    EXPECT_TRUE(sheet->Close());
    EXPECT_FALSE(folder.exists());
    // The archive survives because it stands beside the folder, not in it, so removing the folder
    // does not reach it.
    EXPECT_TRUE(zip.exists());
}

TEST_F(SupportRequestTest, TheArchiveHoldsOneFolderWithTheCheckedMaterial)
{
    QDir().mkpath(m_sandbox.path(QStringLiteral("Logs")));
    writeFile(m_sandbox.path(QStringLiteral("Logs/previous.log")), "before");
    writeFile(m_sandbox.path(QStringLiteral("Logs/kx-debug.log")), "debug");
    document->previous = kx::FileItem(m_sandbox.path(QStringLiteral("Logs/previous.log")));
    document->debug = kx::FileItem(m_sandbox.path(QStringLiteral("Logs/kx-debug.log")));
    // An emptied log must still be sent, as a file of zero bytes; the size check further down
    // confirms this.
    editor.log->data.clear();
    auto sheet = opened();
    // The debug log goes only when the user checks it.
    ASSERT_EQ(sheet->Listbox1().rowTag(2).toString(), "debuggingLog");
    // With both logs present the rows are 0 current, 1 previous, 2 debugging and 3 settings. The
    // tag check above guards this index.
    sheet->Listbox1().setCellCheck(2, 0, true);
    sheet->nextButton_Action();
    ASSERT_FALSE(sheet->zipFile.isNull());
    // A UUID in text form has 36 characters: 32 hexadecimal digits and 4 hyphens. The same text
    // names the archive, the folder inside it and the mail's subject.
    EXPECT_EQ(sheet->emailUUID.size(), 36) << sheet->emailUUID.toStdString();
    EXPECT_EQ(sheet->emailUUID, sheet->emailUUID.toUpper());
    EXPECT_EQ(sheet->zipFile.name(), sheet->emailUUID + ".zip");
    EXPECT_EQ(sheet->zipFile.parent(), sheet->tempDirectory.parent());
    EXPECT_EQ(sheet->TWFileWell1().folderitemValue(), sheet->zipFile);
    const QString top = sheet->emailUUID + "/";
    // The archive names are not all source names: previous.log is stored as previousLog.log, while
    // the debug log keeps its own file name. The folder has an entry of its own.
    EXPECT_EQ(zipNames(sheet->zipFile), (QStringList{top, top + "currentLog.log", top + "kx-debug.log",
                                                     top + "mainData.plist", top + "previousLog.log"}));
    QFile empty(sheet->tempDirectory.child("currentLog.log").nativePath());
    EXPECT_EQ(empty.size(), 0);
    QProcess unzip;
    // A second, independent reader. unzip exits with 0 only when it could list the archive without
    // errors or warnings.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-l"), sheet->zipFile.nativePath()});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0);
    screenshot(sheet->widget(), QStringLiteral("support-page1"));
}

// A document whose material is a link mails nothing the link points to: a
// linked debug log, previous log or manual manifest is not offered, and linked
// material (the settings file, or a file swapped for a link after the
// checklist was made) is left out of the archive.
TEST_F(SupportRequestTest, LinkedMaterialIsNeitherOfferedNorSent)
{
    const QString secret = m_sandbox.path(QStringLiteral("secret.txt"));
    writeFile(secret, "another file's secret");
    const QString package = document->file().nativePath();
    QDir().mkpath(m_sandbox.path(QStringLiteral("Logs")));
    const QString debug = m_sandbox.path(QStringLiteral("Logs/kx-debug.log"));
    const QString previous = m_sandbox.path(QStringLiteral("Logs/previous.log"));
    // QFile::link takes the existing file first and the new link's name second, so each path here
    // becomes a link to secret.txt.
    ASSERT_TRUE(QFile::link(secret, debug));
    ASSERT_TRUE(QFile::link(secret, previous));
    ASSERT_TRUE(QFile::link(secret, package + QStringLiteral("/helpManifest.plist")));
    // The plain settings file goes first, because QFile::link fails when the name is already
    // taken.
    QFile::remove(package + QStringLiteral("/mainData.plist"));
    ASSERT_TRUE(QFile::link(secret, package + QStringLiteral("/mainData.plist")));
    document->debug = kx::FileItem(debug);
    document->previous = kx::FileItem(previous);
    auto sheet = opened();
    // Two rules meet here: linked logs and a linked manifest drop out of the list, while the
    // settings row stays and its linked file is left out later, when the material is copied.
    EXPECT_EQ(captions(*sheet), (QStringList{"Current wrapping log", "Sample's settings"}));
    sheet->nextButton_Action();
    ASSERT_FALSE(sheet->zipFile.isNull());
    const QString top = sheet->emailUUID + "/";
    EXPECT_EQ(zipNames(sheet->zipFile), (QStringList{top, top + "currentLog.log"}));

    // Offered as plain files, then swapped for links before Next.
    for (const QString& path : {debug, previous}) {
        // The link has to go before the write. Opening the path through the link would overwrite
        // secret.txt instead of creating a plain log.
        QFile::remove(path);
        writeFile(path, "a log");
    }
    sheet->setDocument(document);
    // Now that both paths are plain files, the rows are current, previous, debugging and settings.
    ASSERT_EQ(captions(*sheet).size(), 4) << captions(*sheet).join(u'|').toStdString();
    for (const QString& path : {debug, previous}) {
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(secret, path));
    }
    // The previous log's row is still checked from when it was a plain file, so its absence below
    // comes from a test made at copying time, not from the list.
    sheet->nextButton_Action();
    ASSERT_FALSE(sheet->zipFile.isNull());
    // Read again after the second Next, because the names have to match the identifier of the
    // latest collection.
    const QString again = sheet->emailUUID + "/";
    EXPECT_EQ(zipNames(sheet->zipFile), (QStringList{again, again + "currentLog.log"}));
    QFile archive(sheet->zipFile.nativePath());
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    // Searches the raw bytes as well as the listed names. Entry names stand uncompressed in a zip,
    // and the word occurs in both the linked file's name and its text.
    EXPECT_FALSE(archive.readAll().contains("secret"));
}

// The debug log is whatever file the document names: a shared document can
// name a key or a password file. It is offered with its whole path and left
// unchecked, so nothing goes unless the user checks it.
TEST_F(SupportRequestTest, ADebugLogNamedByTheDocumentGoesOnlyWhenTheUserChecksIt)
{
    // An ordinary file in the sandbox with a telling name. It passes every test for a debug log,
    // so only the check state keeps it out of the first archive.
    const QString key = m_sandbox.path(QStringLiteral("home/.ssh/id_rsa"));
    QDir().mkpath(QFileInfo(key).path());
    writeFile(key, "PRIVATE KEY");
    document->debug = kx::FileItem(key);
    auto sheet = opened();
    EXPECT_EQ(captions(*sheet), (QStringList{"Current wrapping log", "Debugging Log (" + key + ") (unchecked)",
                                             "Sample's settings"}));
    sheet->nextButton_Action();
    ASSERT_FALSE(sheet->zipFile.isNull());
    const QString top = sheet->emailUUID + "/";
    EXPECT_EQ(zipNames(sheet->zipFile), (QStringList{top, top + "currentLog.log", top + "mainData.plist"}));

    sheet->previousButton_Action();
    // There is no previous log here, so the rows are 0 current, 1 debugging and 2 settings.
    sheet->Listbox1().setCellCheck(1, 0, true);
    sheet->nextButton_Action();
    ASSERT_FALSE(sheet->zipFile.isNull());
    const QString again = sheet->emailUUID + "/";
    // The two archives differ by exactly one entry, the file whose row was checked in between.
    EXPECT_EQ(zipNames(sheet->zipFile), (QStringList{again, again + "currentLog.log", again + "id_rsa", again + "mainData.plist"}));
}

// The well on the second page shows its action button (Show In Finder,
// Copy) when the pointer is over it, as the well does in any enabled host.
TEST_F(SupportRequestTest, TheWellShowsItsActionButtonUnderThePointer)
{
    auto sheet = opened();
    sheet->Show();
    sheet->nextButton_Action();
    ASSERT_FALSE(sheet->zipFile.isNull());
    TWFileWell& well = sheet->TWFileWell1();
    ASSERT_TRUE(well.visible());
    EXPECT_TRUE(well.enabled());
    // The button does not show merely because the well is visible and enabled; it waits for the
    // pointer.
    EXPECT_FALSE(well.actionButtonShown());
    well.Event_MouseEnter();
    // The shown state changes at once, but the position follows only in the layout pass, so it is
    // compared after the clock has moved.
    EXPECT_TRUE(well.actionButtonShown());
    clock.advanceMilliseconds(1);   // the layout pass
    ASSERT_NE(well.actionButton(), nullptr);
    // The button's right edge, left plus width, must be smaller than the well's width.
    EXPECT_LT(well.actionButton()->left() + well.actionButton()->width(), well.width()) << "the button lies inside the well";
    well.Event_MouseExit();
    EXPECT_FALSE(well.actionButtonShown());
    clock.advanceMilliseconds(1);
    // When hidden, the button is moved and not destroyed: its left edge then lies beyond the
    // well's right edge.
    EXPECT_GT(well.actionButton()->left(), well.width()) << "out of sight again";
    sheet->Close();
}

// The copies go beneath their folder as it was made: a link put at its name
// once it stands (here while the current log is looked up) leads no copy
// into the folder it points to.
TEST_F(SupportRequestTest, TheCopiesGoBeneathTheFolderAsItWasMade)
{
    const QString victim = m_sandbox.path(QStringLiteral("victim"));
    ASSERT_TRUE(QDir().mkpath(victim));
    // Null while the sheet opens, so a lookup made then only returns the log. It is set once the
    // sheet exists and cleared after Next, which limits the swap to that one call.
    documentSender* sending = nullptr;
    // Replaces the lookup from SetUp and captures locals by reference, so it must not be called
    // once the test body has ended. TearDown clears it.
    documentSender::setLogOfWindow([&](kx::ui::Window& w) -> std::shared_ptr<windowLog> {
        const QString folder = sending ? sending->tempDirectory.nativePath() : QString();
        // The swap happens once. isDir follows links, so after the swap it would still be true;
        // the isSymLink test is what stops a second round.
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink()) {
            // The folder is renamed, not deleted, so copies bound to the folder itself still land
            // in it under its new name, while copies that go by path would land in victim.
            QDir().rename(folder, folder + QStringLiteral(".moved"));
            QFile::link(victim, folder);
        }
        auto* doc = dynamic_cast<DocWindow*>(&w);
        return doc ? doc->log : nullptr;
    });
    auto sheet = opened();
    sending = sheet.get();
    sheet->nextButton_Action();
    sending = nullptr;
    // Confirms that the lookup ran after the folder was made. Without the swap, an empty victim
    // folder would prove nothing.
    ASSERT_TRUE(QFileInfo(sheet->tempDirectory.nativePath()).isSymLink()) << "the folder was not swapped";
    // Hidden and System are included so that a dot file or a dangling link would count as well.
    EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    // The other half of the proof: the settings were really copied, into the folder as it was
    // made.
    EXPECT_TRUE(QFileInfo::exists(sheet->tempDirectory.nativePath() + QStringLiteral(".moved/mainData.plist")));
    // Removes the link itself and leaves the folder it points to.
    ASSERT_TRUE(QFile::remove(sheet->tempDirectory.nativePath()));
}

// Both rounds must end alike, with the collection folder and the archive in the program's support
// folder and the reason in the editor's log. They differ only in how the temporary location fails.
TEST_F(SupportRequestTest, WithoutATemporaryLocationTheSupportFolderServes)
{
    // A program with an identifier, so that it has a support folder.
    const QString bundle = QDir(m_sandbox.scratch()).filePath(QStringLiteral("Kestrix.app"));
    QDir().mkpath(bundle + "/Contents/MacOS");
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import plistlib,sys\nplistlib.dump({'CFBundleIdentifier': 'com.tarnwell.kestrix',"
                                 " 'CFBundleName': 'Kestrix'}, open(sys.argv[1], 'wb'))"),
                  bundle + "/Contents/Info.plist"});
    ASSERT_TRUE(python.waitForFinished(30000));
    // The property list just written belongs to the bundle around this path, and that is where the
    // program gets its identifier. The executable itself does not exist.
    Foundation::Bundle::setMainExecutablePath(bundle + "/Contents/MacOS/Kestrix");
    QDir().mkpath(kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::ApplicationSupport));
    // The temporary-items location refuses, or TMPDIR names nothing (the
    // framework's path for it is then empty: the item's name joined to it
    // would stand at the top of the file system).
    const QString missing = m_sandbox.path(QStringLiteral("missing"));
    struct Case {
        const char* what;
        bool missing;
        QString said;
    };
    // The first case has no fixed wording after "error: ", so only the lead is compared. The
    // second also compares the path and the system's words.
    for (const Case& c : {Case{"the location refuses", false, QString()},
                          Case{"TMPDIR names nothing", true,
                               "The temporary folder \"" + missing + "\" cannot be used: No such file or directory"}}) {
        SCOPED_TRACE(c.what);
        if (c.missing)
            m_sandbox.setEnv("TMPDIR", QFile::encodeName(missing));
        else
            kx::FileItem::setFaultHook([](const QString& operation, const QString& path) {
                // Refuses only items created directly in the temporary folder. If that is /tmp,
                // /tmp/a is refused while /tmp/a/b and the support folder pass; returning 0 lets
                // an operation run as usual.
                return operation == "create" && QFileInfo(path).absolutePath() == QDir::tempPath() ? EACCES : 0;
            });
        auto sheet = opened();
        sheet->nextButton_Action();
        // Taken off before the checks so that they and the second round meet a working file
        // system.
        kx::FileItem::setFaultHook({});
        ASSERT_FALSE(sheet->tempDirectory.isNull());
        // Both rounds write to the same editor log, so the text after "error: " is what ties the
        // second message to its own round.
        EXPECT_TRUE(editor.log->allData().contains("Unable to create a file in the temporary location, error: " + c.said))
            << editor.log->allData().toStdString();
        EXPECT_TRUE(sheet->tempDirectory.nativePath().startsWith(
            kx::system::StateRoot::pathOf(kx::system::StatePlace::ProgramSupport) + "/"))
            << sheet->tempDirectory.nativePath().toStdString();
        EXPECT_FALSE(sheet->zipFile.isNull());
        // The archive follows the folder to its new place, as it is made beside it.
        EXPECT_TRUE(sheet->zipFile.nativePath().startsWith(kx::system::StateRoot::pathOf(kx::system::StatePlace::ProgramSupport)))
            << sheet->zipFile.nativePath().toStdString();
        // The fallback must not create the folder that TMPDIR names.
        EXPECT_FALSE(QFileInfo::exists(missing));
        sheet->Close();
    }
}

// A failed archive must not count as a finished one: the second page appears without its well, the
// folder is shown to the user, and a dialog tells of the error.
TEST_F(SupportRequestTest, AFailingArchiveToolRevealsTheFolderAndSendsNothing)
{
    installMailer(QStringLiteral("Mail"), QStringLiteral("com.apple.mail"));
    // Takes the place of the real archiver in the sandbox: it prints a reason and exits with 1,
    // the usual sign of failure.
    m_sandbox.replaceTool(QStringLiteral("/usr/bin/ditto"), "#!/bin/sh\necho 'ditto: no space'\nexit 1\n");
    auto sheet = opened();
    // Makes sure the sheet is on the mailing route, where a successful archive would have gone to
    // the composer.
    ASSERT_TRUE(sheet->emailClientIsAppleMail);
    sheet->nextButton_Action();
    EXPECT_TRUE(sheet->zipFile.isNull());
    EXPECT_EQ(sheet->PagePanel1().value(), 1);
    EXPECT_FALSE(sheet->TWFileWell1().visible());
    bool revealed = false;
    // The reveal counts when the collection folder's path appears in the arguments of some
    // recorded action.
    for (const auto& action : record->actions())
        revealed |= action.arguments.join(u'|').contains(sheet->tempDirectory.nativePath());
    EXPECT_TRUE(revealed);
    // Has to be an ASSERT, since first() on an empty list is not allowed.
    ASSERT_FALSE(interaction().questions().isEmpty());
    EXPECT_TRUE(interaction().questions().first().dialog.message.contains("There was an error creating the zip file"));
}

TEST_F(SupportRequestTest, AppleMailComposesWithTheArchiveUnlessOptionIsHeld)
{
    installMailer(QStringLiteral("Mail"), QStringLiteral("com.apple.mail"));
    const QString recordFile = m_sandbox.path(QStringLiteral("mail-arguments.txt"));
    // The script writes each argument on a line of its own and replaces the file on every run.
    // Whether the file exists therefore tells if the composer was started at all.
    m_sandbox.replaceTool(QStringLiteral("/usr/bin/xdg-email"),
                          QByteArray("#!/bin/sh\nprintf '%s\\n' \"$@\" > '") + recordFile.toUtf8() + "'\nexit 0\n");
    ASSERT_TRUE(kx::appkit::registerMailSharingService());

    // This sheet opens without Option, so it is on the mailing route. The key is pressed only
    // afterwards and still diverts it, which shows that Next reads the key again.
    auto held = opened();
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
    held->nextButton_Action();
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    EXPECT_EQ(held->PagePanel1().value(), 1);
    EXPECT_FALSE(QFile::exists(recordFile));

    auto sheet = opened();
    sheet->Show();
    sheet->nextButton_Action();
    // On this route the sheet closes by itself once the mail is handed over, while the archive
    // must remain for the composer to attach.
    EXPECT_TRUE(sheet->isClosed());
    EXPECT_TRUE(sheet->zipFile.exists());
    QFile in(recordFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString arguments = QString::fromUtf8(in.readAll());
    EXPECT_TRUE(arguments.startsWith("--subject\n")) << arguments.toStdString();
    EXPECT_TRUE(arguments.contains(" Support request [" + sheet->emailUUID + "]\n"));
    EXPECT_TRUE(arguments.contains("--body\n"));
    EXPECT_TRUE(arguments.contains("--attach\n" + sheet->zipFile.nativePath() + "\n"));
    // The recipient comes last, after the options; the final line break is the one printf adds to
    // each argument.
    EXPECT_TRUE(arguments.endsWith("support@tarnwell.invalid\n")) << arguments.toStdString();
}

// The menu is built anew on each opening, so its state follows the clipboard at that moment.
TEST_F(SupportRequestTest, TheWellsMenuOffersCopyUnlessTheClipboardHoldsThatFile)
{
    auto sheet = opened();
    std::shared_ptr<kx::ui::MenuItem> menu;
    // With an empty well the handler still returns true but adds no items, and it accepts a null
    // menu.
    EXPECT_TRUE(sheet->TWFileWell1_constructActionMenu(menu));
    EXPECT_TRUE(!menu || menu->Count() == 0);

    const QString zip = m_sandbox.path(QStringLiteral("well.zip"));
    writeFile(zip, "zip");
    QFile::link(zip, m_sandbox.path(QStringLiteral("link.zip")));
    writeFile(m_sandbox.path(QStringLiteral("other.zip")), "zip");
    sheet->TWFileWell1().folderitemValue(kx::FileItem(zip));
    // Files are compared by identity, not content or name: other.zip holds the same bytes yet
    // leaves Copy enabled, while link.zip leads to well.zip and disables it.
    const struct {
        const char* clipboard;
        bool enabled;
    } cases[] = {{nullptr, true}, {"other.zip", true}, {"well.zip", false}, {"link.zip", false}};
    for (const auto& c : cases) {
        // Cleared in every round, so the null case really meets an empty clipboard and no earlier
        // file is left.
        QGuiApplication::clipboard()->clear();
        if (c.clipboard)
            Tarnkit::folderitem(QGuiApplication::clipboard(), kx::FileItem(m_sandbox.path(QString::fromLatin1(c.clipboard))));
        std::shared_ptr<kx::ui::MenuItem> built = std::make_shared<kx::ui::MenuItem>();
        EXPECT_TRUE(sheet->TWFileWell1_constructActionMenu(built));
        ASSERT_EQ(built->Count(), 3);
        EXPECT_EQ(built->Item(0)->Text(), "Show In Finder");
        EXPECT_EQ(built->Item(2)->Text(), "Copy \"well.zip\"");
        EXPECT_EQ(built->Item(2)->Enabled(), c.enabled) << (c.clipboard ? c.clipboard : "empty");
    }

    // Choosing the copy item puts the well's file on the clipboard; the menu
    // opened again shows the item disabled.
    QGuiApplication::clipboard()->clear();
    std::shared_ptr<kx::ui::MenuItem> first = std::make_shared<kx::ui::MenuItem>();
    ASSERT_TRUE(sheet->TWFileWell1_constructActionMenu(first));
    ASSERT_TRUE(first->Item(2)->Enabled());
    // The handler receives the item that was built, so building and choosing are tested as one
    // path.
    sheet->TWFileWell1_menuAction(*first->Item(2));
    ASSERT_TRUE(Tarnkit::folderitemAvailable(QGuiApplication::clipboard()));
    EXPECT_EQ(Tarnkit::folderitem(QGuiApplication::clipboard()).nativePath(), zip);
    std::shared_ptr<kx::ui::MenuItem> again = std::make_shared<kx::ui::MenuItem>();
    ASSERT_TRUE(sheet->TWFileWell1_constructActionMenu(again));
    ASSERT_EQ(again->Count(), 3);
    EXPECT_FALSE(again->Item(2)->Enabled());
}

TEST_F(SupportRequestTest, TheFrameLineRunsAlongTheLeftRightAndBottomEdges)
{
    // The light frame colour is fully transparent; the dark one shows.
    macOSThemeColors::isDark = true;
    // Both values are static and shared by all windows. They are put back right after the picture
    // is taken, before an assertion can end the test.
    macOSThemeColors::needsUpdating = false;
    auto sheet = opened();
    sheet->Show();
    // RGB32 has no transparency, so the comparisons below see only the colours as they appear.
    const QImage image = screenshot(sheet->widget(), QStringLiteral("support-frame")).convertToFormat(QImage::Format_RGB32);
    macOSThemeColors::isDark = false;
    macOSThemeColors::needsUpdating = true;
    ASSERT_FALSE(image.isNull());
    const int w = image.width();
    const int h = image.height();
    // Each drawn edge differs from the background just inside it.
    EXPECT_NE(image.pixel(0, h / 2), image.pixel(3, h / 2));
    // Columns and rows count from 0, so w - 1 is the last column; w - 4 lies three pixels further
    // in. The other edges use the same distance.
    EXPECT_NE(image.pixel(w - 1, h / 2), image.pixel(w - 4, h / 2));
    EXPECT_NE(image.pixel(w / 2, h - 1), image.pixel(w / 2, h - 4));
    // The top edge lies outside the drawing area.
    EXPECT_EQ(image.pixel(w / 2, 0), image.pixel(w / 2, 3));
}

// The mail address "Create e-mail" opens (or copies, with Option held), read
// back by python3's urllib.parse.
class ScriptedUserInput : public Tarnkit::UserInput {
public:
    // Read on every query, so a test can hold or release Option by changing this field after the
    // object has been registered.
    bool option = false;
    QString clipboard;
    bool optionKeyDown() const override { return option; }
    // Keeps the text here, so the system clipboard stays untouched.
    void setClipboardText(const QString& text) override { clipboard = text; }
};

QJsonObject decodedMailto(const QString& address)
{
    // A mailto address has no host part, so urlsplit leaves the recipient in the path. Blank
    // fields are kept as empty strings, and a missing one becomes null. If python prints nothing,
    // the result is an empty object and the caller's comparisons fail.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys,urllib.parse as u\n"
                                 "p=u.urlsplit(sys.argv[1])\n"
                                 "q=dict(u.parse_qsl(p.query, keep_blank_values=True))\n"
                                 "print(json.dumps({'scheme':p.scheme,'to':u.unquote(p.path),'subject':q.get('subject'),"
                                 "'body':q.get('body')}))"),
                  address});
    EXPECT_TRUE(python.waitForFinished(30000));
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

TEST_F(SupportRequestTest, CreateEMailOpensAMailToTheMakerThatAsksForTheArchive)
{
    m_sandbox.installMailApplication();
    auto input = std::make_shared<ScriptedUserInput>();
    // The test keeps its own pointer to the registered object, to switch Option on later and read
    // the clipboard text.
    Tarnkit::registerUserInput(input);
    auto sheet = opened();
    // Next has to come first: the address carries the identifier, which exists only after a
    // collection.
    sheet->nextButton_Action();
    ASSERT_EQ(sheet->emailUUID.size(), 36);
    sheet->buttonCreateEMail_Action();
    QStringList mailtos;
    for (const auto& action : record->actions())
        for (const QString& argument : action.arguments)
            if (argument.startsWith(QStringLiteral("mailto:")))
                mailtos << argument;
    // Exactly one: none would mean that nothing opened, two that the mail opened twice.
    ASSERT_EQ(mailtos.size(), 1);
    const QJsonObject mail = decodedMailto(mailtos.first());
    EXPECT_EQ(mail.value("to").toString(), shell::settings::kSupportAddress);
    const QString subject = mail.value("subject").toString();
    EXPECT_TRUE(subject.startsWith(Tarnkit::infoLocalizedAppName() + " Support request [" + sheet->emailUUID + "]"))
        << subject.toStdString();
    EXPECT_TRUE(mail.value("body").toString().startsWith("Attach the file below\n\n"))
        << mail.value("body").toString().toStdString();

    // Option held: the same address goes to the clipboard, nothing opens.
    input->option = true;
    // Counted beforehand because the first mail is already in the record; an unchanged count shows
    // that nothing more was launched.
    const qsizetype before = record->actions().size();
    sheet->buttonCreateEMail_Action();
    EXPECT_EQ(record->actions().size(), before);
    EXPECT_TRUE(input->clipboard.startsWith("mailto:" + shell::settings::kSupportAddress + "?"))
        << input->clipboard.toStdString();
    // The decoded subjects are compared, which includes the identifier, so both ways refer to the
    // same archive.
    EXPECT_EQ(decodedMailto(input->clipboard).value("subject"), mail.value("subject"));
    // The registration is global and would otherwise reach into later tests.
    Tarnkit::registerUserInput(nullptr);
}

TEST_F(SupportRequestTest, AnUnwritableItemIsLoggedWithItsExplanationAndTheRestIsSent)
{
    // The team brings the code signing diagnostics into the list, the first of the two items whose
    // write is made to fail.
    auto team = DocumentSigningServices::services()->newTeam();
    team->setName("Sample Dev Ltd");
    team->setID("A1B2C3D4E5");
    document->codesigning()->setTeam(team);
    editor.log->append(QStringLiteral("a line"));
    // Fails by file name and only for writing, so the folder, the settings copy and the archive go
    // through.
    kx::FileItem::setFaultHook([](const QString& operation, const QString& path) {
        const QString name = QFileInfo(path).fileName();
        return operation == "write" && (name == "codesigningdianostics.txt" || name == "currentLog.log") ? ENOSPC : 0;
    });
    // Created before the sheet, so it catches messages from opening as well as from Next.
    kxtest::LogCapture log;
    auto sheet = opened();
    sheet->nextButton_Action();
    kx::FileItem::setFaultHook({});
    const struct {
        const char* lead;
        const char* file;
    } cases[] = {
        {"Unable to write the code signing diagnostics to disk because of an error: ", "codesigningdianostics.txt"},
        {"Unable to write the current log to disk because of an error: ", "currentLog.log"},
    };
    for (const auto& c : cases) {
        const kx::FileItem file = sheet->tempDirectory.child(QString::fromLatin1(c.file));
        // Exactly one message per failed item, so neither failure is passed over or reported
        // twice.
        const QStringList lines = log.lines.filter(QString::fromLatin1(c.lead));
        ASSERT_EQ(lines.size(), 1) << log.lines.join(u'\n').toStdString();
        // The system's words for the failure, the file, and the error number.
        EXPECT_TRUE(lines[0].startsWith(QString::fromLatin1(c.lead) + QStringLiteral("No space left on device")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(file.nativePath())) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith(" errorCode: " + QString::number(ENOSPC))) << lines[0].toStdString();
        // A failed write leaves no empty or partial file behind that could slip into the archive.
        EXPECT_FALSE(file.exists()) << c.file;
    }
    // The other material still reaches the archive.
    ASSERT_FALSE(sheet->zipFile.isNull());
    EXPECT_EQ(zipNames(sheet->zipFile), (QStringList{sheet->emailUUID + "/", sheet->emailUUID + "/mainData.plist"}));
}

// Follows a known password through the saved document and the logs, then looks for it in each
// unpacked member of the archive.
TEST_F(SupportRequestTest, TheUnpackedArchiveHoldsNoPassword)
{
    const QString password = QStringLiteral("abcd-efgh-ijkl-mnop");
    auto account = ASAccount::newBlank();
    account->name = QStringLiteral("Sample Account");
    account->appleID = QStringLiteral("dev@example.invalid");
    account->appleIDPassword = password;
    account->useKeychain = false;
    // A list shared by the whole program, emptied again at the end of the test.
    ASAccount::allAccounts = {account};

    // A document as the program saves it, bound to the account and a team,
    // and a log holding what a submission run writes about the account.
    auto team = DocumentSigningServices::services()->newTeam();
    team->setName("Sample Dev Ltd");
    team->setID("A1B2C3D4E5");
    document->codesigning()->setTeam(team);
    // The document is tied to the account by its ID.
    document->submission()->setAppleAccountID(account->ID);
    QString error;
    // Replaces the minimal settings file from SetUp with a real one; checking that one would say
    // nothing about what the program saves.
    ASSERT_TRUE(document->save(error)) << error.toStdString();
    editor.log->append(QStringLiteral("altool ") + account->altoolAccountInfo(false));
    // The password goes in as clear text here, so the log line depends on obscurePassword to leave
    // it out.
    editor.log->append(account->obscurePassword(QStringLiteral("notarytool --password ") + password));
    QDir().mkpath(m_sandbox.path(QStringLiteral("Logs")));
    writeFile(m_sandbox.path(QStringLiteral("Logs/previous.log")), "a previous run\n");
    document->previous = kx::FileItem(m_sandbox.path(QStringLiteral("Logs/previous.log")));

    auto sheet = opened();
    // The four rows are the diagnostics, the current log, the previous log and the settings, one
    // for each member expected below.
    ASSERT_EQ(sheet->Listbox1().rowCount(), 4) << captions(*sheet).join(u'|').toStdString();
    sheet->nextButton_Action();
    ASSERT_FALSE(sheet->zipFile.isNull());

    // Every member unpacked; the password in no letter case, and nothing left out.
    QProcess python;
    // Each member is unpacked before the search, since compression would hide the text from a
    // search of the archive's raw bytes. It prints name, size and True or False; both sides are
    // lowercased first.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import zipfile,sys\n"
                                 "z=zipfile.ZipFile(sys.argv[1])\n"
                                 "for n in sorted(z.namelist()):\n"
                                 "    if n.endswith('/'): continue\n"
                                 "    data=z.read(n)\n"
                                 "    print(n, len(data), sys.argv[2].lower().encode() in data.lower())"),
                  sheet->zipFile.nativePath(), password});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QStringList members = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QString top = sheet->emailUUID + "/";
    ASSERT_EQ(members.size(), 4) << members.join(u'|').toStdString();
    // In the same order as python's sorted(), so member i belongs to name i.
    const QStringList names = {"codesigningdianostics.txt", "currentLog.log", "mainData.plist", "previousLog.log"};
    for (int i = 0; i < members.size(); ++i) {
        // Works because none of the names contains a space; a line with more or fewer than three
        // fields stops the test.
        const QStringList fields = members[i].split(u' ');
        ASSERT_EQ(fields.size(), 3) << members[i].toStdString();
        EXPECT_EQ(fields[0], top + names[i]);
        // An empty member would pass the password check without meaning anything.
        EXPECT_GT(fields[1].toInt(), 0) << members[i].toStdString();
        EXPECT_EQ(fields[2], "False") << members[i].toStdString();
    }
    // The material does speak of the account: what is missing is only its password.
    EXPECT_TRUE(editor.log->allData().contains(account->appleID));
    ASAccount::allAccounts.clear();
}

} // namespace
