// The built kxhelper run as the GUI and build scripts run it: arguments in;
// standard output lines, the hand-back request and the exit status out. Each
// case has its own HOME, data folder, sample application and a project
// document saved by the document model. The options that leave no output
// line of their own are read in process.

#include "helper/App.h"
#include "platform/system/RecordSeal.h"
#include "helper/HelperOutput.h"
#include "helper/run/MessageLog.h"
#include "helper/localizedLogging.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/document/kestrixDocument.h"

#include "platform/foundation/String.h"
#include "platform/system/AtomicReplace.h"

#include "tests/helper/DeliveryListener.h"
#include "tests/helper/HelperTestSupport.h"
#include "tests/support/BadDocuments.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Plistlib.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include <signal.h>
#include <sys/stat.h>

namespace kxtest {
namespace {

const QString kHelp = QStringLiteral("Kestrix Helper 0.1.0");
const QString kNoFiles = QStringLiteral("!E:\tNo files to process\t");
const QString kUnrecognized = QStringLiteral("!E:\tUnrecognized command\t");

class HelperProgramTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        m_app = sandbox().path("Sample.app");
        makeSampleApp(m_app);
        m_document = saveDocument(sandbox().path("Sample.kx4"), 2);
        m_record = sandbox().path("workspace.jsonl");
        sandbox().setEnv("KX_WORKSPACE_RECORD", m_record.toUtf8());
    }

    QString saveDocument(const QString& path, quint64 channel, const QString& appStoreArchitectures = QStringLiteral("x86_64 arm64"),
                         std::optional<qint64> generalOptions = std::nullopt)
    {
        auto document = kestrixDocument::create();
        document->setFile(kx::FileItem(path));
        document->setChannel(channel);
        document->cleaning()->setAllowedArchitecturesAppStore(appStoreArchitectures);
        if (generalOptions)
            document->codesigning()->setGeneralOptions(*generalOptions);
        QString error;
        EXPECT_TRUE(document->save(error)) << error.toStdString();
        return path;
    }

    ProgramResult run(const QStringList& arguments)
    {
        return runProgram(builtProgram(QStringLiteral("kxhelper")), arguments);
    }

    // The URLs handed to open.
    QStringList openedURLs() const
    {
        QStringList urls;
        QFile file(m_record);
        if (!file.open(QIODevice::ReadOnly))
            return urls;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            for (const QJsonValue& argument : QJsonDocument::fromJson(line).object().value("arguments").toArray())
                urls.append(argument.toString());
        }
        return urls;
    }

    QString m_app;
    QString m_document;
    QString m_record;
};

// Run by the test below in a process of its own, which it kills: makes a
// staging folder as a wrap does, with a read-only copy in it, says where and
// waits.
TEST(HelperProgramChild, DISABLED_HoldsAStagingCopyUntilKilled)
{
    const auto folder = kx::system::itemReplacementFolder(qEnvironmentVariable("KXTEST_STAGING_DESTINATION"));
    ASSERT_TRUE(folder) << folder.error().toStdString();
    ASSERT_TRUE(QDir().mkpath(*folder + QStringLiteral("/Sample.app/Contents")));
    ::chmod(QFile::encodeName(*folder + QStringLiteral("/Sample.app/Contents")).constData(), 0555);
    std::cout << "staging: " << folder->toStdString() << std::endl;
    std::string line;
    std::getline(std::cin, line);
}

// A run killed part-way leaves its staging copy in the temporary folder; the
// next start removes it, and leaves what a live process holds and a folder of
// the same form that no run recorded.
TEST_F(HelperProgramTest, AStartRemovesStagingCopiesThatKilledRunsLeft)
{
    kxtest::RunOptions options;
    options.environment = {QStringLiteral("KXTEST_STAGING_DESTINATION=") + sandbox().path(QStringLiteral("Out/Sample.app"))};
    kxtest::RunningProgram killed(QCoreApplication::applicationFilePath(),
                                  {QStringLiteral("--gtest_also_run_disabled_tests"),
                                   QStringLiteral("--gtest_filter=HelperProgramChild.DISABLED_HoldsAStagingCopyUntilKilled")},
                                  options);
    ASSERT_TRUE(killed.started());
    QString left;
    while (const auto line = killed.readLine(30000)) {
        if (line->startsWith("staging: ")) {
            left = QString::fromUtf8(line->mid(9));
            break;
        }
    }
    ASSERT_FALSE(left.isEmpty()) << "the child never said where its folder is";
    ASSERT_EQ(::kill(pid_t(killed.processId()), SIGKILL), 0);
    EXPECT_TRUE(killed.finish(30000).crashed);
    const QString byHand = QDir::tempPath() + QStringLiteral("/(A Document Being Saved)-ByHand");
    ASSERT_TRUE(QDir().mkpath(byHand + QStringLiteral("/inner")));
    const auto live = kx::system::itemReplacementFolder(sandbox().path(QStringLiteral("Out/Sample.app")));
    ASSERT_TRUE(live) << live.error().toStdString();

    const ProgramResult result = run({});
    EXPECT_EQ(result.exitCode, 255) << result;
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo(*live).isDir());
    EXPECT_TRUE(QFileInfo(byHand + QStringLiteral("/inner")).isDir());
}

// Start failures and option errors, each with its whole standard output.
TEST_F(HelperProgramTest, StartFailuresAndOptionLines)
{
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        QStringList out;
    };
    // The reason names the path tried, or both places the lookup tried.
    const auto dataFileMissing = [](const QString& reason) {
        return "!E:\tData file couldn't be found for \"com.example.sample\", with error \"" + reason
               + "\". Please Specify an Kestrix file with \"-doc\".\t";
    };
    const QString data = sandbox().home() + "/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data";
    const QString notLookedUp = "No alias at \"" + data + "/Aliases/com.example.sample\" and no document named \"Sample\" in \""
                                + data + "/Documents\"";
    const QList<Case> cases = {
        {"no arguments", {}, 255, {kNoFiles, kHelp}},
        {"options only", {"-IDE", "-debug", "-doc"}, 255, {kNoFiles, kHelp}},
        {"relative application path", {"MyApp.app", "-deploy"}, 255, {kNoFiles, kHelp}},
        {"document missing", {m_app, "-doc", sandbox().path("none.kx4")}, 255,
         {dataFileMissing("No file at \"" + sandbox().path("none.kx4") + "\"")}},
        // The value of -doc is taken whatever it looks like: -v is no option here.
        {"-doc swallows -v", {m_app, "-doc", "-v"}, 255, {dataFileMissing("No file at \"-v\"")}},
        {"no document in the data folder", {m_app, "-deploy"}, 255, {dataFileMissing(notLookedUp)}},
        {"unknown values",
         {m_app, "-doc", m_document, "-pack", "foo", "-disable", "bogus", "-permissions", "x",
          "-signNE", "Resources", "-o", "strict", "-s", "Developer ID"},
         0,
         {"Unknown pack option foo", "-disable unknown option \"bogus\".",
          "Unknown permissions option x", "Unknown -signNE option \"Resources\".", kUnrecognized, kHelp}},
        {"-s without a mode", {m_app, "-s", "Developer ID", "-doc", m_document, "/second/path/ignored"}, 0,
         {kUnrecognized, kHelp}},
        {"pack without a signature", {m_app, "-doc", m_document, "-pack", "only"}, 255,
         {"!E:\tUnable to read the applications code signature, is it signed?\t" + m_app}},
        {"a value option standing last is dropped", {m_app, "-s", "x", "-doc", m_document, "-log"}, 0,
         {kUnrecognized, kHelp}},
    };
    for (const Case& c : cases) {
        const ProgramResult result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name << ": " << result;
        EXPECT_EQ(result.outLines(), c.out) << c.name << ": " << result;
        // Without -v each error line's words are a line of standard error
        // too, so a build script that keeps only that stream learns why.
        QStringList said;
        for (const QString& line : c.out)
            if (line.startsWith(QLatin1String("!E:\t"))) {
                const QStringList fields = line.mid(4).split(u'\t');
                // A key that is a sentence is followed by its reason as the next one.
                const QString joint = fields.value(0).endsWith('.') ? " " : ": ";
                said << (fields.value(1).isEmpty() ? fields.value(0) : fields.value(0) + joint + fields.value(1));
            }
        QStringList errLines;
        for (const QString& line : result.errText().split(u'\n', Qt::SkipEmptyParts))
            if (!line.startsWith(QLatin1String("kxhelper:")))
                errLines << line;
        EXPECT_EQ(errLines, said) << c.name << ": " << result;
    }
}

// Under -v (the GUI's way) the session log passes every line through to
// standard output: an error line stands there once, and standard error gets
// no copy.
TEST_F(HelperProgramTest, UnderVEachErrorLineIsPrintedOnce)
{
    const struct {
        const char* name;
        QStringList arguments;
        QString error;
    } cases[] = {
        {"no files", {"-v"}, kNoFiles},
        {"document missing", {"-v", m_app, "-doc", sandbox().path("none.kx4")},
         "!E:\tData file couldn't be found for \"com.example.sample\", with error \"No file at \"" + sandbox().path("none.kx4")
             + "\"\". Please Specify an Kestrix file with \"-doc\".\t"},
        {"pack without a signature", {"-v", m_app, "-doc", m_document, "-pack", "only"},
         "!E:\tUnable to read the applications code signature, is it signed?\t" + m_app},
    };
    for (const auto& c : cases) {
        const ProgramResult result = run(c.arguments);
        EXPECT_EQ(result.exitCode, 255) << c.name << ": " << result;
        EXPECT_EQ(result.outLines().count(c.error), 1) << c.name << ": " << result;
        EXPECT_FALSE(result.errText().contains(c.error.section(u'\t', 1, 1))) << c.name << ": " << result;
    }
}

// The options that leave no line of their own, read in process: each sets
// what the run reads, named in any letter case; a value option takes the next
// argument whatever it is; Info.plist values are kept under the option's own
// spelling, and the dictionary exists from the first such option on.
class CommandLineTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        kxhelper::setLineSink([this](const QString& line) { m_out.append(line); });
        App::resetInstance();
    }
    void TearDown() override
    {
        App::endInstance();
        kxhelper::setLineSink({});
        SandboxTest::TearDown();
    }
    App& read(const QStringList& options)
    {
        App::resetInstance();
        m_out.clear();
        App& app = App::instance();
        EXPECT_EQ(app.Event_Run(QStringList{"kxhelper"} + options), App::kExitStartFailed);
        EXPECT_EQ(m_out.value(0), kNoFiles); // no absolute path among them
        return app;
    }
    QStringList m_out;
};

TEST_F(CommandLineTest, OptionsWithoutLinesSetWhatTheRunReads)
{
    App& app = read({"--TIMESTAMP=none", "-nostriponcopy", "-CONSOLE", "-o", "Runtime", "-signne", "macos",
                     "--Entitlement", "/e.plist", "-S", "-v", "-Log", "/run.log", "-Scan"});
    EXPECT_FALSE(app.codesignTimeStamp);
    EXPECT_FALSE(app.stripOnCopy);
    EXPECT_TRUE(app.runOptionLogToConsole);
    EXPECT_TRUE(app.codesignHardenRuntime);
    EXPECT_EQ(app.signNonExecutables, 2u);
    EXPECT_EQ(app.codesignEntitlementsFile, "/e.plist");
    EXPECT_EQ(app.codesignIdentity, "-v");
    EXPECT_FALSE(app.log->passthrough);
    EXPECT_EQ(app.logFile.nativePath(), "/run.log");
    EXPECT_EQ(app.action, "scan");
    EXPECT_FALSE(app.passedPlistValues.data());

    struct Case {
        QStringList options;
        QStringList keys;
        QStringList values;
    };
    const QList<Case> cases = {
        {{"-cfbundleversion", "5", "-RADOVER", "2023"}, {"CFBundleVersion", "RadoVer"}, {"5", "2023"}},
        {{"-NSHumanReadableCopyright", "-LSMinimumSystemVersion"}, {"NSHumanReadableCopyright"}, {"-LSMinimumSystemVersion"}},
        {{"-LSMinimumSystemVersion"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const App& values = read(c.options);
        ASSERT_TRUE(values.passedPlistValues.data());
        QStringList keys;
        QStringList texts;
        for (const kx::Variant& key : values.passedPlistValues.keys()) {
            keys.append(key.toString());
            texts.append(values.passedPlistValues.value(key).toString());
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(texts, c.values);
    }
}

// Each known word of a value option, in any letter case: what it sets and
// its line in the session log; nothing is printed for it.
TEST_F(CommandLineTest, KnownWordsSetTheirValueAndLogTheirLine)
{
    struct Case {
        QStringList options;
        QString key;
        QString message;
        std::function<bool(const App&)> holds;
    };
    const QList<Case> cases = {
        {{"-disable", "OVERRIDES"}, "disabled", "bundle modifications", [](const App& a) { return a.disableOverrides; }},
        {{"-disable", "stripping"}, "disabled", "architecture stripping", [](const App& a) { return !a.stripOnCopy; }},
        {{"-disable", "TimeStamp"}, "disabled", "time stamping", [](const App& a) { return !a.codesignTimeStamp; }},
        {{"-disable", "permissions"}, "permissions", "Resetting disabled", [](const App& a) { return a.permissionsReset == 2; }},
        {{"-permissions", "reset"}, "permissions", "Force Reset", [](const App& a) { return a.permissionsReset == 1; }},
        {{"-permissions", "Ignore"}, "permissions", "Resetting disabled", [](const App& a) { return a.permissionsReset == 2; }},
        {{"-channel", "int"}, "channelset", "For Internal Release", [](const App& a) { return a.channelOverride == 8; }},
        {{"-channel", "ASS"}, "channelset", "For App Store Submission", [](const App& a) { return a.channelOverride == 2; }},
        {{"-channel", "8"}, "channelset", "For Internal Release", [](const App& a) { return a.channelOverride == 8; }},
        {{"-pack", "Only"}, "packPack", "Only", [](const App& a) { return a.action == "pack" && a.packValue == "Only"; }},
        {{"-signNE", "macos"}, "codesign", "Non-Executable files in the MacOS folder.",
         [](const App& a) { return a.signNonExecutables == 2u; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const App& app = read(c.options);
        EXPECT_TRUE(c.holds(app));
        EXPECT_TRUE(app.log->allData().contains(kxhelper::messageLine(c.key, c.message))) << app.log->allData().toStdString();
        EXPECT_EQ(m_out.size(), 2) << m_out.join('\n').toStdString(); // the start failure and the help line only
    }
}

// -channel takes 1, 2 and 3 (8, the value documents store for 3, too) and the
// words for them; any other value, or none at all, ends the run before
// anything is opened, with what the option takes, instead of signing for the
// document's own channel.
TEST_F(HelperProgramTest, AChannelIsOneTheDocumentCouldStoreOrTheRunIsRefused)
{
    kxtest::ranAgainAsNobody();
    struct Accepted {
        const char* value;
        quint64 channel;
    };
    const QList<Accepted> accepted = {
        {"1", 1}, {"web", 1}, {"WebSite", 1}, {"2", 2}, {"ass", 2}, {"AppStore", 2}, {"8", 8}, {"3", 8}, {"INT", 8}, {"interal", 8},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.value);
        const ProgramResult result = run({m_app, "-doc", m_document, "-channel", c.value, "-s", "x", "-v"});
        EXPECT_EQ(result.exitCode, 0) << result;
        EXPECT_TRUE(result.outLines().contains("distribution:        " + kestrixDocument::channelDisplayName(qint64(c.channel))))
            << result;
        EXPECT_TRUE(result.outLines().contains("datafile:            Channel forced by external script to "
                                               + kestrixDocument::channelDisplayName(qint64(c.channel))))
            << result;
    }

    const QString takes = QStringLiteral("-channel takes 1, web or website (Website Deployment), 2, ass or appstore (App "
                                         "Store Submission), or 8, 3, int or interal (Internal Release).");
    for (const char* value : {"4", "0", "-1", "x", "internal", ""}) {
        SCOPED_TRACE(value);
        const ProgramResult result = run({m_app, "-doc", m_document, "-channel", value, "-deploy"});
        EXPECT_EQ(result.exitCode, 255) << result;
        EXPECT_EQ(result.outLines(), QStringList{"!E:\tUnknown Channel " + QString::fromUtf8(value) + "\t" + takes}) << result;
        EXPECT_TRUE(result.errText().contains("Unknown Channel " + QString::fromUtf8(value) + ": " + takes + "\n")) << result;
    }
    // A later value replaces an earlier one, a refused one too.
    EXPECT_EQ(run({m_app, "-doc", m_document, "-channel", "4", "-channel", "web", "-s", "x"}).exitCode, 0);
    EXPECT_EQ(run({m_app, "-doc", m_document, "-channel", "web", "-channel", "4", "-s", "x"}).exitCode, 255);
    // -channel last, with no value, also after a good one.
    for (const QStringList& before : {QStringList{}, QStringList{"-channel", "web"}}) {
        SCOPED_TRACE(before.join(' ').toStdString());
        const ProgramResult result = run(QStringList{m_app, "-doc", m_document, "-deploy"} + before + QStringList{"-channel"});
        EXPECT_EQ(result.exitCode, 255) << result;
        EXPECT_EQ(result.outLines(), QStringList{"!E:\t-channel has no value\t" + takes}) << result;
        EXPECT_TRUE(result.errText().contains("-channel has no value: " + takes + "\n")) << result;
    }
}

TEST_F(HelperProgramTest, OptionsInAnyLetterCaseUnderTheGUIsOptions)
{
    const ProgramResult result =
        run({"-IDE", "-v", m_app, "-DOC", m_document, "-Channel", "WEB", "-LSC", "-s", "Developer ID", "-DumpDB"});
    EXPECT_EQ(result.exitCode, 0) << result;
    const QStringList out = result.outLines();
    const QStringList expected = {
        "document:            Explicitly told to use " + m_document,
        "channelset:          For Website Deployment",
        "run:                 " + builtProgram("kxhelper") + " -IDE -v " + m_app + " -DOC " + m_document
            + " -Channel WEB -LSC -s Developer ID -DumpDB",
        "run:                 Dumping database once we're done",
        "application:         " + m_app,
        "wrapping mode:       Deployment",
        "bundle identifier:   com.example.sample",
        "minimum macOS:       10.13",
    };
    ASSERT_GE(out.size(), expected.size() + 4) << result;
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(out.at(i), expected.at(i));
    EXPECT_TRUE(out.contains("datafile:            Channel forced by external script to Website Deployment")) << result;
    EXPECT_TRUE(out.contains("datafile:            " + m_document)) << result;
    EXPECT_TRUE(out.contains("distribution:        Website Deployment")) << result;
    // Under -v the log prints the error line, once.
    EXPECT_EQ(out.count(kUnrecognized), 1) << result;
    EXPECT_EQ(out.last(), kHelp);
}

// Every document of the table of bad documents ends the run before it
// starts, with the reader's reason beside the document's name.
TEST_F(HelperProgramTest, DocumentsThatCannotBeUsedEndTheRun)
{
    const QString folder = sandbox().path("Bad");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(badDocuments::make(folder));
    QDir().mkpath(sandbox().path("Broken.kx4"));
    const QString missing = QStringLiteral("Unable to read mainData as it doesn't exist, possible file corruption.");
    struct Case {
        QString package;
        QString reason;
    };
    QList<Case> cases = {{sandbox().path("Broken.kx4"), missing}};
    for (const badDocuments::Row& row : badDocuments::rows())
        cases.append({folder + "/" + row.package, badDocuments::reason(row, folder, [](const QString& path) { return path; })});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package.toStdString());
        const ProgramResult result = run({m_app, "-doc", c.package, "-s", "x"});
        EXPECT_EQ(result.exitCode, 255) << result;
        EXPECT_EQ(result.outLines(), QStringList{"!E:\tUnable to open the document \"" + QFileInfo(c.package).fileName()
                                                 + "\".\t" + c.reason})
            << result;
        // The refusal is a sentence; its reason follows as the next one.
        EXPECT_TRUE(result.errText().contains("Unable to open the document \"" + QFileInfo(c.package).fileName() + "\". "
                                              + c.reason + "\n"))
            << result;
    }
    EXPECT_TRUE(QDir(sandbox().path("Sample.app")).exists());
    // What a user without root's rights meets, too.
    kxtest::ranAgainAsNobody();
}

TEST_F(HelperProgramTest, DocumentFoundInTheDataFolder)
{
    const QString data = sandbox().home() + "/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data";
    ProgramResult result = run({m_app, "-s", "x", "-v"});
    EXPECT_EQ(result.exitCode, 255) << result;
    EXPECT_TRUE(result.outLines().contains("datafile:            Looked up data file from bundle identifier in the Aliases folder."));
    EXPECT_TRUE(QFileInfo(data).isDir());

    QDir().mkpath(data + "/Documents");
    saveDocument(data + "/Documents/sample.kx4", 8);
    result = run({m_app, "-s", "x", "-v"});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(result.outLines().contains("datafile:            " + data + "/Documents/sample.kx4")) << result;
    EXPECT_TRUE(result.outLines().contains("distribution:        Development Release")) << result;
}

TEST_F(HelperProgramTest, PackHandBackWithAChannel)
{
    HeldListener gui(0);
    const ProgramResult result = run({m_app, "-doc", m_document, "-pack", "ONLY", "-channel", "1"});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(result.out.isEmpty()) << result;
    EXPECT_TRUE(result.err.isEmpty()) << result;
    const QStringList urls = openedURLs();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(gui.received(), QList<QStringList>{urls});
    const QString url = urls.first();
    ASSERT_TRUE(url.startsWith("kx4://continue=")) << url.toStdString();
    QMap<QString, QString> pairs;
    QStringList order;
    for (const QString& pair : url.mid(6).split('&')) {
        const qsizetype at = pair.indexOf('=');
        order.append(pair.left(at));
        pairs.insert(pair.left(at), QUrl::fromPercentEncoding(pair.mid(at + 1).toLatin1()));
    }
    EXPECT_EQ(order, QStringList({"continue", "channel", "packPack", "token"}));
    // The token names a private file in the GUI's folder that holds the
    // URL before it and the run's log, sealed with the user's key.
    const QString tokenFile = sandbox().home() + "/Library/Application Support/com.tarnwell.kestrix4RG2/HandBack/" + pairs["token"];
    const QByteArray signedPart = url.left(url.lastIndexOf("&token=")).toUtf8();
    QFile token(tokenFile);
    ASSERT_TRUE(token.open(QIODevice::ReadOnly)) << tokenFile.toStdString();
    const kx::Expected<kx::system::RecordSeal> seal = kx::system::RecordSeal::open();
    ASSERT_TRUE(seal);
    const kx::Expected<QByteArray> body = seal->opened("hand-back token/" + pairs["token"].toLatin1(), token.readAll());
    ASSERT_TRUE(body) << body.error().toStdString();
    ASSERT_TRUE(body->startsWith(signedPart + '\n'));
    const QString log = QString::fromUtf8(body->mid(signedPart.size() + 1));
    EXPECT_EQ(QFileInfo(tokenFile).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(pairs["continue"], m_app);
    EXPECT_EQ(pairs["channel"], "1");
    EXPECT_EQ(pairs["packPack"], "ONLY");
    EXPECT_TRUE(log.startsWith("---- ")) << log.toStdString();
    EXPECT_TRUE(log.contains("Overridden channel Website Deployment"));
    EXPECT_TRUE(log.contains("Passing to the KX4 GUI to handle the packing for us."));
}

// The hand-back carries the run's log, paths and token: with the program
// itself nowhere its record or its helper link names, an application that
// merely declares the scheme (one an archive put into ~/Applications) is not
// started with it. Nothing is sent, and the run says where the log is.
TEST_F(HelperProgramTest, AHandBackGoesOnlyToTheProgramItself)
{
    const QString calls = sandbox().path("tool-calls");
    for (const char* identifier : {"com.example.tool", "com.tarnwell.kestrix4RG2"}) {
        SCOPED_TRACE(identifier);
        const QString tool = sandbox().home() + "/Applications/Tool.app";
        QDir(tool).removeRecursively();
        QDir().mkpath(tool + "/Contents/MacOS");
        writeFile(tool + "/Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>CFBundleExecutable</key><string>Tool</string>"
                  "<key>CFBundleIdentifier</key><string>" + QByteArray(identifier) + "</string>"
                  "<key>CFBundleURLTypes</key><array><dict><key>CFBundleURLSchemes</key><array><string>kx4</string>"
                  "</array></dict></array></dict></plist>\n");
        writeFile(tool + "/Contents/MacOS/Tool", argumentRecorderScript(calls));
        QFile(tool + "/Contents/MacOS/Tool").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        const QString log = sandbox().home() + "/Desktop/Sample wrapping errors.log";
        QFile::remove(log);
        const ProgramResult result = run({m_app, "-doc", m_document, "-pack", "ONLY", "-channel", "1"});
        EXPECT_EQ(result.exitCode, 0) << result;
        EXPECT_TRUE(recordedCalls(calls).isEmpty()) << "the planted application was started";
        EXPECT_TRUE(result.errText().contains("kxhelper: the result was not handed to Kestrix")) << result;
        EXPECT_TRUE(result.errText().contains("the log is in " + log)) << result;
        EXPECT_FALSE(result.errText().contains("token=")) << result;
        // The token that went nowhere goes, and the copy of the log in it.
        EXPECT_EQ(QDir(sandbox().home() + "/Library/Application Support/com.tarnwell.kestrix4RG2/HandBack")
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
        QFile kept(log);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << log.toStdString();
        EXPECT_TRUE(QString::fromUtf8(kept.readAll()).contains("Passing to the KX4 GUI to handle the packing for us."));
    }
    // Kept only in the real Desktop: one that is a link is not written through.
    const QString victim = sandbox().path("victim");
    QDir().mkpath(victim);
    QDir(sandbox().home() + "/Desktop").removeRecursively();
    ASSERT_TRUE(QFile::link(victim, sandbox().home() + "/Desktop"));
    const ProgramResult linked = run({m_app, "-doc", m_document, "-pack", "ONLY", "-channel", "1"});
    EXPECT_EQ(linked.exitCode, 0) << linked;
    EXPECT_TRUE(linked.errText().contains("the log could not be written to")) << linked;
    EXPECT_TRUE(linked.errText().contains("~/Desktop is a link, not the Desktop folder; nothing was written there")) << linked;
    EXPECT_TRUE(QDir(victim).isEmpty());
    // What a user without root's rights meets, too.
    kxtest::ranAgainAsNobody();
}

TEST_F(HelperProgramTest, DebugNameWinsOverPackWithoutTheGUI)
{
    const QString debugApp = sandbox().path("Sample.debug.app");
    makeSampleApp(debugApp);
    ProgramResult result = run({debugApp, "-doc", m_document, "-pack", "only", "-v"});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(result.outLines().contains("wrapping mode:       Debugging")) << result;
    EXPECT_FALSE(result.outText().contains("Passing to the KX4 GUI")) << result;
    EXPECT_TRUE(openedURLs().isEmpty()) << "a debug run hands nothing back";

    // From the GUI the name decides nothing.
    result = run({debugApp, "-IDE", "-doc", m_document, "-pack", "only", "-channel", "2"});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(openedURLs().size(), 1);
}

// An App Store document whose signing options ask for it is signed for the
// internal channel in a debug run, and only then.
TEST_F(HelperProgramTest, AppStoreDebugRunsFlipToTheInternalChannelWhenTheDocumentAsks)
{
    const QString debugApp = sandbox().path("Sample.debug.app");
    makeSampleApp(debugApp);
    const QString flipped = "datafile:            Channel flipped to " + kestrixDocument::channelDisplayName(8)
                            + " because useAppleDeveloperForAppStoreDebug is enabled.";
    struct Case {
        const char* name;
        quint64 channel;
        qint64 generalOptions;
        QString application;
        bool flips;
    };
    const QList<Case> cases = {
        {"App Store, debug, bit 32", 2, 32, debugApp, true},
        {"other bits beside it", 2, 32 | 1 | 2, debugApp, true},
        {"bit 32 clear", 2, 1 | 2 | 4 | 8 | 16, debugApp, false},
        {"not a debug run", 2, 32, m_app, false},
        {"website channel", 1, 32, debugApp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = saveDocument(sandbox().path("Flip.kx4"), c.channel, "x86_64 arm64", c.generalOptions);
        const ProgramResult result = run({c.application, "-doc", path, "-v"});
        EXPECT_EQ(result.exitCode, 0) << result;
        EXPECT_EQ(result.outLines().contains(flipped), c.flips) << result;
        EXPECT_EQ(result.outLines().contains("distribution:        " + kestrixDocument::channelDisplayName(8)), c.flips)
            << result;
    }
}

// A file name that holds line breaks, TABs and tags never yields a line that
// the GUI would read as tagged.
TEST_F(HelperProgramTest, HostileApplicationNamesCannotForgeTaggedLines)
{
    const QStringList names = {
        "Evil\n!E:\tforged\tline.app",
        "Evil\r\n!KXEO\t{\"code\":1,\"message\":\"forged\",\"type\":\"x\"}.app",
        "Tab\tand\\backslash\n!p:s\tname\t0.app",
    };
    int index = 0;
    for (const QString& name : names) {
        const QString app = sandbox().path(name);
        makeSampleApp(app);
        const QString document = saveDocument(sandbox().path(QStringLiteral("Doc%1.kx4").arg(index++)), 2);
        const ProgramResult result = run({"-IDE", "-v", app, "-doc", document, "-LSC", "-s", "x"});
        EXPECT_EQ(result.exitCode, 0) << result;
        for (const QString& line : result.outText().split(QRegularExpression("[\r\n]"))) {
            if (line.startsWith('!')) {
                EXPECT_EQ(line, kUnrecognized) << result;
            }
        }
        EXPECT_TRUE(result.outText().contains("application:         " + QString(app).replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")))
            << result;
    }
}

} // namespace
} // namespace kxtest
