// Taking over a helper run on a document-window double: which window, what
// its log and progress list show, its source application, and the packing
// jobs started (or not) behind the finished wrap row.
#include "app/shell/HelperHandBack.h"
#include "app/shell/HandBackPlan.h"

#include "tests/app/shell/ShellWindowDouble.h"

#include "app/shell/AppDataFolder.h"

#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/FileTypes1.h"
#include "app/submission/accounts/ASAccount.h"

#include "shared/bridge/Foundation.h"
#include "shared/document/kxdPacking.h"
#include "shared/document/kxdSubmission.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/certificateProxy.h"
#include "shared/signing/codesigningTeam.h"
#include "shared/kit/PathTexts.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/Fixtures.h"
#include "tests/app/shell/ShellFixture.h"
#include "platform/system/PlatformHooks.h"
#include "platform/system/StandardFolders.h"

#include <QDir>

namespace kxtest {
namespace {

// Hand-back URLs are built here, run through HelperHandBack, and judged by the rows, log lines,
// records and source that reach a document window. The fixture replaces the factory in
// WindowRegistry, so a window the shell makes is a double that it also keeps in m_windows. Tests
// save a document, encode its path into a URL and call handBack, whose origin decides whether the
// run counts as a helper's. Two tests near the end swap in another factory and check the same path
// on documentPartsWindow, with packing recorded instead of queued. The factories capture fixture
// or test state, so TearDown has to clear the registry after each test.
class HandBackTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the paths below come from m_sandbox, which is
        // inherited from it.
        ShellTest::SetUp();
        WindowRegistry::instance().document.make = [this] {
            // The shell and m_windows share each double, so a test can still inspect a window
            // whatever the shell does with its own pointer.
            auto window = std::make_shared<ShellWindowDouble>();
            m_windows.append(window);
            return window;
        };
        m_app = m_sandbox.path("Build/Sample.app");
        makeSampleApp(m_app);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the factory holds `this` and must be gone before the fixture
        // is, then the shell's windows and the list are let go, and the base fixture is torn down
        // last.
        WindowRegistry::reset();
        ShellWindows::reset();
        m_windows.clear();
        ShellTest::TearDown();
    }
    // A saved document packing as asked, on channel 1.
    QString saveDocument(const QString& name, bool zip, bool autoPackDisabled = false)
    {
        const QString path = m_sandbox.path(name);
        // The name may contain a folder, as in "Docs/Sample.kx4", which has to exist before the
        // document is saved into it.
        QDir().mkpath(QFileInfo(path).path());
        auto document = kestrixDocument::create();
        document->setFile(kx::FileItem(path));
        document->setChannel(1);
        // All three formats are set explicitly, so zip=false gives a document that packs nothing,
        // whatever a new document's defaults are.
        document->packing()->setMakeZipFile(zip);
        document->packing()->setMakeAppleInstaller(false);
        document->packing()->setMakeDMGFile(false);
        document->packing()->setAutoPackDisabled(autoPackDisabled);
        QString error;
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. A failed save is reported, but the path
        // is still returned.
        EXPECT_TRUE(document->save(error)) << error.toStdString();
        return path;
    }
    bool handBack(const QByteArray& url, QString& error,
                  HelperHandBack::Origin origin = HelperHandBack::Origin::helperRun)
    {
        // Hands over the parsed table, not the raw URL. The origin is a separate argument and does
        // not come from the URL's text; helperRun is the default, so tests of an unvouched run
        // must ask for it.
        return HelperHandBack::continueProcessingFromHelper(URLValueTable::parse(url), error, origin);
    }
    // Slashes, "&" and "=" are encoded too, so a path cannot break up the key=value pairs around
    // it: "/gone/A.app" becomes "%2Fgone%2FA.app".
    QByteArray encoded(const QString& path) const { return QUrl::toPercentEncoding(path); }

    kx::ManualClock m_clock;
    QList<std::shared_ptr<ShellWindowDouble>> m_windows;
    QString m_app;
};

TEST_F(HandBackTest, ARunIsTakenOverInADocumentWindow)
{
    const QString document = saveDocument("Docs/Sample.kx4", true);
    QString error;
    // The log value carries an encoded newline (%0A) between two encoded spaces (%20), so it has
    // to arrive as two separate log entries, ahead of those the hand-back adds itself.
    ASSERT_TRUE(handBack("kx4://continue=" + encoded(m_app) + "&useDocument=" + encoded(document)
                             + "&channel=1&log=line%201%0Aline%202",
                         error))
        << error.toStdString();
    ASSERT_EQ(m_windows.size(), 1);
    ShellWindowDouble& window = *m_windows.first();
    EXPECT_EQ(window.document()->file().nativePath(), document);
    EXPECT_EQ(window.log, (QStringList{"line 1", "line 2", "document via: helper path: " + Tarnkit::shortpath(document),
                                       "Set source application to " + Tarnkit::shortpath(m_app)}));
    // Rows are compared in order: the channel header, the finished application row, then the
    // packing request. start=1 means the jobs start at once; the test flag further down turns it
    // into start=0.
    EXPECT_EQ(window.rows, (QStringList{"header " + kestrixDocument::channelDisplayName(1), "row Sample.app",
                                        "packing Sample.app start=1 position=-1"}));
    ASSERT_EQ(window.records.size(), 1);
    const kxdProgressItem& record = *window.records.first();
    EXPECT_EQ(record.bundleIdentifier, QStringLiteral("com.example.sample"));
    // Job none with task completed is how the row shows a wrap that is already over. The item
    // describes the result, so its file is the application named by "continue".
    EXPECT_EQ(record.currentJob(), kxdProgressItem::none);
    EXPECT_EQ(record.currentTask(), kxdProgressItem::completed);
    EXPECT_EQ(record.filePath(), m_app);
    EXPECT_EQ(record.channel, 1u);
    EXPECT_TRUE(window.calls.contains(QStringLiteral("page 5")));
    EXPECT_TRUE(window.window().visible());

    // The same document again: the window is reused and its old rows go,
    // unless it is busy or the user keeps progress.
    for (const bool busy : {false, true}) {
        // The idle round runs first and replaces the three old rows with three new ones. The busy
        // round then appends three more, giving six.
        window.busy = busy;
        ASSERT_TRUE(handBack("kx4://continue=" + encoded(m_app) + "&useDocument=" + encoded(document) + "&test=yes", error));
        EXPECT_EQ(m_windows.size(), 1);
        // This URL names no channel, so the header is the one for channel 0. In the busy round the
        // first three rows are still those of the idle round, and what shows the new run was added
        // is the row count.
        EXPECT_EQ(window.rows.first(), "header " + kestrixDocument::channelDisplayName(0));
        EXPECT_EQ(window.rows.at(2), QStringLiteral("packing Sample.app start=0 position=-1"));
        EXPECT_EQ(window.rows.size(), busy ? 6 : 3);
    }
    window.busy = false;
    // The program's standard domain (its bundle identifier when it runs).
    (void)kx::ns::UserDefaults::standard().setBool(true, QStringLiteral("dontClearProgress"));
    ASSERT_TRUE(handBack("kx4://continue=" + encoded(m_app) + "&useDocument=" + encoded(document), error));
    EXPECT_EQ(window.rows.size(), 9);
}

TEST_F(HandBackTest, PackingChoices)
{
    // Each case is one URL ending plus the packing settings of the saved document. "packPack"
    // leaves out the finished application row and packs even when Auto-Pack is disabled, while
    // "test" keeps the row and creates the jobs without starting them.
    struct Case {
        const char* name;
        bool zip;
        bool autoPackDisabled;
        QByteArray extra;
        QStringList rows;   // after the header
    };
    const QString disabled = QStringLiteral(
        "message Auto-Pack is disabled, please select \"Auto-Pack\" on the \"Packing\" pane to re-enable.");
    const QList<Case> cases = {
        {"no packing format", false, false, {}, {"row Sample.app"}},
        {"auto-pack disabled", true, true, {}, {"row Sample.app", disabled}},
        {"auto-pack disabled, pack only", true, true, "&packPack=1", {"packing Sample.app start=1 position=-1"}},
        {"pack only", true, false, "&packPack=yes", {"packing Sample.app start=1 position=-1"}},
        {"test", true, false, "&test=TRUE", {"row Sample.app", "packing Sample.app start=0 position=-1"}},
        {"test read as false", true, false, "&test=no", {"row Sample.app", "packing Sample.app start=1 position=-1"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh file name per case (0.kx4, 1.kx4 and so on) means a fresh document and so a new
        // window. Reusing one name would bring back the earlier window, and its state would mix
        // with the new case.
        const QString document = saveDocument(QStringLiteral("Docs/%1.kx4").arg(index++), c.zip, c.autoPackDisabled);
        QString error;
        ASSERT_TRUE(handBack("kx4://continue=" + encoded(m_app) + "&useDocument=" + encoded(document) + c.extra, error));
        const ShellWindowDouble& window = *m_windows.last();
        EXPECT_EQ(window.rows.mid(1), c.rows);
        EXPECT_EQ(window.log.contains(QStringLiteral("packPack: ") + URLValueTable::parse("kx4://" + c.extra.mid(1)).value("packPack")
                                      + QStringLiteral(" (-1)")),
                  c.extra.startsWith("&packPack"));
    }
}

TEST_F(HandBackTest, RunsThatCannotBeTakenOver)
{
    const QString document = saveDocument("Docs/Sample.kx4", false);
    // An empty plain file passes the check that something exists at the path, so this case gets as
    // far as opening it as an application and fails there.
    const QString notAnApp = m_sandbox.path("notes.txt");
    QFile text(notAnApp);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    struct Case {
        const char* name;
        QByteArray url;
        // Only the start is compared, because the message for a file that is no application goes
        // on with the text of the underlying error.
        QString error;   // its start
    };
    const QList<Case> cases = {
        {"no such application", "kx4://continue=%2Fgone%2FA.app", "Can not find a file at /gone/A.app"},
        {"a relative path", "kx4://continue=Build%2FSample.app", "Can not find a file at Build/Sample.app"},
        {"no application", "kx4://continue=" + encoded(notAnApp), "Unable to open the application \"notes.txt\" error: \""},
        {"no such document", "kx4://continue=" + encoded(m_app) + "&useDocument=%2Fgone.kx4",
         "Can not find the document file at \"/gone.kx4\"."},
        {"a relative document", "kx4://continue=" + encoded(m_app) + "&useDocument=Docs%2FSample.kx4",
         "Can not find the document file at \"Docs/Sample.kx4\"."},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(handBack(c.url, error)) << c.name;
        EXPECT_TRUE(error.startsWith(c.error)) << c.name << ": " << error.toStdString();
    }
    // A refused hand-back must fail before it asks for a window; otherwise the user would be left
    // with an empty one. This covers the document errors too, where the application itself is
    // good.
    EXPECT_TRUE(m_windows.isEmpty());
}

// Without "useDocument" the document comes through the data folder's index;
// a source application that is gone leaves the window's as it was.
TEST_F(HandBackTest, TheDocumentThroughTheIndexAndTheOriginalApplication)
{
    const QString original = m_sandbox.path("Source/Sample.app");
    makeSampleApp(original);
    QString error;
    ASSERT_TRUE(handBack("kx4://continue=" + encoded(m_app) + "&originalApp=" + encoded(original), error)) << error.toStdString();
    ASSERT_EQ(m_windows.size(), 1);
    ShellWindowDouble& window = *m_windows.first();
    const QString made = window.document()->file().nativePath();
    // No document existed, so one was made in the data folder and named after the application. The
    // log entry below says "identifier" where a document named in the URL says "helper".
    EXPECT_TRUE(made.endsWith(QStringLiteral("/Kestrix 4 Data/Documents/Sample.kx4"))) << made.toStdString();
    EXPECT_TRUE(window.log.contains("document via: identifier path: " + Tarnkit::shortpath(made)));
    EXPECT_TRUE(window.log.contains("Set source application to " + Tarnkit::shortpath(original)));
    ASSERT_TRUE(window.source);
    EXPECT_EQ(window.source->file().nativePath(), original);

    // Emptied so that the check for an absent "Set source application" entry looks at the second
    // run alone; the first run did write one.
    window.log.clear();
    ASSERT_TRUE(handBack("kx4://continue=" + encoded(m_app) + "&originalApp=%2Fgone%2FSample.app", error));
    // Still one window: the second run found the document made by the first through the index and
    // reused its window.
    EXPECT_EQ(m_windows.size(), 1);
    EXPECT_FALSE(window.log.join('\n').contains(QStringLiteral("Set source application")));
    // The result was taken over although its original is gone, so a path that no longer exists
    // neither fails the hand-back nor clears the source.
    EXPECT_EQ(window.source->file().nativePath(), original);
}

// The document's application moved to the Trash and another put at its
// place: a run handed back with the trashed one as its original makes the
// one at the document's place the source and says so (with nothing there,
// the source stays); one whose result lies in the Trash is refused.
TEST_F(HandBackTest, AnApplicationInTheTrashIsNeverTakenOver)
{
    const QString original = m_sandbox.path("Source/Sample.app");
    makeSampleApp(original);
    QString error;
    ASSERT_TRUE(handBack("kx4://continue=" + encoded(m_app) + "&originalApp=" + encoded(original), error)) << error.toStdString();
    ASSERT_EQ(m_windows.size(), 1);
    ShellWindowDouble& window = *m_windows.first();
    ASSERT_TRUE(window.source);

    const QString trash = kx::system::folders::userTrash();
    ASSERT_TRUE(QDir().mkpath(trash));
    const QString trashed = trash + "/Sample.app";
    // A rename moves the bundle itself, so the application the document was bound to now lies in
    // the Trash, while makeSampleApp puts a different one at the old path.
    ASSERT_TRUE(QDir().rename(original, trashed));
    makeSampleApp(original);
    // The same sentence is expected twice, once as a log entry and once as the title of a caution
    // row.
    const QString said = "Sample.app was moved to the Trash; the one now at " + Tarnkit::shortpath(original) + " is used.";

    window.log.clear();
    window.rows.clear();
    ASSERT_TRUE(handBack("kx4://continue=" + encoded(m_app) + "&originalApp=" + encoded(trashed), error)) << error.toStdString();
    EXPECT_EQ(window.source->file().nativePath(), original);
    EXPECT_TRUE(window.log.contains(said)) << window.log.join('\n').toStdString();
    EXPECT_TRUE(window.log.contains("Set source application to " + Tarnkit::shortpath(original)));
    // The list holds whole entries, so this must match exactly. The double writes a caution as
    // title, " | " and detail; ending at the bar means this one has no detail.
    EXPECT_TRUE(window.rows.contains("caution " + said + " | ")) << window.rows.join('\n').toStdString();

    // Nothing at the document's place: the source stays as it was.
    const std::shared_ptr<TWSourceApplication> before = window.source;
    // The second bundle needs another name because the Trash already holds a Sample.app.
    ASSERT_TRUE(QDir().rename(original, trash + "/Sample 2.app"));
    window.log.clear();
    ASSERT_TRUE(handBack("kx4://continue=" + encoded(m_app) + "&originalApp=" + encoded(trashed), error)) << error.toStdString();
    EXPECT_EQ(window.source, before);
    EXPECT_FALSE(window.log.join('\n').contains("Set source application")) << window.log.join('\n').toStdString();

    // A result in the Trash is not packed, whatever the original.
    const QString trashedResult = trash + "/Release/Sample.app";
    makeSampleApp(trashedResult);
    const qsizetype rowsBefore = window.rows.size();
    EXPECT_FALSE(handBack("kx4://continue=" + encoded(trashedResult), error));
    EXPECT_EQ(error, "The application at " + trashedResult + " lies in the Trash; nothing is packed or submitted from there.");
    // The window already open for the document must not gain a header or any other row from a
    // refused run.
    EXPECT_EQ(window.rows.size(), rowsBefore);
}

// A hand-back that only the user vouched for (any program can send the URL)
// shows the run where a helper's would, but leaves the document's source
// application alone, whether the document came from the URL or the index;
// and no finished wrap row claims the program wrapped it: a caution says it
// did not, and the packing jobs start from the application as it is.
TEST_F(HandBackTest, AnUnvouchedRunNeverBindsItsApplication)
{
    // One document packs a zip and the other nothing, to show that the caution appears in both
    // cases and does not depend on packing.
    const QString document = saveDocument("Docs/Sample.kx4", true);
    const QString unpacked = saveDocument("Docs/Unpacked.kx4", false);
    const QString original = m_sandbox.path("Source/Sample.app");
    makeSampleApp(original);
    const QString evil = m_sandbox.path("tmp/Evil.app");
    makeSampleApp(evil);
    // Title and detail are joined by " | ". The whole text is compared, so a change of wording in
    // the hand-back has to be made here as well.
    const QString caution = "caution \"Evil.app\" was not wrapped by Kestrix | The request to continue came without "
                            "the token of a Kestrix helper run, so nothing here vouches for how it was wrapped and "
                            "signed. Any packing starts from the application as it is at "
                            + Tarnkit::shortpath(evil) + ".";
    // Packing still starts at once for an unvouched run; what changes is the caution in place of
    // the finished row, not the jobs.
    const QString packing = "packing Evil.app start=1 position=-1";
    struct Case {
        const char* name;
        QByteArray url;
        QStringList rows;   // after the header
    };
    const QList<Case> cases = {
        {"the named document", "kx4://continue=" + encoded(evil) + "&useDocument=" + encoded(document) + "&channel=1",
         {packing, caution}},
        {"a document that packs nothing", "kx4://continue=" + encoded(evil) + "&useDocument=" + encoded(unpacked),
         {caution}},
        {"pack only", "kx4://continue=" + encoded(evil) + "&useDocument=" + encoded(document) + "&packPack=1",
         {packing, caution}},
        {"the document through the index", "kx4://continue=" + encoded(evil) + "&channel=1", {}},
        {"with an original application", "kx4://continue=" + encoded(evil) + "&originalApp=" + encoded(original), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are emptied for each case. If the shell still knew the window of an earlier
        // case, it would reuse it, and first() would not be a window made for this URL.
        m_windows.clear();
        ShellWindows::reset();
        QString error;
        ASSERT_TRUE(handBack(c.url, error, HelperHandBack::Origin::unvouched)) << error.toStdString();
        ASSERT_EQ(m_windows.size(), 1);
        const ShellWindowDouble& window = *m_windows.first();
        EXPECT_FALSE(window.source);
        EXPECT_FALSE(window.calls.join('\n').contains(QStringLiteral("setSourceApp")));
        EXPECT_FALSE(window.log.join('\n').contains(QStringLiteral("Set source application")));
        EXPECT_TRUE(window.log.contains(QStringLiteral("The source application stays as it was: this run was not "
                                                       "handed back by a Kestrix helper run.")));
        EXPECT_FALSE(window.rows.contains(QStringLiteral("row Evil.app"))) << window.rows.join('\n').toStdString();
        // The caution has to come last, after any packing row, since its text speaks of the
        // packing that starts.
        EXPECT_EQ(window.rows.last(), caution) << window.rows.join('\n').toStdString();
        if (!c.rows.isEmpty()) {
            EXPECT_EQ(window.rows.mid(1), c.rows);
        }
    }

    // The same hand-back from a helper run shows its finished row, no caution.
    m_windows.clear();
    ShellWindows::reset();
    QString error;
    // The URL of the first case again, now as a helper run: the row for Evil.app is back, and
    // packing follows it. The origin alone makes the difference.
    ASSERT_TRUE(handBack("kx4://continue=" + encoded(evil) + "&useDocument=" + encoded(document) + "&channel=1", error));
    EXPECT_EQ(m_windows.first()->rows.mid(1), (QStringList{"row Evil.app", packing}));
}

// What the prompt names: the document given, else the index's one, else none
// (one would be made); looking makes nothing.
TEST_F(HandBackTest, TheDocumentAHandBackWouldChange)
{
    const QString document = saveDocument("Docs/Sample.kx4", false);
    const auto lookUp = [this](const QByteArray& url) {
        // An empty path stands for "no document", so the tests below compare with an empty string.
        return HelperHandBack::documentForHandBack(URLValueTable::parse(url)).nativePath();
    };
    const QString documents = AppDataFolder::dataDocumentsFolder().nativePath();
    EXPECT_EQ(lookUp("kx4://continue=" + encoded(m_app)), QString());
    // Proves that the lookup has no side effect: an actual hand-back of the same URL would have
    // made a document in this folder.
    EXPECT_FALSE(QFileInfo::exists(documents)) << "looking made a document";
    EXPECT_EQ(lookUp("kx4://continue=" + encoded(m_app) + "&useDocument=" + encoded(document)), document);
    EXPECT_EQ(lookUp("kx4://continue=%2Fgone%2FA.app"), QString());

    QString error;
    // Nothing has created the data folder's alias directory at this point, and the index entry is
    // written only after it exists.
    ASSERT_TRUE(QDir().mkpath(AppDataFolder::dataAliasesFolder().nativePath()));
    // The index maps a bundle identifier to a document. This is the identifier of the sample
    // application, so the URL that found nothing above now leads to the saved document, without
    // naming it.
    ASSERT_TRUE(AppDataFolder::setDocumentForIdentifier(kx::FileItem(document), QStringLiteral("com.example.sample"),
                                                        error))
        << error.toStdString();
    EXPECT_EQ(lookUp("kx4://continue=" + encoded(m_app)), document);
}

// What the prompt tells Continue would do, as the hand-back would do it: the
// application, the document (an open window's own settings), the archives of
// the URL's channel, the identities that sign them and, with Auto-Submit on,
// the account they go to Apple under. Looking makes nothing.
TEST_F(HandBackTest, WhatAHandBackWouldDo)
{
    // The account list is static and outlives a test. It is reset here as well as at the end, so
    // neither accounts left by an earlier test nor the one added below can affect another.
    ASAccount::resetForTesting();
    const QString documentPath = saveDocument("Docs/Sample.kx4", true);
    QString error;
    // A hand-back first, just to get the document's window open. The settings changed below are
    // never saved, so a plan that read the file instead of the open document would fail the cases.
    ASSERT_TRUE(handBack("kx4://continue=" + encoded(m_app) + "&useDocument=" + encoded(documentPath), error))
        << error.toStdString();
    ASSERT_EQ(m_windows.size(), 1);
    const std::shared_ptr<kestrixDocument> document = m_windows.first()->document();
    const std::shared_ptr<TWSourceApplication> sample = TWSourceApplication::createWithFile(kx::FileItem(m_app), error);
    ASSERT_TRUE(sample);
    const QString application = "Sample " + sample->version() + " (com.example.sample)";

    // The open window's settings, not the saved ones: every format, a team
    // with its roles, an account, Auto-Submit for channel 1.
    document->packing()->setDeveloperIDFormats(1 | 2 | 4);
    document->packing()->setInternalAppStoreFormats(2);
    auto team = codesigningTeam::create();
    team->name = QStringLiteral("Sample Dev Ltd");
    team->ID = QString::fromLatin1(kFixtureTeamID);
    // Builds an identity without any certificate being installed: the placeholder is marked valid
    // and given the summary text that the plan is expected to show.
    const auto role = [](const QString& summary) {
        auto made = certificateProxy::notInstalled(QStringLiteral("Role"));
        made->setStatus(certificateProxy::statusValid);
        made->subjectSummary = summary;
        return made;
    };
    team->developerIDApplication = role("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)");
    team->developerIDInstaller = role("Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)");
    team->appStoreInstaller = role("3rd Party Mac Developer Installer: Sample Dev Ltd (A1B2C3D4E5)");
    document->codesigning()->setTeam(std::make_shared<Security::DocumentTeam>(team));
    auto account = ASAccount::newBlank();
    account->name = QStringLiteral("Release");
    account->appleID = QStringLiteral("anna@example.com");
    // The document stores only the account's ID, so the account itself has to be in the shared
    // list for its name to be found.
    ASAccount::allAccounts.append(account);
    document->submission()->setAppleAccountID(account->ID);
    document->submission()->setAutoSubmit(1);

    const QByteArray named = "kx4://continue=" + encoded(m_app) + "&useDocument=" + encoded(documentPath);
    const QString installer = "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)";
    const QString image = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";
    const QString release = "Release (anna@example.com)";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QByteArray url;
        HandBackPlan plan;
    };
    const QStringList all = {"zip archive", "installer package", "disk image"};
    // The cases form a sequence: each prepare step changes the same open document and is not
    // undone. Once Auto-Submit is off, later plans have no account; once the team is gone, no
    // identities. A case inserted in the middle or moved would therefore need different
    // expectations.
    const QList<Case> cases = {
        {"everything", {}, named + "&channel=1", {application, documentPath, all, {}, true, installer, image, release}},
        {"jobs made only", {}, named + "&channel=1&test=yes",
         {application, documentPath, all, {}, false, installer, image, release}},
        {"the internal channel: its formats, never submitted", {}, named + "&channel=8",
         {application, documentPath, {"installer package"}, {}, true,
          "3rd Party Mac Developer Installer: Sample Dev Ltd (A1B2C3D4E5)", {}, {}}},
        {"Auto-Submit off", [&] { document->submission()->setAutoSubmit(0); }, named + "&channel=1",
         {application, documentPath, all, {}, true, installer, image, {}}},
        {"no team", [&] { document->codesigning()->setTeam(nullptr); }, named + "&channel=1",
         {application, documentPath, all, {}, true, {}, {}, {}}},
        {"Auto-Pack disabled", [&] { document->packing()->setAutoPackDisabled(true); }, named + "&channel=1",
         {application, documentPath, {}, "Auto-Pack is disabled", true, {}, {}, {}}},
        {"pack only", {}, named + "&channel=1&packPack=1", {application, documentPath, all, {}, true, {}, {}, {}}},
        {"no archives on the document's channel", [&] { document->packing()->setDeveloperIDFormats(0); },
         named + "&channel=8", {application, documentPath, {}, "the document makes no archives", true, {}, {}, {}}},
        {"no application", {}, "kx4://continue=%2Fgone%2FA.app&useDocument=" + encoded(documentPath),
         {{}, documentPath, {}, "the document makes no archives", true, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Most cases prepare nothing, and calling an empty std::function would throw.
        if (c.prepare)
            c.prepare();
        const HandBackPlan plan = HelperHandBack::planForHandBack(URLValueTable::parse(c.url));
        EXPECT_EQ(plan.application, c.plan.application);
        EXPECT_EQ(plan.document, c.plan.document);
        EXPECT_EQ(plan.formats, c.plan.formats);
        EXPECT_EQ(plan.nothingPacked, c.plan.nothingPacked);
        EXPECT_EQ(plan.startsNow, c.plan.startsNow);
        EXPECT_EQ(plan.installerIdentity, c.plan.installerIdentity);
        EXPECT_EQ(plan.diskImageIdentity, c.plan.diskImageIdentity);
        EXPECT_EQ(plan.submissionAccount, c.plan.submissionAccount);
    }

    // No document yet: the new-document settings, and none is made.
    const HandBackPlan fresh = HelperHandBack::planForHandBack(URLValueTable::parse("kx4://continue=" + encoded(m_app)));
    EXPECT_EQ(fresh.application, application);
    EXPECT_TRUE(fresh.document.isEmpty());
    EXPECT_TRUE(fresh.submissionAccount.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(AppDataFolder::dataDocumentsFolder().nativePath())) << "looking made a document";
    ASAccount::resetForTesting();
}

} // namespace
} // namespace kxtest

#include "app/document/runs/documentRuns.h"
#include "app/document/window/documentRunLauncher.h"
#include "app/document/window/scriptEditorV4RG2.h"
#include "tests/app/document/window/WindowParts.h"
#include "app/progress/jobs/workplace.h"
#include "app/controls/small/windowLog.h"
#include "app/controls/views/TWStackView.h"
#include "app/document/header/cGroupAppInfoShort.h"
#include "app/core/kit/DocumentShellServices.h"

namespace kxtest {
namespace {

// The runs of the program's document window, its packing recorded instead
// of queued.
class PackRecordingRuns : public documentRuns {
public:
    // The list is held by reference and belongs to the test, so it must live for as long as
    // packing can be asked for. Host and queue are passed on to the base class.
    PackRecordingRuns(documentRunHost& host, workplace::JobQueue& jobs, QStringList& packed)
        : documentRuns(host, jobs), m_packed(packed)
    {
    }
    // Does not call the base method, so no packing job or row is made. An entry reads like
    // "Sample.app start=1 position=-1", the form the window double uses after its "packing "
    // prefix.
    void addPackingItemsToProgressWithProgressItem(const std::shared_ptr<kxdProgressItem>& item, bool startNow,
                                                   const std::shared_ptr<dynamicTextReplacement>&,
                                                   std::int64_t position) override
    {
        m_packed << QStringLiteral("%1 start=%2 position=%3").arg(item->identifier).arg(startNow).arg(position);
    }

private:
    QStringList& m_packed;
};

// The document windows the shell makes from here on: the last one kept in
// `made`, what it hands to packing recorded in `packed`.
void recordDocumentWindows(workplace::JobQueue& jobs, std::shared_ptr<documentPartsWindow>& made, QStringList& packed)
{
    // Replaces the factory installed by SetUp, so m_windows stays empty in these tests. The
    // captures refer to locals of the test, which end before TearDown resets the registry; no
    // window may be requested in between.
    WindowRegistry::instance().document.make = [&made, &packed, &jobs] {
        made = std::make_shared<documentPartsWindow>(jobs);
        documentRunLauncher& launcher = made->runLauncher();
        // The launcher owns the recorder and is also its host. The exchange happens before the
        // window is returned, so a hand-back cannot reach the ordinary runs first.
        launcher.setRuns(std::make_unique<PackRecordingRuns>(launcher, jobs, packed));
        return made;
    };
}

TEST_F(HandBackTest, TheHandBackReachesTheDocumentWindow)
{
    // Declared before `made`, and so destroyed after it, because the window and its runs were
    // given the queue by reference.
    workplace::JobQueue jobs;
    std::shared_ptr<documentPartsWindow> made;
    QStringList packed;
    recordDocumentWindows(jobs, made, packed);
    const QString document = saveDocument("Docs/Sample.kx4", true);
    QString error;
    ASSERT_TRUE(handBack("kx4://continue=" + encoded(m_app) + "&useDocument=" + encoded(document)
                             + "&channel=1&log=line%201%0Aline%202",
                         error))
        << error.toStdString();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->document()->file().nativePath(), document);
    EXPECT_TRUE(made->visible());
    EXPECT_EQ(made->pageStack().mcurrentPage(), 5);
    // The double shows three rows for such a run. Here there are two, because the recorder takes
    // the packing request and adds no row for it.
    EXPECT_EQ(made->progressRowCount(), 2) << "the header and the application's row";
    EXPECT_EQ(packed, QStringList{QStringLiteral("Sample.app start=1 position=-1")});
    EXPECT_TRUE(made->progressPane().log()->allData().contains(QStringLiteral("line 2")));
    EXPECT_EQ(made->controls().appInfo().dropHighlightRing(), false);
    made->Close();
}

// On the program's document window: the run a helper handed back points the
// document's Last-Sources link at its application; the same URL without the
// helper's token shows the run but leaves the link and the source as they were.
TEST_F(HandBackTest, OnlyAHelperRunRepointsTheLastSource)
{
    // Points the window's services at the test's data folder, where the link is looked for below.
    // The setting is global, hence the reset at the end of the test.
    DocumentShellServices::instance().dataLastSourcesFolder = [] { return AppDataFolder::dataLastSourcesFolder(); };
    workplace::JobQueue jobs;
    std::shared_ptr<documentPartsWindow> made;
    QStringList packed;
    recordDocumentWindows(jobs, made, packed);
    const QString document = saveDocument("Docs/Sample.kx4", false);
    const QString evil = m_sandbox.path("tmp/Evil.app");
    makeSampleApp(evil);
    QString error;
    ASSERT_TRUE(handBack("kx4://continue=" + encoded(m_app) + "&useDocument=" + encoded(document), error))
        << error.toStdString();
    ASSERT_TRUE(made);
    // The link is named after the document's UUID, so it belongs to the document and not to its
    // file name or application.
    const QString link = AppDataFolder::dataLastSourcesFolder().child(made->document()->UUID).nativePath();
    // An ASSERT, because the later checks that the link did not move mean nothing unless it was
    // set by the helper run first.
    ASSERT_EQ(QFileInfo(link).symLinkTarget(), m_app);
    ASSERT_TRUE(made->document()->sourceApp);
    EXPECT_EQ(made->document()->sourceApp->file().nativePath(), m_app);

    const int rows = made->progressRowCount();
    ASSERT_TRUE(handBack("kx4://continue=" + encoded(evil) + "&useDocument=" + encoded(document), error,
                         HelperHandBack::Origin::unvouched))
        << error.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), m_app);
    EXPECT_EQ(made->document()->sourceApp->file().nativePath(), m_app);
    // At least as many rows, not more: the idle window may clear its old rows first, and a header
    // with a caution then replaces a header with a finished row.
    EXPECT_GE(made->progressRowCount(), rows) << "the run itself is shown";
    made->Close();
    DocumentShellServices::reset();
}

} // namespace
} // namespace kxtest
