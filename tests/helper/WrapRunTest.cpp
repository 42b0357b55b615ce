// The wrap run of the deploy, debug and scan modes, through the built kxhelper
// with the stand-in tools: what each mode does to the application, where the
// result goes, what is handed back to the GUI, and the files it leaves. The
// end of a run that cannot be staged through the program (a move that fails,
// a debug run after an error record) is driven in process.

#include "helper/App.h"
#include "helper/HelperKeychain.h"
#include "helper/helperProgress.h"
#include "helper/localizedLogging.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/DocumentSigningServices.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/document/kxMessageObject.h"
#include "shared/document/kxdCleaning.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/document/kxdSFOFile.h"
#include "shared/document/kxdSingleFileOptions.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/AtomicSave.h"
#include "shared/kit/HandBackTokens.h"
#include "shared/signing/TeamText.h"

#include "platform/core/Clock.h"
#include "platform/core/FileItem.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/StandardFolders.h"

#include "tests/helper/DeliveryListener.h"
#include "tests/helper/InProcessRun.h"
#include "tests/helper/WrapKit.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>

#include <sched.h>

namespace kxtest {
namespace {

// Where the document sends the result: in place, a folder elsewhere, or a path.
struct Destination {
    qint64 options = 0;
    QString path;
    QString subFolder = {};
};

struct DocumentSetup {
    quint64 channel = 2;
    Destination destination;
    bool team = false;
    quint64 hardenRuntime = 2; // the App Store channel's bit
    // Files beside a single executable that are signed with it.
    QStringList signedWithExecutable = {};
};

// One helper log line as printMessage writes it.
QString logLine(const QString& key, const QString& text)
{
    return (key + QLatin1Char(':')).leftJustified(20, QLatin1Char(' '), true) + QLatin1Char(' ') + text;
}

bool isUniversal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(4) == QByteArray::fromHex("cafebabe");
}

// Every entry below a folder with its kind, permissions and content digest,
// sorted: two equal listings mean the folder was left as it was.
QStringList treeState(const QString& root)
{
    QStringList items;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString entry = QDir(root).relativeFilePath(info.filePath()) + QString(" %1").arg(int(info.permissions()), 0, 16);
        if (info.isSymLink()) {
            entry += " -> " + info.symLinkTarget();
        } else if (info.isFile()) {
            QFile file(info.filePath());
            entry += file.open(QIODevice::ReadOnly)
                ? " " + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()
                : QByteArray(" unreadable");
        } else {
            entry += "/";
        }
        items << entry;
    }
    items.sort();
    return items;
}

QMap<QString, QString> urlPairs(const QString& url, QStringList* order = nullptr)
{
    QMap<QString, QString> pairs;
    for (const QString& pair : url.mid(QStringLiteral("kx4://").size()).split(QLatin1Char('&'))) {
        const qsizetype at = pair.indexOf(QLatin1Char('='));
        if (order)
            order->append(pair.left(at));
        pairs.insert(pair.left(at), QUrl::fromPercentEncoding(pair.mid(at + 1).toLatin1()));
    }
    return pairs;
}

// The log a hand-back's token carries (its token is used up).
QString carriedLog(const QString& url)
{
    QString log;
    EXPECT_TRUE(HandBackTokens::redeem(url.toUtf8(), kx::SystemClock(), &log)) << url.toStdString();
    return log;
}

// Every command line holding "kx4:" that it sees until its standard input
// closes, polled in /proc; "ready" once it has looked everywhere once.
constexpr const char* kCommandLineWatcher = R"(
import os, select, sys
seen, ready = set(), False
while not select.select([sys.stdin], [], [], 0)[0]:
    for pid in os.listdir('/proc'):
        if not pid.isdigit() or int(pid) == os.getpid():
            continue
        try:
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                line = f.read()
        except OSError:
            continue
        if b'kx4:' in line:
            seen.add(line.replace(b'\0', b' ').decode('utf-8', 'replace'))
    if not ready:
        print('ready', flush=True)
        ready = True
for line in sorted(seen):
    print(line)
)";

class WrapRunTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        kxhelper::installKeychainVariants();
        m_app = sandbox().path("In (1)/Sample.app");
        makeSampleApp(m_app);
        m_record = sandbox().path("workspace.jsonl");
        sandbox().setEnv("KX_WORKSPACE_RECORD", m_record.toUtf8());
    }
    void TearDown() override
    {
        DocumentSigningServices::registerServices(nullptr);
        SandboxTest::TearDown();
    }

    QString saveDocument(const DocumentSetup& setup)
    {
        const QString path = sandbox().path(QStringLiteral("Doc%1.kx4").arg(++m_documents));
        auto document = kestrixDocument::create();
        document->setFile(kx::FileItem(path));
        document->setChannel(setup.channel);
        document->cleaning()->setAllowedArchitecturesAppStore(QStringLiteral("x86_64"));
        document->cleaning()->setAllowedArchitecturesWeb(QStringLiteral("x86_64"));
        document->destination->value("options", kx::ns::Number::withInteger(setup.destination.options).get());
        document->destination->value("path", kx::ns::String::make(setup.destination.path).get());
        document->destination->value("subFolderName", kx::ns::String::make(setup.destination.subFolder).get());
        document->codesigning()->setHardenRuntime(setup.hardenRuntime);
        if (!setup.signedWithExecutable.isEmpty()) {
            QList<kx::ns::Ref<kx::ns::Object>> entries;
            for (const QString& relativePath : setup.signedWithExecutable) {
                kxdSFOFile entry;
                entry.setRelativePath(relativePath);
                entries << kx::ns::Ref<kx::ns::Object>(entry.nativeDictionary());
            }
            document->singleFileOptions()->setAdditionalItemsToCodesign(kx::ns::Array::makeMutable(entries).get());
        }
        if (setup.team) {
            QString error;
            auto team = DocumentSigningServices::services()->createFromString(
                Security::teamText(QString::fromLatin1(kFixtureOrganisation), QString::fromLatin1(kFixtureTeamID)), error);
            EXPECT_TRUE(team) << error.toStdString();
            document->codesigning()->setTeam(team);
        }
        QString error;
        EXPECT_TRUE(document->save(error)) << error.toStdString();
        return path;
    }

    // The GUI's way to a release folder: signed with the web identity (stamped
    // by the kit's authority) into "Sample - Builds" below `out`, which is
    // made. The document's path; empty, the failure added, without the keychain.
    QString releaseFolderDocument(const QString& out)
    {
        sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
        const QString keychain = wrapkit::installSigningKeychain(fixture("certs"), {"developer-id-application"});
        if (!keychain.isEmpty()) {
            ADD_FAILURE() << "the signing keychain: " << keychain.toStdString();
            return {};
        }
        QDir().mkpath(out);
        return saveDocument({1, {1 | 2, out, "$(bundleName) - Builds"}, true, 1});
    }

    ProgramResult run(const QStringList& arguments)
    {
        return runProgram(builtProgram(QStringLiteral("kxhelper")), arguments);
    }

    // The workspace requests (open and reveal) with their arguments.
    QList<std::pair<QString, QStringList>> requests() const
    {
        QList<std::pair<QString, QStringList>> found;
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            QStringList arguments;
            for (const QJsonValue& argument : entry.value("arguments").toArray())
                arguments << argument.toString();
            found.append({entry.value("action").toString(), arguments});
        }
        return found;
    }
    QStringList openedURLs() const
    {
        QStringList urls;
        for (const auto& [action, arguments] : requests())
            if (action == "open")
                urls << arguments;
        return urls;
    }

    QString m_app;
    QString m_record;
    int m_documents = 0;
};

// What each mode does, started by the GUI (-IDE, -v): progress lines, the
// copy, thinning and the scan-only end. No team: nothing is signed.
TEST_F(WrapRunTest, EachModeRunsItsOwnPhases)
{
    struct Case {
        const char* mode;
        QStringList progress;   // the progress lines in order
        bool copied;            // worked on a copy moved into the destination
        bool thinned;           // the processed executable lost its arm64 slice
        bool scanOnly;
    };
    const QString out = sandbox().path("Out");
    QDir().mkpath(out);
    const QString name = "Sample.app";
    const QList<Case> cases = {
        {"-deploy",
         {"!p+f\t" + name + "\tModify:Sign:Verify", "!p:s\t" + name + "\t0", "!p:p\t" + name + "\t", "!p:s\t" + name + "\t1",
          "!p:s\t" + name + "\t2", "!p:p\t" + name + "\t" + out + "/Sample.app", "!p-f\t" + name + "\t"},
         true, true, false},
        {"-debug", {}, false, false, false},
        {"-scan", {"!p+f\t" + name + "\tModify:Sign:Verify", "!p:s\t" + name + "\t0"}, false, false, true},
    };
    for (const Case& c : cases) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        QDir(m_app).removeRecursively();
        makeSampleApp(m_app);
        const QString document = saveDocument({2, {1, out}, false});
        const ProgramResult result = run({"-IDE", "-v", c.mode, "-doc", document, m_app});
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(result.exitCode, 0) << result;
        const QStringList output = result.outLines();

        QStringList progress;
        for (const QString& line : output)
            if (line.startsWith("!p"))
                progress << line;
        if (c.scanOnly)
            progress.removeAll("!p-f\t" + name + "\t"); // the scan run ends in its first task
        if (c.progress.contains("!p:p\t" + name + "\t")) {
            // The copy's path in its temporary folder is not known beforehand.
            ASSERT_EQ(progress.size(), c.progress.size()) << result;
            EXPECT_TRUE(progress[2].startsWith("!p:p\t" + name + "\t/")) << result;
            progress[2] = "!p:p\t" + name + "\t";
        }
        EXPECT_EQ(progress, c.progress) << result;

        EXPECT_TRUE(output.contains(logLine("signing identity", "None selected - no code signing will take place."))) << result;
        EXPECT_FALSE(result.outText().contains("signing details:")) << result;
        const QString scanned = c.copied ? QString() : logLine("Halvane", "Scanning \"" + m_app + "\".");
        EXPECT_TRUE(scanned.isEmpty() || output.contains(scanned)) << result;
        EXPECT_EQ(output.contains("Scan complete"), c.scanOnly) << result;
        if (c.scanOnly) {
            QStringList rest = output.mid(output.indexOf("Scan complete") + 1);
            rest.removeAll("!p-f\t" + name + "\t");
            EXPECT_TRUE(rest.isEmpty()) << "the scan run ends there: " << result;
        }
        EXPECT_TRUE(openedURLs().isEmpty()) << "the GUI started the run";

        const QString processed = c.copied ? out + "/Sample.app" : m_app;
        EXPECT_EQ(QFileInfo::exists(out + "/Sample.app"), c.copied) << result;
        EXPECT_TRUE(isUniversal(m_app + "/Contents/MacOS/Sample") || !c.copied) << "the original stays untouched";
        EXPECT_EQ(isUniversal(processed + "/Contents/MacOS/Sample"), !c.thinned) << result;
    }
}

// Where a deploy run started by a build script puts its result, and what it
// hands back to the GUI.
TEST_F(WrapRunTest, DeployDestinationsAndTheHandBack)
{
    HeldListener gui(0);
    const QString out = sandbox().path("Out & more");
    QDir().mkpath(out);
    const QString file = sandbox().path("not a folder");
    QFile touch(file);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();

    struct Case {
        const char* name;
        Destination destination;
        int exitCode;
        QString continuePath;   // empty: no hand-back
        bool originalApp;
    };
    const QList<Case> cases = {
        {"elsewhere", {1, out}, 0, out + "/Sample.app", true},
        {"in place", {0, {}}, 0, m_app, false},
        {"the application's own folder", {1, QFileInfo(m_app).path()}, 0, m_app, false},
        {"a file", {1, file}, 1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_record);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        const QString document = saveDocument({2, c.destination, false});
        // Without a hand-back the record is seen under -v.
        QStringList arguments = {m_app, "-doc", document};
        if (c.continuePath.isEmpty())
            arguments << "-v";
        const ProgramResult result = run(arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result;
        const QStringList urls = openedURLs();
        if (c.continuePath.isEmpty()) {
            EXPECT_TRUE(urls.isEmpty());
            const QStringList records = result.outLines().filter(QRegularExpression("^!KXEO\t"));
            ASSERT_EQ(records.size(), 1) << result;
            EXPECT_FALSE(result.outText().contains("Halvane")) << "nothing after the failed copy: " << result;
            const QJsonObject record = QJsonDocument::fromJson(records.first().mid(6).toUtf8()).object();
            EXPECT_EQ(record.value("message").toString(), "Destination path is a file and not a folder \"" + file + "\".");
            EXPECT_EQ(record.value("code").toInt(), -1);
            EXPECT_TRUE(isUniversal(m_app + "/Contents/MacOS/Sample"));
            continue;
        }
        EXPECT_TRUE(result.out.isEmpty()) << "without -v the log goes to the GUI: " << result;
        ASSERT_EQ(urls.size(), 1) << result;
        QStringList order;
        const QMap<QString, QString> pairs = urlPairs(urls.first(), &order);
        QStringList expectedOrder = {"continue", "channel", "useDocument"};
        if (c.originalApp)
            expectedOrder << "originalApp";
        expectedOrder << "token";   // the one-time token comes last
        EXPECT_EQ(order, expectedOrder);
        EXPECT_EQ(pairs["continue"], c.continuePath);
        EXPECT_EQ(pairs["channel"], "2");
        EXPECT_EQ(pairs["useDocument"], document);
        EXPECT_EQ(pairs.value("originalApp"), c.originalApp ? m_app : QString());
        const QString log = carriedLog(urls.first());
        EXPECT_TRUE(log.contains(logLine("wrapApp", "Passing to the KX4 GUI to handle the packing for us."))) << log.toStdString();
        EXPECT_EQ(log.contains(logLine("move", "\"Sample.app\" to ")), c.originalApp) << log.toStdString();
        EXPECT_EQ(log.contains(QRegularExpression("\tRemove: +/")), c.originalApp) << log.toStdString();

        EXPECT_TRUE(QFileInfo(c.continuePath + "/Contents/Info.plist").isFile());
        EXPECT_FALSE(isUniversal(c.continuePath + "/Contents/MacOS/Sample"));
        if (c.originalApp) {
            EXPECT_TRUE(isUniversal(m_app + "/Contents/MacOS/Sample")) << "the original stays untouched";
            // The temporary folder went once it was empty.
            const QRegularExpressionMatch removed =
                QRegularExpression("\tRemove: +([^\n]+)").match(log);
            ASSERT_TRUE(removed.hasMatch());
            EXPECT_FALSE(QFileInfo::exists(removed.captured(1))) << removed.captured(1).toStdString();
        } else {
            QDir(m_app).removeRecursively();
            makeSampleApp(m_app);
        }
    }
}

// A wrap's hand-back never puts its URL on a command line, where every local
// user can read it in /proc: a watcher of another user (uid 65534) polling
// every process's command line all through the run sees no line with the
// URL's paths or its token, while a line it is shown on purpose is seen. The
// stand-in GUI holds its answer, so a program that carried the URL would
// live long enough to be seen. As any other user the watcher runs as this
// one: a command line is open to every user alike, so it sees what another
// user's would.
TEST_F(WrapRunTest, TheHandBackStandsOnNoCommandLine)
{
    const QString out = sandbox().path("Out");
    QDir().mkpath(out);
    const QString document = saveDocument({2, {1, out}, false});
    HeldListener gui(1500);

    // The system's own interpreter: one found through PATH can lie in a home
    // the other user may not enter.
    QStringList watcher = {QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", "-c", kCommandLineWatcher};
    if (::geteuid() == 0)
        watcher = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"} + watcher;
    RunningProgram watching(watcher.first(), watcher.mid(1));
    ASSERT_TRUE(watching.started());
    if (watching.readLine() != std::optional<QByteArray>("ready")) {
        ADD_FAILURE() << "the watcher did not start: " << watching.finish();
        return;
    }

    const QString shown = "kx4://shown-" + QString::number(::getpid());
    const ProgramResult control = runProgram("sh", {"-c", "sleep 0.5", shown});
    const ProgramResult result = run({m_app, "-doc", document});
    const ProgramResult watched = watching.finish();
    EXPECT_EQ(result.exitCode, 0) << result;
    ASSERT_TRUE(watched.ok()) << watched;
    const QStringList seen = watched.outText().split('\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(seen.filter(shown).isEmpty()) << "the watcher sees a command line shown to it: " << watched;

    // The GUI still gets the hand-back, with its token and its log.
    const QList<QStringList> received = gui.received();
    ASSERT_EQ(received.size(), 1) << result;
    ASSERT_EQ(received.first().size(), 1);
    const QString url = received.first().first();
    const QMap<QString, QString> pairs = urlPairs(url);
    EXPECT_EQ(pairs["continue"], out + "/Sample.app");
    ASSERT_EQ(pairs["token"].size(), 32) << url.toStdString();
    for (const QString& line : seen) {
        EXPECT_FALSE(line.contains(pairs["token"])) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromLatin1(QUrl::toPercentEncoding(out)))) << line.toStdString();
    }
    EXPECT_TRUE(carriedLog(url).contains(logLine("wrapApp", "Passing to the KX4 GUI to handle the packing for us.")));
}

// -dumpdb writes the scan database to the Desktop; the application's row is
// marked for signing with the main entitlements only when there is an
// identity to sign with.
TEST_F(WrapRunTest, DatabaseDumpAndTheMainBundleMark)
{
    struct Case {
        bool team;
        qint64 action;
        QString entitlements;
    };
    const QString desktop = kx::system::folders::desktop();
    for (const Case& c : QList<Case>{{false, -1, {}}, {true, 2, "_mainEntitlements"}}) {
        SCOPED_TRACE(c.team ? "team" : "no team");
        for (const QFileInfo& info : QDir(desktop).entryInfoList(QDir::Files))
            QFile::remove(info.filePath());
        const QString document = saveDocument({2, {0, {}}, c.team});
        const ProgramResult result = run({"-IDE", "-v", m_app, "-doc", document, "-dumpdb"});
        EXPECT_EQ(result.exitCode, 0) << result;
        const QStringList dumps = QDir(desktop).entryList(QDir::Files);
        ASSERT_EQ(dumps.size(), 1) << result;
        EXPECT_TRUE(QRegularExpression("^Sample db_dump\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.sqlite$").match(dumps.first()).hasMatch())
            << dumps.first().toStdString();
        const QString dump = desktop + "/" + dumps.first();
        EXPECT_TRUE(result.outLines().contains(logLine("databasedump", dump))) << result;
        EXPECT_TRUE(kx::FileItem(dump).extensionHidden());

        kx::SQLiteDatabase database;
        QFile dumped(dump);
        ASSERT_TRUE(dumped.open(QIODevice::ReadOnly));
        ASSERT_TRUE(database.openFromBytes(dumped.readAll()));
        auto row = database.select("select action, entitlements from files where rowid = 1");
        ASSERT_TRUE(row && !row->atEnd());
        if (c.action >= 0) {
            EXPECT_EQ(row->column("action").toInt64(), c.action);
            EXPECT_EQ(row->column("entitlements").toString(), c.entitlements);
        } else {
            EXPECT_NE(row->column("action").toInt64(), 2);
            EXPECT_NE(row->column("entitlements").toString(), "_mainEntitlements");
        }
        if (c.team) {
            EXPECT_TRUE(result.outText().contains(logLine("signing details", "Hardened Runtime: YES; App Sandbox: "))) << result;
        }
    }

    // Without -dumpdb nothing is written there.
    for (const QFileInfo& info : QDir(desktop).entryInfoList(QDir::Files))
        QFile::remove(info.filePath());
    const ProgramResult result = run({"-IDE", m_app, "-doc", saveDocument({2, {0, {}}, false})});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(QDir(desktop).entryList(QDir::Files).isEmpty());
}

// A dump is made only in the real Desktop: with a link in the Desktop's place
// nothing lands where it leads, and the run says so, naming ~/Desktop.
TEST_F(WrapRunTest, NoDumpThroughALinkInTheDesktopsPlace)
{
    const QString desktop = kx::system::folders::desktop();
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    QDir(desktop).removeRecursively();
    ASSERT_TRUE(QFile::link(victim, desktop));
    const ProgramResult result = run({"-IDE", "-v", m_app, "-doc", saveDocument({2, {0, {}}, false}), "-dumpdb"});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(QDir(victim).isEmpty());
    EXPECT_TRUE(result.errText().contains("kxhelper: ~/Desktop is a link, not the Desktop folder; nothing was written there"))
        << result;
    ASSERT_TRUE(QFile::remove(desktop));
}

// A helper started with a C locale, as in containers, CI and remote sessions,
// still names the application's languages: in English.
TEST_F(WrapRunTest, LanguagesAreNamedUnderACLocale)
{
    const QString desktop = kx::system::folders::desktop();
    RunOptions options;
    options.environment = {"LC_ALL=C.UTF-8", "LANG=C.UTF-8", "LANGUAGE="};
    const ProgramResult result = runProgram(builtProgram(QStringLiteral("kxhelper")),
                                            {"-IDE", "-v", m_app, "-doc", saveDocument({2, {0, {}}, false}), "-dumpdb"},
                                            options);
    EXPECT_EQ(result.exitCode, 0) << result;
    const QStringList dumps = QDir(desktop).entryList(QDir::Files);
    ASSERT_EQ(dumps.size(), 1) << result;

    kx::SQLiteDatabase database;
    QFile dumped(desktop + "/" + dumps.first());
    ASSERT_TRUE(dumped.open(QIODevice::ReadOnly));
    ASSERT_TRUE(database.openFromBytes(dumped.readAll()));
    auto names = database.select("SELECT files.name, attributes.value FROM files JOIN attributes ON attributes.itemID = files.id "
                                 "WHERE attributes.typeID = 6 ORDER BY files.name");
    QStringList packs;
    for (; names && !names->atEnd(); names->moveNext())
        packs << names->columnAt(0).toString() + "=" + names->columnAt(1).toString();
    EXPECT_EQ(packs.join('|').toStdString(), "de.lproj=German|en.lproj=English|fr.lproj=French");
    auto languages = database.select("SELECT value FROM attributes WHERE itemID = 1 AND typeID = 5 ORDER BY value");
    QStringList recorded;
    for (; languages && !languages->atEnd(); languages->moveNext())
        recorded << languages->columnAt(0).toString();
    EXPECT_EQ(recorded.join('|').toStdString(), "English|French|German");
}

// The identity a run signs with, by channel and mode, when the team's
// certificates are not installed on this machine.
TEST_F(WrapRunTest, IdentityChoiceAndSigningReport)
{
    const QString warning = QStringLiteral("; status: \u26A0\uFE0F ");
    struct Case {
        const char* mode;
        quint64 channel;
        quint64 hardenRuntime;
        bool switching;
        QString details;
    };
    const QList<Case> cases = {
        {"-debug", 2, 2 | 4, true, "Hardened Runtime: disabled for debugging; App Sandbox: YES; entitlements: YES"},
        {"-deploy", 2, 2 | 4, false, "Hardened Runtime: YES; App Sandbox: YES; entitlements: YES"},
        {"-debug", 1, 2, true, "Hardened Runtime: NO; App Sandbox: NO; entitlements: NO"},
        {"-scan", 8, 8, false, "Hardened Runtime: YES; App Sandbox: YES; entitlements: YES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " on channel " + std::to_string(c.channel));
        DocumentSetup setup{c.channel, {0, {}}, true, c.hardenRuntime};
        const QString document = saveDocument(setup);
        const ProgramResult result = run({"-IDE", "-v", c.mode, m_app, "-doc", document});
        EXPECT_EQ(result.exitCode, 0) << result;
        const QString text = result.outText();
        EXPECT_EQ(text.contains(QRegularExpression("signing identity: +[^\n]*" + QRegularExpression::escape(warning)
                                                   + "[^\n]+\\. Switching from debugging identity to main\\.\n")),
                  c.switching)
            << result;
        EXPECT_TRUE(result.outLines().contains(logLine("signing details", c.details))) << result;
        EXPECT_FALSE(text.contains("None selected")) << result;
    }
}

// A Developer ID identity in the login keychain: a build script's deploy run
// signs the copy, verifies it and moves it into place without one error record.
TEST_F(WrapRunTest, SignedDeployElsewhere)
{
    HeldListener gui(0);
    sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
    ASSERT_EQ(wrapkit::installSigningKeychain(fixture("certs"), {"developer-id-application"}), QString());

    const QString out = sandbox().path("Out");
    QDir().mkpath(out);
    const QString document = saveDocument({1, {1, out}, true, 1});
    const ProgramResult result = run({m_app, "-doc", document});
    EXPECT_EQ(result.exitCode, 0) << "no error record: " << result;
    const QStringList urls = openedURLs();
    ASSERT_EQ(urls.size(), 1) << result;
    const QMap<QString, QString> pairs = urlPairs(urls.first());
    const QString log = carriedLog(urls.first());
    EXPECT_EQ(pairs["continue"], out + "/Sample.app");
    EXPECT_EQ(pairs["originalApp"], m_app);
    EXPECT_TRUE(log.contains(logLine("signing identity", "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5); status: ")))
        << log.toStdString();
    EXPECT_FALSE(log.contains("!KXEO")) << log.toStdString();

    const ProgramResult verified = runProgram(sandbox().toolbox() + "/usr/bin/codesign",
                                              {"--verify", "--deep", "--strict", out + "/Sample.app"});
    EXPECT_EQ(verified.exitCode, 0) << verified;
    EXPECT_TRUE(QFileInfo::exists(out + "/Sample.app/Contents/_CodeSignature/CodeResources"));
    EXPECT_FALSE(QFileInfo::exists(m_app + "/Contents/_CodeSignature")) << "the original stays unsigned";
}

// Nested code is signed and the result checked several items at once, on as
// many threads as the run has processors: a run confined to one processor
// says and records the same and seals the same, so every nested item's
// signature (its cdhash, in the seal of what holds it) is the same too.
TEST_F(WrapRunTest, ADeployOnOneProcessorRunsAsOneOnAll)
{
    sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
    ASSERT_EQ(wrapkit::installSigningKeychain(fixture("certs"), {"developer-id-application"}), QString());
    // A dozen libraries beside the framework: one signing level of many items.
    const QString frameworks = m_app + "/Contents/Frameworks";
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(QFile::copy(fixture(i % 2 ? "macho/dylib-universal" : "macho/dylib-x86_64-macos10.13"),
                                frameworks + QStringLiteral("/lib%1.dylib").arg(i)));
    const QString out = sandbox().path("Out");
    QDir().mkpath(out);
    const QString document = saveDocument({1, {1, out}, true, 1});

    struct Wrap {
        ProgramResult result;
        QStringList lines;
        QMap<QString, QByteArray> seals;
    };
    const auto wrap = [&](bool oneProcessor) {
        QDir(out + "/Sample.app").removeRecursively();
        // The entitlements files are written anew, as in a first run.
        QDir(sandbox().home() + "/Library/Caches/com.tarnwell.kestrix").removeRecursively();
        cpu_set_t all;
        CPU_ZERO(&all);
        EXPECT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
        if (oneProcessor) {
            // The helper starts with this thread's processors.
            cpu_set_t one;
            CPU_ZERO(&one);
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &all)) {
                    CPU_SET(cpu, &one);
                    break;
                }
            EXPECT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
        }
        Wrap made;
        made.result = run({"-IDE", "-v", m_app, "-doc", document});
        EXPECT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
        // What differs from run to run whatever the processors: the copy's
        // temporary folder and the durations.
        static const QRegularExpression varying(QStringLiteral("Saved\\\\*\\)-[^/]+|\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?"));
        for (QString line : made.result.outLines())
            made.lines << line.replace(varying, QStringLiteral("*"));
        QDirIterator it(out + "/Sample.app", {"CodeResources"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile seal(it.next());
            EXPECT_TRUE(seal.open(QIODevice::ReadOnly));
            made.seals.insert(QDir(out).relativeFilePath(seal.fileName()), seal.readAll());
        }
        return made;
    };
    const Wrap alone = wrap(true);
    ASSERT_EQ(alone.result.exitCode, 0) << alone.result;
    const Wrap all = wrap(false);
    ASSERT_EQ(all.result.exitCode, 0) << all.result;

    EXPECT_EQ(all.lines.join('\n').toStdString(), alone.lines.join('\n').toStdString());
    EXPECT_TRUE(wrapkit::errorRecords(alone.result.outLines()).isEmpty()) << alone.result;
    EXPECT_EQ(all.seals, alone.seals);
    EXPECT_TRUE(alone.seals.contains("Sample.app/Contents/_CodeSignature/CodeResources")) << alone.seals.keys().join(' ').toStdString();
    EXPECT_TRUE(alone.seals.value("Sample.app/Contents/_CodeSignature/CodeResources").contains("Frameworks/lib11.dylib"));
    EXPECT_TRUE(alone.lines.contains(logLine("signed", "/Frameworks/lib11.dylib"))) << alone.result;
    const ProgramResult verified = runProgram(sandbox().toolbox() + "/usr/bin/codesign",
                                              {"--verify", "--deep", "--strict", out + "/Sample.app"});
    EXPECT_EQ(verified.exitCode, 0) << verified;
}

// The GUI's road to a release folder: a wrap whose copy cannot be signed
// leaves the last release as it was and keeps its copy in its temporary
// folder, named in the log; the next good wrap renews the folder, the earlier
// result going to the Trash.
TEST_F(WrapRunTest, AFailedWrapKeepsTheLastRelease)
{
    const QString out = sandbox().path("Out");
    const QString release = out + "/Sample - Builds";
    const QString document = releaseFolderDocument(out);
    ASSERT_FALSE(document.isEmpty());
    const auto verifies = [this](const QString& app) {
        return runProgram(sandbox().toolbox() + "/usr/bin/codesign", {"--verify", "--deep", "--strict", app}).exitCode == 0;
    };

    ProgramResult result = run({"-IDE", "-v", "-doc", document, m_app});
    ASSERT_EQ(result.exitCode, 0) << result;
    ASSERT_TRUE(verifies(release + "/Sample.app")) << result;
    QFile archive(release + "/Sample.zip");   // what the packing made of the release
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.write("zip of the release");
    archive.close();
    const QStringList before = treeState(out);

    // The same application with its executable cut short cannot be signed.
    {
        QFile executable(m_app + "/Contents/MacOS/Sample");
        ASSERT_TRUE(executable.open(QIODevice::ReadWrite));
        ASSERT_TRUE(executable.resize(100));
    }
    result = run({"-IDE", "-v", "-doc", document, m_app});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_FALSE(result.outLines().filter(QRegularExpression("^!KXEO\t")).isEmpty()) << result;
    EXPECT_EQ(treeState(out).join('\n').toStdString(), before.join('\n').toStdString());
    const QRegularExpressionMatch kept =
        QRegularExpression("move: +\"Sample\\.app\" is not signed or did not pass its check: it stays in \"([^\"]+)\", and \"([^\"]+)\" "
                           "keeps the last release as it was\\.")
            .match(result.outText());
    ASSERT_TRUE(kept.hasMatch()) << result;
    QString temporary = kept.captured(1);
    if (temporary.startsWith("~/"))
        temporary = sandbox().home() + temporary.mid(1);
    EXPECT_FALSE(temporary.startsWith(release)) << temporary.toStdString();
    EXPECT_TRUE(QFileInfo(temporary + "/Sample.app/Contents/Info.plist").isFile()) << temporary.toStdString();
    EXPECT_FALSE(verifies(temporary + "/Sample.app"));
    EXPECT_FALSE(result.outText().contains(QRegularExpression("\tRemove: "))) << result;

    // A good wrap again: the folder holds the new application alone.
    QDir(m_app).removeRecursively();
    makeSampleApp(m_app);
    result = run({"-IDE", "-v", "-doc", document, m_app});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(result.outLines().filter(QRegularExpression("^!KXEO\t")).isEmpty()) << result;
    EXPECT_TRUE(verifies(release + "/Sample.app")) << result;
    EXPECT_FALSE(QFileInfo::exists(release + "/Sample.zip"));
    EXPECT_TRUE(QFileInfo(kx::system::folders::userTrash() + "/Sample - Builds/Sample.zip").isFile())
        << QDir(kx::system::folders::userTrash()).entryList().join('|').toStdString();
    // The failed copy outlives the next run, which clears abandoned staging folders.
    EXPECT_TRUE(QFileInfo(temporary + "/Sample.app/Contents/Info.plist").isFile()) << temporary.toStdString();
    EXPECT_TRUE(QFileInfo(temporary).fileName().startsWith("Sample.app (kept by Kestrix)-")) << temporary.toStdString();
}

// A first wrap that fails has no release to keep: the sub-folder it made for
// one goes again, and the log says the folder gets nothing of the run.
TEST_F(WrapRunTest, AFirstFailedWrapLeavesNoFolderAndClaimsNoRelease)
{
    const QString out = sandbox().path("Out");
    const QString document = releaseFolderDocument(out);
    ASSERT_FALSE(document.isEmpty());
    {
        QFile executable(m_app + "/Contents/MacOS/Sample");
        ASSERT_TRUE(executable.open(QIODevice::ReadWrite));
        ASSERT_TRUE(executable.resize(100));
    }
    const ProgramResult result = run({"-IDE", "-v", "-doc", document, m_app});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_FALSE(QFileInfo::exists(out + "/Sample - Builds")) << result;
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_TRUE(result.outText().contains(QRegularExpression(
        "move: +\"Sample\\.app\" is not signed or did not pass its check: it stays in \"[^\"]+\", and \"[^\"]+\" gets "
        "nothing of this run\\.")))
        << result;
    EXPECT_FALSE(result.outText().contains("keeps the last release")) << result;
}

// A good wrap that the GUI goes on to pack and submit (-holdRelease) leaves
// the last release as it is: the signed copy waits in a folder of its own,
// named in the log and as the processed file, and the held-release line tells
// the GUI where it goes and which folder it renews once the run has passed.
TEST_F(WrapRunTest, AWrapThatGoesOnToBeSubmittedHoldsTheRelease)
{
    const QString out = sandbox().path("Out");
    const QString release = out + "/Sample - Builds";
    const QString document = releaseFolderDocument(out);
    ASSERT_FALSE(document.isEmpty());
    ProgramResult result = run({"-IDE", "-v", "-doc", document, m_app});
    ASSERT_EQ(result.exitCode, 0) << result;
    QFile archive(release + "/Sample.zip");
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.write("zip of the notarized release");
    archive.close();
    const QStringList before = treeState(out);

    result = run({"-IDE", "-v", "-holdRelease", "-doc", document, m_app});
    ASSERT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(result.outLines().filter(QRegularExpression("^!KXEO\t")).isEmpty()) << result;
    EXPECT_EQ(treeState(out).join('\n').toStdString(), before.join('\n').toStdString());
    EXPECT_EQ(result.outLines().filter(QRegularExpression("^!r:h\t")),
              QStringList{"!r:h\t" + release + "/Sample.app\t" + release})
        << result;
    const QStringList processed = result.outLines().filter(QRegularExpression("^!p:p\t"));
    ASSERT_FALSE(processed.isEmpty()) << result;
    const QString waiting = processed.last().section('\t', 2);
    EXPECT_TRUE(QFileInfo(waiting).dir().dirName().startsWith("Sample.app (kept by Kestrix)-")) << waiting.toStdString();
    EXPECT_FALSE(waiting.startsWith(release)) << waiting.toStdString();
    EXPECT_EQ(runProgram(sandbox().toolbox() + "/usr/bin/codesign", {"--verify", "--deep", "--strict", waiting}).exitCode, 0);
    EXPECT_TRUE(result.outText().contains(QRegularExpression(
        "move: +\"Sample\\.app\" waits in \"[^\"]+\" until the run has passed every step: \"[^\"]+\" keeps the last "
        "release until then\\.")))
        << result;
    EXPECT_FALSE(QDir(kx::system::folders::userTrash()).exists("Sample - Builds"));
}

// A build script's run whose application could not be signed is not handed
// back: the GUI would pack and submit it. The records say why, and the exit
// status says that records were printed.
TEST_F(WrapRunTest, AnApplicationThatCouldNotBeSignedIsNotHandedBack)
{
    sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
    ASSERT_EQ(wrapkit::installSigningKeychain(fixture("certs"), {"developer-id-application"}), QString());
    {
        QFile executable(m_app + "/Contents/MacOS/Sample");
        ASSERT_TRUE(executable.open(QIODevice::ReadWrite));
        ASSERT_TRUE(executable.resize(100));
    }
    const QString out = sandbox().path("Out");
    QDir().mkpath(out);
    const QString document = saveDocument({1, {1, out}, true, 1});
    const ProgramResult result = run({m_app, "-doc", document, "-v"});
    EXPECT_NE(result.exitCode, 0) << result;
    EXPECT_TRUE(openedURLs().isEmpty()) << result;
    const QStringList records = result.outLines().filter(QRegularExpression("^!KXEO\t"));
    ASSERT_FALSE(records.isEmpty()) << result;
    const QJsonObject first = QJsonDocument::fromJson(records.first().mid(6).toUtf8()).object();
    EXPECT_TRUE(first.value("message").toString().startsWith("Unable to read \"Sample\"")) << result;
    EXPECT_FALSE(result.outText().contains("Passing to the KX4 GUI")) << result;
    EXPECT_TRUE(result.outLines().contains(logLine("wrapApp", "The application is not signed or did not pass its check: "
                                                              "it is not passed to the KX4 GUI for packing.")))
        << result;
}

// A deploy run never changes the given application, not even for a moment:
// killed while codesign signs the copy, it leaves the original's folder as
// it was. The Resources folder moved aside is the copy's.
TEST_F(WrapRunTest, AKilledSingleExecutableDeployLeavesTheOriginalAsItWas)
{
    sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
    ASSERT_EQ(wrapkit::installSigningKeychain(fixture("certs"), {"developer-id-application"}), QString());
    const QString folder = sandbox().path("In tool");
    QDir().mkpath(folder + "/Resources/en.lproj");
    ASSERT_TRUE(QFile::copy(fixture("macho/infoplist-universal"), folder + "/sample-tool"));
    QFile strings(folder + "/Resources/en.lproj/Localizable.strings");
    ASSERT_TRUE(strings.open(QIODevice::WriteOnly));
    strings.write("\"hello\" = \"Hello\";\n");
    strings.close();
    const QStringList before = treeState(folder);
    const QString out = sandbox().path("Out");
    QDir().mkpath(out);

    // The main pass lists the folder beside the file it signs and the
    // original's folder, then ends the helper at once.
    const QString seen = sandbox().path("seen.txt");
    const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do last=$a; done\n"
                              "case \" $* \" in *' --runtime-version '*)\n"
                              "  ls \"$(dirname \"$last\")\" > '" + seen.toUtf8() + "'\n"
                              "  echo --- >> '" + seen.toUtf8() + "'\n"
                              "  ls '" + folder.toUtf8() + "' >> '" + seen.toUtf8() + "'\n"
                              "  kill -KILL $PPID\n  exit 1;;\nesac\n"
                              "exec '" + (toolboxSourceDir() + "/usr/bin/codesign").toUtf8() + "' \"$@\"\n";
    sandbox().replaceTool("/usr/bin/codesign", script);

    DocumentSetup setup{1, {1, out}, true, 1};
    setup.signedWithExecutable = {"Resources"};
    const ProgramResult result = run({folder + "/sample-tool", "-doc", saveDocument(setup)});
    EXPECT_TRUE(result.crashed) << result;

    QFile listing(seen);
    ASSERT_TRUE(listing.open(QIODevice::ReadOnly)) << "the main pass was not reached: " << result;
    const QStringList lines = QString::fromUtf8(listing.readAll()).split('\n', Qt::SkipEmptyParts);
    const qsizetype split = lines.indexOf("---");
    ASSERT_GT(split, 0) << lines.join('|').toStdString();
    const QStringList besideCopy = lines.mid(0, split);
    EXPECT_FALSE(besideCopy.contains("Resources")) << besideCopy.join('|').toStdString();
    EXPECT_EQ(besideCopy.filter(QRegularExpression("^\\d+ Resources$")).size(), 1) << besideCopy.join('|').toStdString();
    EXPECT_EQ(lines.mid(split + 1).join('|').toStdString(), "Resources|sample-tool");
    EXPECT_EQ(treeState(folder).join('\n').toStdString(), before.join('\n').toStdString());
}

// In process: the ends of a run that the program cannot be made to reach.
class WrapFinishTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        AppKit::consoleInit();
        kxMessageObject::setLineWriter([this](const QString& line) { records << line; });
        kxErrorObject::reportedErrors = false;
        sandbox().setEnv("KX_WORKSPACE_RECORD", sandbox().path("workspace.jsonl").toUtf8());
        source = sandbox().path("Source/Sample.app");
        makeSampleApp(source);
        ASSERT_TRUE(freshRunOn(source));
        App& app = App::instance();
        app.document->setFile(kx::FileItem(sandbox().path("Sample.kx4")));
        app.document->setChannel(1);
    }
    void TearDown() override
    {
        kx::FileItem::setFaultHook({});
        kxMessageObject::setLineWriter({});
        kxErrorObject::reportedErrors = false;
        App::resetInstance();
        SandboxTest::TearDown();
    }
    QString workspace()
    {
        QFile file(sandbox().path("workspace.jsonl"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString source;
    QStringList records;
};

TEST_F(WrapFinishTest, AFailedMoveKeepsTheResultInItsTemporaryFolder)
{
    App& app = App::instance();
    app.action = "deploy";
    const QString out = sandbox().path("Out");
    QDir().mkpath(out);
    app.document->destination->value("options", kx::ns::Number::withInteger(1).get());
    app.document->destination->value("path", kx::ns::String::make(out).get());
    app.sessionCopyArguments = "--norsrc --noacl --noqtn --noextattr";
    ASSERT_TRUE(app.copyApplication());
    const QString copy = app.appToProcess->file().nativePath();
    const QString destination = out + "/Sample.app";
    kx::FileItem::setFaultHook([destination](const QString& operation, const QString& path) {
        return operation == "write" && path == destination ? EACCES : 0;
    });

    App::WrapRun run;
    run.sourcePath = source;
    run.progress = std::make_unique<helperProgress>("Sample.app", "Modify:Sign:Verify", app.fromIDE);
    EXPECT_EQ(app.finishWrapRun(run), App::kExitNormal);

    QJsonObject record;
    for (const QString& line : records)
        if (line.startsWith("!KXEO\t"))
            record = QJsonDocument::fromJson(line.mid(6).toUtf8()).object();
    // Kept beside its staging folder's place, under a name the next run's
    // clean-up of abandoned staging folders leaves alone.
    const QString staging = QFileInfo(copy).path();
    const QString kept = QFileInfo(staging).path() + "/Sample.app (kept by Kestrix)"
                         + QFileInfo(staging).fileName().mid(QFileInfo(staging).fileName().lastIndexOf('-')) + "/Sample.app";
    EXPECT_EQ(record.value("code").toInt(), -5);
    EXPECT_EQ(record.value("type").toString(), "troubleshooting/issuesModifyingBundle.html");
    EXPECT_EQ(record.value("message").toString(), "Failed to move the application to the final destination");
    EXPECT_FALSE(record.value("resolution").toString().isEmpty());
    EXPECT_EQ(record.value("filePath").toString(), kept);

    EXPECT_FALSE(QFileInfo::exists(destination));
    kx::system::removeAbandonedStagingFolders();
    EXPECT_TRUE(QFileInfo(kept + "/Contents/Info.plist").isFile()) << "the finished copy is kept";
    EXPECT_EQ(app.appToProcess->file().nativePath(), kept);
    EXPECT_TRUE(app.log->allData().contains(logLine("Remove", staging)));
    const QString requests = workspace();
    EXPECT_TRUE(requests.contains("\"reveal\"")) << requests.toStdString();
    const QRegularExpressionMatch url = QRegularExpression("\"(kx4://[^\"]+)\"").match(requests);
    ASSERT_TRUE(url.hasMatch()) << requests.toStdString();
    const QMap<QString, QString> pairs = urlPairs(url.captured(1));
    EXPECT_EQ(pairs["continue"], kept);
    EXPECT_EQ(pairs["originalApp"], source);
}

TEST_F(WrapFinishTest, DebugRunsEndWithTheirLog)
{
    const QString errorsLog = App::instance().wrappingErrorsLog().nativePath();
    ASSERT_TRUE(errorsLog.startsWith(kx::system::folders::desktop() + "/"));
    ASSERT_TRUE(errorsLog.endsWith(" wrapping errors.log"));
    const QString given = sandbox().path("given.log");
    struct Case {
        const char* name;
        bool logFile;
        bool errors;
        QString written; // empty: no file
    };
    const QList<Case> cases = {
        {"-log", true, false, given},
        {"errors without -log", false, true, errorsLog},
        {"no errors, no -log", false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(given);
        QFile::remove(errorsLog);
        App& app = App::instance();
        app.action = "debug";
        app.logFile = c.logFile ? kx::FileItem(given) : kx::FileItem();
        kxErrorObject::reportedErrors = c.errors;
        app.printMessage("test", "a line of this run");
        App::WrapRun run;
        EXPECT_EQ(app.finishWrapRun(run), App::kExitNormal);
        for (const QString& path : {given, errorsLog}) {
            QFile file(path);
            if (path != c.written) {
                EXPECT_FALSE(file.exists()) << path.toStdString();
                continue;
            }
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(logLine("test", "a line of this run")));
        }
        EXPECT_TRUE(workspace().isEmpty()) << "a debug run hands nothing back";
    }
}

} // namespace
} // namespace kxtest
