// The helper's pieces in process: the output escaping, the session log's
// columns and pass-through, the hand-back URL and its shortening, the document
// reader, the data folder and document lookup, and the kit variants.

#include "helper/App.h"
#include "helper/HelperDocumentReader.h"
#include "helper/HelperFileTypes.h"
#include "helper/HelperKit.h"
#include "helper/HelperOutput.h"
#include "helper/MessageLog.h"
#include "helper/helperProgress.h"
#include "helper/localizedLogging.h"

#include "shared/bridge/Foundation.h"
#include "shared/bridge/NSMutableDictionary.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"
#include "shared/kit/FileLinks.h"

#include "platform/core/ManualClock.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/String.h"
#include "platform/foundation/Url.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/shared/document/DocumentTestSupport.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace kxtest {
namespace {

// An ASSERT inside a helper ends just the helper, so a failed open is recorded here while the
// calling test carries on. Opening with WriteOnly truncates, so an existing file's content is
// replaced. The destructor closes the file, which puts the bytes on disk before the caller reads
// them back.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened gives an empty array, the same as an empty file. Tests therefore
// compare the result with text that is known not to be empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A settings file written by python's plistlib from a dictionary literal.
void writeSettings(const QString& package, const QString& pythonDictionary)
{
    // A document is a folder, and its settings are the mainData.plist inside it, so the folder has
    // to exist before python opens the file for writing.
    QDir().mkpath(package);
    // The dictionary is pasted in as Python source and must be a valid literal with its own
    // quotes. The target path travels as an argument instead, so blanks or quotes in it need no
    // escaping; with -c, sys.argv[1] is the first argument after the script.
    const QString script = QStringLiteral("import plistlib, sys\nplistlib.dump(%1, open(sys.argv[1], 'wb'))\n").arg(pythonDictionary);
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, package + QStringLiteral("/mainData.plist")});
    // This fails both when python3 can't be started and when it runs longer than 60 seconds. The
    // exit code below has a meaning only once the process has finished.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

// ---- Output lines ------------------------------------------------------------

TEST(HelperOutputTest, ValuesCannotSplitOrForgeLines)
{
    // The input holds one real backslash, tab, carriage return and line feed, and each comes out
    // as two characters. The backslash has to be doubled as well, or a value containing a literal
    // backslash and "n" would read the same as an escaped line break.
    EXPECT_EQ(kxhelper::escapeLineValue(QStringLiteral("a\\b\tc\rd\ne")), QStringLiteral("a\\\\b\\tc\\rd\\ne"));
    EXPECT_EQ(kxhelper::escapeLineValue(QStringLiteral("plain ü")), QStringLiteral("plain ü"));
    // The second value carries its own line break, tag and tab. Written unescaped, it would start
    // a new line that reads like a genuine "!E:" record.
    const QString line = kxhelper::taggedLine(QStringLiteral("!E:"), {QStringLiteral("key"), QStringLiteral("x\n!E:\ty")});
    EXPECT_EQ(line, QStringLiteral("!E:\tkey\tx\\n!E:\\ty"));
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    // One tab separates the tag from the key and one the key from the text. The tab inside the
    // value has become a backslash and a "t", so a reader splitting at tabs gets exactly three
    // columns.
    EXPECT_EQ(line.count(QLatin1Char('\t')), 2);
}

// The message starts at index 21 whatever the key's length. "codesign" and its colon take 9
// characters and 12 blanks follow; 19 characters still leave room for a colon and one blank; at 20
// the colon is dropped; 25 are cut to 20. An empty key gives 21 blanks and no colon.
TEST(HelperOutputTest, MessageColumn)
{
    struct Case {
        QString key;
        QString expected;
    };
    const QList<Case> cases = {
        {QStringLiteral("codesign"), QStringLiteral("codesign:            m")},
        {QString(19, QLatin1Char('k')), QString(19, QLatin1Char('k')) + QStringLiteral(": m")},
        {QString(20, QLatin1Char('k')), QString(20, QLatin1Char('k')) + QStringLiteral(" m")},
        {QString(25, QLatin1Char('k')), QString(20, QLatin1Char('k')) + QStringLiteral(" m")},
        {QString(), QString(21, QLatin1Char(' ')) + QStringLiteral("m")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kxhelper::messageLine(c.key, QStringLiteral("m")), c.expected) << c.key.toStdString();
        // The search starts at index 20, past the key's part of the line, so a letter in the key
        // can't be mistaken for the message.
        EXPECT_EQ(kxhelper::messageLine(c.key, QStringLiteral("m")).indexOf(QLatin1Char('m'), 20), 21);
    }
}

// ---- Session log ---------------------------------------------------------------

class SessionLogTest : public SandboxTest {
protected:
    // The clock and the line sink are process-wide hooks. They are set before a test creates a log
    // or an App, so that the opening entry already gets its time from the manual clock.
    void SetUp() override
    {
        SandboxTest::SetUp();
        kx::Clock::install(&m_clock);
        kxhelper::setLineSink([this](const QString& line) { m_out.append(line); });
    }
    // The sink captures this fixture and the clock pointer refers to one of its members. Both
    // hooks must be cleared here, or later tests would call into a destroyed object.
    void TearDown() override
    {
        kxhelper::setLineSink({});
        kx::Clock::install(nullptr);
        SandboxTest::TearDown();
    }
    // Time stands still until a test advances it, which makes the tick values exact.
    kx::ManualClock m_clock;
    QStringList m_out;
};

// The column is nine characters wide, right-aligned, with commas between thousands. 75 gets seven
// leading blanks and "123,456" gets two. 999999999 would need eleven characters with its commas,
// so two are cut; 12,345,678 needs ten and loses its leading 1.
TEST_F(SessionLogTest, TickColumn)
{
    EXPECT_EQ(kxhelper::localizedLogging::tickColumn(75), QStringLiteral("       75"));
    EXPECT_EQ(kxhelper::localizedLogging::tickColumn(123456), QStringLiteral("  123,456"));
    EXPECT_EQ(kxhelper::localizedLogging::tickColumn(999999999).size(), 9);
    // Ten million ticks and more lose their leftmost characters.
    EXPECT_EQ(kxhelper::localizedLogging::tickColumn(12345678), QStringLiteral("2,345,678"));
    EXPECT_EQ(kxhelper::localizedLogging::tickColumn(0), QStringLiteral("        0"));
}

TEST_F(SessionLogTest, EntriesKeptWithTheirTicksOrPassedThrough)
{
    kxhelper::localizedLogging log;
    // Constructing the log already adds one entry, the session header, so the counts below start
    // from 1.
    ASSERT_EQ(log.data.size(), 1);
    EXPECT_TRUE(log.data.first().startsWith(QStringLiteral("---- ")));
    EXPECT_TRUE(log.data.first().contains(QStringLiteral(") ----\t")));
    EXPECT_TRUE(log.data.first().contains(QStringLiteral(" was started. Running on macOS version 14.5")));

    // 1,250,000 clock units give 75 ticks, or 60 ticks for each 1,000,000 units.
    m_clock.advance(1'250'000); // 75 ticks
    log.append(QStringLiteral("first"));
    EXPECT_EQ(log.data.last(), QStringLiteral("       75\tfirst"));
    EXPECT_TRUE(m_out.isEmpty());

    // With pass-through on, the text goes to the line sink without a tick column and is not kept:
    // the entry count stays at 2, the header and "first".
    log.passthrough = true;
    log.append(QStringLiteral("second"));
    EXPECT_EQ(m_out, QStringList{QStringLiteral("second")});
    EXPECT_EQ(log.data.size(), 2);
    // allData() joins the entries with line breaks and puts none after the last one.
    EXPECT_EQ(log.allData(), log.data.join(QLatin1Char('\n')));
}

TEST_F(SessionLogTest, TwoRunsAppendToOneLogFileAndAnUnwritableOneIsNoFailure)
{
    // Replacing the App instance stands in for a new process: each round has a fresh log with its
    // own header but names the same file.
    for (int run = 0; run < 2; ++run) {
        App::resetInstance();
        App& app = App::instance();
        app.logFile = kx::FileItem(sandbox().path("run.log"));
        app.printMessage(QStringLiteral("run"), QStringLiteral("number %1").arg(run));
        app.writeToLog();
    }
    const QString text = QString::fromUtf8(readFile(sandbox().path("run.log")));
    // The header closes with "----" and a tab, so the search text, which ends in a blank, matches
    // just its opening. Two matches mean two headers.
    EXPECT_EQ(text.count(QStringLiteral("---- ")), 2);
    // The second header directly follows the first run's last line and its line break, which shows
    // that the second run appended instead of overwriting.
    EXPECT_TRUE(text.contains(QStringLiteral("run:                 number 0\n---- ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("number 1\n")));

    App::resetInstance();
    // The parent folder doesn't exist, so the file can't be opened. That is tolerated, while a
    // null log file, set below, raises an exception: having no file at all is treated differently
    // from failing to write one.
    App::instance().logFile = kx::FileItem(sandbox().path("missing/folder/run.log"));
    EXPECT_NO_THROW(App::instance().writeToLog());
    App::instance().logFile = {};
    EXPECT_THROW(App::instance().writeToLog(), kx::NilObjectException);
}

TEST_F(SessionLogTest, PrintErrorGoesToTheLogAndToStandardOutput)
{
    App::resetInstance();
    App& app = App::instance();
    app.printError(QStringLiteral("Unfixable error"), QStringLiteral("line\nbreak"));
    EXPECT_EQ(m_out, QStringList{QStringLiteral("!E:\tUnfixable error\tline\\nbreak")});
    // The kept entry has the tick column and a tab in front of the line, hence the comparison by
    // its end. The text in the log is escaped exactly as on standard output.
    EXPECT_TRUE(app.log->data.last().endsWith(QStringLiteral("\t!E:\tUnfixable error\tline\\nbreak")));

    // Under -v the log passes the line through first: twice on stdout.
    m_out.clear();
    app.log->passthrough = true;
    app.printError(QStringLiteral("k"), QStringLiteral("t"));
    EXPECT_EQ(m_out.size(), 2);
}

// Status 2 needs both a reported error and a run outside the GUI; with fromIDE set the same errors
// give 0. The flag is static and shared by the whole test process, so it is set explicitly at the
// start and put back to false at the end.
TEST_F(SessionLogTest, NormalEndReportsErrorRecordsToBuildScriptsOnly)
{
    App::resetInstance();
    App& app = App::instance();
    kxErrorObject::reportedErrors = false;
    EXPECT_EQ(app.normalEndStatus(), 0);
    kxErrorObject::reportedErrors = true;
    EXPECT_EQ(app.normalEndStatus(), 2);
    app.fromIDE = true;
    EXPECT_EQ(app.normalEndStatus(), 0);
    kxErrorObject::reportedErrors = false;
}

TEST_F(SessionLogTest, ProgressLinesOnlyForTheGUI)
{
    App::resetInstance();
    {
        // The inner block matters: leaving it destroys the progress object, and the destructor is
        // what writes the closing "!p-f" line when lines are wanted.
        helperProgress progress(QStringLiteral("Sample.app"), QStringLiteral("Modify:Sign:Verify"));
        progress.startNextTask();
        progress.setPath(QStringLiteral("/Apps/Sample.app"));
        // The index and path are kept up to date even though a run outside the GUI prints nothing.
        EXPECT_EQ(progress.taskIndex, 0);
        EXPECT_EQ(progress.path(), QStringLiteral("/Apps/Sample.app"));
    }
    EXPECT_TRUE(m_out.isEmpty());

    App::instance().fromIDE = true;
    {
        helperProgress progress(QStringLiteral("Sample\n.app"), QStringLiteral("Modify:Sign:Verify"));
        // Three tasks are named but the step is taken four times. The index is not held at the
        // last task, so a line with index 3 appears, one past "Verify" at index 2.
        for (int i = 0; i < 4; ++i)
            progress.startNextTask();
        progress.setPath(QStringLiteral("/Apps/a\tb"));
        // An empty task list still gives an opening and a closing line, but starting a task prints
        // nothing and leaves the index at its initial -1.
        helperProgress empty(QStringLiteral("none"), QString());
        empty.startNextTask();
        EXPECT_EQ(empty.taskIndex, -1);
    }
    // The two objects share one block and are destroyed in reverse order of construction, so
    // "none" closes before the sample. The line break in the name is escaped in every line that
    // carries it, which keeps the name usable as a key across them.
    const QStringList expected = {
        QStringLiteral("!p+f\tSample\\n.app\tModify:Sign:Verify"),
        QStringLiteral("!p:s\tSample\\n.app\t0"),
        QStringLiteral("!p:s\tSample\\n.app\t1"),
        QStringLiteral("!p:s\tSample\\n.app\t2"),
        QStringLiteral("!p:s\tSample\\n.app\t3"),
        QStringLiteral("!p:p\tSample\\n.app\t/Apps/a\\tb"),
        QStringLiteral("!p+f\tnone\t"),
        QStringLiteral("!p-f\tnone\t"),
        QStringLiteral("!p-f\tSample\\n.app\t"),
    };
    EXPECT_EQ(m_out, expected);
}

TEST_F(SessionLogTest, ErrorRecordsGoToTheLogAndInDebugRunsToStandardOutput)
{
    App::resetInstance();
    App& app = App::instance();
    // This connects the shared error and message objects to the helper's own log. The hooks are
    // process-wide and are taken out again at the end of the test.
    kxhelper::installHelperVariants();
    kxErrorObject::reportedErrors = false;
    // The fourth argument is blanks and the fifth is empty; neither appears in the expected JSON,
    // so a blank detail is dropped just like an empty one.
    kxErrorObject::printError(-1, QStringLiteral("troubleshooting/issuesCodeSigning.html"), QStringLiteral("a\nb"),
                              QStringLiteral("   "), QString());
    EXPECT_TRUE(kxErrorObject::reportedErrors);
    EXPECT_TRUE(m_out.isEmpty());
    // The line break is escaped once, by the JSON encoding. Passing the record through the line
    // escaping as well would double that backslash and change the JSON for its reader.
    EXPECT_TRUE(app.log->data.last().endsWith(
        QStringLiteral("\t!KXEO\t{\"code\":-1,\"message\":\"a\\nb\",\"type\":\"troubleshooting/issuesCodeSigning.html\"}")))
        << app.log->data.last().toStdString();

    app.action = QStringLiteral("DEBUG");
    app.log->passthrough = true;
    kxErrorObject::printError(3, QStringLiteral("t"), QStringLiteral("m"), QString(), QStringLiteral("/f"));
    // Two routes lead to standard output here: the log passes its entry through, and the debug run
    // prints the record itself. Both must give the same text.
    ASSERT_EQ(m_out.size(), 2);
    EXPECT_EQ(m_out.at(0), m_out.at(1));
    EXPECT_TRUE(m_out.at(0).startsWith(QStringLiteral("!KXEO\t{")));
    kxErrorObject::reportedErrors = false;
    // An empty function removes the writer, so later tests don't reach the helper's output through
    // a shared object.
    kxMessageObject::setLineWriter({});
    kxhelper::setPrintMessageHandler({});
}

TEST_F(SessionLogTest, PanicLogKeepsTheSessionLogUnderItsWeekAndTheExitCodeIsKept)
{
    App::resetInstance();
    App& app = App::instance();
    app.printMessage(QStringLiteral("panic"), QStringLiteral("last words"));
    const kx::FileItem file = app.writePanicLog();
    // The later checks read the returned file's path, so a null result has to stop the test here.
    ASSERT_FALSE(file.isNull());
    const QString support = app.folderAppSupport().nativePath();
    EXPECT_TRUE(file.nativePath().startsWith(support + QStringLiteral("/helper panic/")));
    // No document: the date and time alone name the file, below a year-and-week folder.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/helper panic/\\d{6}/\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.log$"))
                    .match(file.nativePath())
                    .hasMatch())
        << file.nativePath().toStdString();
    EXPECT_TRUE(readFile(file.nativePath()).contains("last words"));

    // Run from the GUI it only quits, with the status it was given.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    app.fromIDE = true;
    // quitWithError() ends the process, so it runs in a child. In the "threadsafe" style the child
    // starts the test program anew and repeats this test up to this point, so everything above
    // must also work there.
    EXPECT_EXIT(app.quitWithError(3), ::testing::ExitedWithCode(3), "");
}

TEST(HelperFileTypesTest, TheRegistryHoldsTheProjectDocumentOnly)
{
    // Starting twice must not register the type twice: the list still holds one entry.
    FileTypes1::start();
    FileTypes1::start();
    ASSERT_EQ(FileTypes1::allTypes().size(), 1);
    const FileTypes1::FileType* document = FileTypes1::kestrixDocument();
    // This has to be an ASSERT, since the lines below dereference the pointer.
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->displayName, QStringLiteral("Kestrix Document"));
    EXPECT_EQ(document->extensions, QStringLiteral("kx4"));
    EXPECT_FALSE(document->imported);
    EXPECT_EQ(document->conformsTo, QStringLiteral("public.data, public.directory, public.item, com.apple.package"));
    EXPECT_EQ(document->uniformTypeIdentifier, QStringLiteral("com.tarnwell.kestrix4.document"));
}

// ---- Hand-back URL ----------------------------------------------------------------

// The values of a "kx4://" URL as the GUI decodes them.
QMap<QString, QString> decodedPairs(const QString& url)
{
    QMap<QString, QString> pairs;
    EXPECT_TRUE(url.startsWith(QStringLiteral("kx4://")));
    for (const QString& pair : url.mid(6).split(QLatin1Char('&'))) {
        const qsizetype at = pair.indexOf(QLatin1Char('='));
        pairs.insert(pair.left(at), QUrl::fromPercentEncoding(pair.mid(at + 1).toLatin1()));
    }
    return pairs;
}

TEST_F(SessionLogTest, HandBackEncodesEveryValue)
{
    App::resetInstance();
    // The path mixes in blanks, quotes, a line break and both separator characters, each of which
    // would break the URL if left as it is.
    const QString path = QStringLiteral("/Apps/A & B=(1) \"x\"\n.app");
    const QString url = App::instance().handBackURL({{QStringLiteral("continue"), path},
                                                     {QStringLiteral("channel"), QStringLiteral("1")},
                                                     {QStringLiteral("log"), QStringLiteral("l1\nl2\t%")},
                                                     {QStringLiteral("packPack"), QStringLiteral("a&b=c")}});
    EXPECT_FALSE(url.contains(QLatin1Char(' ')));
    EXPECT_FALSE(url.contains(QLatin1Char('\n')));
    // Four pairs need three ampersands and four equals signs. One unencoded character from the
    // path or from "a&b=c" would raise these counts.
    EXPECT_EQ(url.count(QLatin1Char('&')), 3);
    EXPECT_EQ(url.count(QLatin1Char('=')), 4);
    const QMap<QString, QString> pairs = decodedPairs(url);
    EXPECT_EQ(pairs.value(QStringLiteral("continue")), path);
    // The percent sign has to be encoded too, or the decoder could take it for the start of an
    // escape.
    EXPECT_EQ(pairs.value(QStringLiteral("log")), QStringLiteral("l1\nl2\t%"));
    EXPECT_EQ(pairs.value(QStringLiteral("packPack")), QStringLiteral("a&b=c"));
}

TEST_F(SessionLogTest, AnOverlongLogKeepsItsEndAndGoesWholeToAFile)
{
    // Each line is 34 bytes in UTF-8, as the ü takes two, plus a line break: about 700,000 bytes
    // in all. Percent-encoding makes it longer still.
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines.append(QStringLiteral("%1 entry with blanks & ümlauts").arg(i, 5, 10, QLatin1Char('0')));
    const QString log = lines.join(QLatin1Char('\n'));

    for (const bool withLogFile : {true, false}) {
        App::resetInstance();
        App& app = App::instance();
        if (withLogFile)
            app.logFile = kx::FileItem(sandbox().path("whole.log"));
        const QString url = app.handBackURL({{QStringLiteral("continue"), QStringLiteral("/Apps/Sample.app")},
                                             {QStringLiteral("channel"), QStringLiteral("2")},
                                             {QStringLiteral("log"), log},
                                             {QStringLiteral("packPack"), QStringLiteral("only")}});
        // The limit applies to the finished, encoded URL, not to the raw log. The lower bound
        // shows that no more is cut than necessary: an encoded line of this log takes some 53
        // bytes, so whole-line cutting fits well within the 200 bytes of slack.
        EXPECT_LE(url.toUtf8().size(), App::kMaximumURLLength);
        EXPECT_GT(url.toUtf8().size(), App::kMaximumURLLength - 200);
        const QString kept = decodedPairs(url).value(QStringLiteral("log"));
        ASSERT_TRUE(kept.startsWith(QStringLiteral("[log shortened: "))) << kept.left(80).toStdString();
        // The marker is a line of its own in front of what is kept, so the first line break
        // separates the two.
        const qsizetype markerEnd = kept.indexOf(QLatin1Char('\n'));
        const QString tail = kept.mid(markerEnd + 1);
        EXPECT_TRUE(log.endsWith(tail));
        EXPECT_TRUE(tail.startsWith(QStringLiteral("1")) || tail.startsWith(QStringLiteral("0"))); // a whole line
        // The marker counts bytes of the unencoded UTF-8 log, including the line breaks cut.
        // Dropping the first ten lines, for example, would be reported as 350 bytes.
        const qsizetype cut = log.toUtf8().size() - tail.toUtf8().size();
        EXPECT_EQ(kept.left(markerEnd), QStringLiteral("[log shortened: %1 bytes cut]").arg(cut));
        // Shortening touches the log's value alone; a pair that follows it arrives complete.
        EXPECT_EQ(decodedPairs(url).value(QStringLiteral("packPack")), QStringLiteral("only"));

        // With no log file set, the whole text goes to a fixed file name on the Desktop, so what
        // was cut from the URL can still be read in full.
        const QString wholeFile = withLogFile ? sandbox().path("whole.log")
                                              : sandbox().home() + QStringLiteral("/Desktop/kxhelper wrapping errors.log");
        EXPECT_EQ(QString::fromUtf8(readFile(wholeFile)), log + QLatin1Char('\n'));
    }

    // The wrap run writes its log file just before the hand-back: the file
    // keeps one copy of the log, not two.
    App::resetInstance();
    App& app = App::instance();
    app.logFile = kx::FileItem(sandbox().path("written.log"));
    for (const QString& line : lines)
        app.appendToLog(line);
    // The order is the point here: the file is written first, then the same text is handed back
    // and found too long. The hand-back must notice that the file already holds it.
    app.writeToLog();
    const QString written = app.log->allData();
    const QString url = app.handBackURL({{QStringLiteral("continue"), QStringLiteral("/Apps/Sample.app")},
                                         {QStringLiteral("log"), written}});
    EXPECT_TRUE(decodedPairs(url).value(QStringLiteral("log")).startsWith(QStringLiteral("[log shortened: ")));
    // allData() has no final line break, so one is added for the comparison. A second copy of the
    // log would make the file longer than this.
    EXPECT_EQ(QString::fromUtf8(readFile(sandbox().path("written.log"))), written + QLatin1Char('\n'));
}

// ---- Document reader ----------------------------------------------------------------

class HelperDocumentTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
    }
    // The message works in both directions: it returns the reason for a failure, and text already
    // in it on entry locks the document. Tests that reuse the variable clear it between calls.
    std::shared_ptr<kestrixDocument> open(const QString& path, QString& message)
    {
        return kxhelper::documentWithFile(kx::FileItem(path), message);
    }
};

TEST_F(HelperDocumentTest, ChannelRule)
{
    struct Case {
        const char* stored;
        quint64 channel;
    };
    // A missing key, zero, a negative number and text all fall back to channel 1. A fraction is
    // truncated, so 2.9 becomes 2, and 5 and 8 are taken as they are. None of these cases counts
    // as an error: the message stays empty.
    const QList<Case> cases = {{"", 1}, {"'channel': 0,", 1}, {"'channel': -3,", 1}, {"'channel': 2.9,", 2},
                               {"'channel': 8,", 8}, {"'channel': 5,", 5}, {"'channel': 'x',", 1}};
    int index = 0;
    for (const Case& c : cases) {
        const QString package = sandbox().path(QStringLiteral("c%1.kx4").arg(index++));
        // Each stored text brings its own comma, so the empty case still gives a valid dictionary,
        // {'UUID': 'u'}. Every case has its own package and can't read settings left by another.
        writeSettings(package, QStringLiteral("{%1 'UUID': 'u'}").arg(QLatin1String(c.stored)));
        QString message;
        const auto document = open(package, message);
        ASSERT_TRUE(document);
        EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        EXPECT_EQ(document->channel(), c.channel) << c.stored;
    }
}

TEST_F(HelperDocumentTest, WhatTheHelperSkipsAndTheDefaultsItKeeps)
{
    const QString package = sandbox().path("Newer.kx4");
    // The file claims a newer format and build and contains a malformed "bundleContentsCollapsed"
    // text. Neither stops the reading or leaves a message.
    writeSettings(package, QStringLiteral(
        "{'appInfo': {'formatIdentifier': 99, 'build': 99999, 'version': '9.0'},"
        " 'packing': {'nameCleaning': 13},"
        " 'bundleContentsCollapsed': '{broken',"
        " 'versionNumberCustomFormat': 'only-left',"
        " 'destination': {'path': '/out'},"
        " 'scriptGeneratorSettings': {'debugLogPath': '/tmp/x.log'}}"));
    QString message;
    const auto document = open(package, message);
    ASSERT_TRUE(document);
    EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    // The section is present in the file and the result is still null: the helper doesn't load it.
    // Cleaning is the reverse case, absent from the file but created with empty defaults.
    EXPECT_FALSE(document->packing());
    EXPECT_FALSE(document->submission());
    ASSERT_TRUE(document->cleaning());
    EXPECT_EQ(document->cleaning()->allowedArchitecturesWeb(), QString());
    EXPECT_EQ(document->cleaning()->allowedArchitecturesAppStore(), QString());
    // The setting is a pair stored as one text. With just one part given, that part becomes the
    // first half and the second stays empty.
    EXPECT_EQ(document->versionNumberCustomFormat.first, QStringLiteral("only-left"));
    EXPECT_EQ(document->versionNumberCustomFormat.second, QString());
    EXPECT_EQ(document->destination->value(QStringLiteral("path")).toString(), QStringLiteral("/out"));
    // The destination has just the key that was stored; no default for "options" is filled in, so
    // code reading it must allow for its absence.
    EXPECT_FALSE(document->destination->hasKey(QStringLiteral("options")));
    EXPECT_EQ(document->scriptGeneratorSettings->value(QStringLiteral("debugLogPath")).toString(), QStringLiteral("/tmp/x.log"));
}

TEST_F(HelperDocumentTest, FailuresAndReasons)
{
    QString message;
    // Here and in the next two cases the result is a null document together with a reason, and no
    // exception is thrown.
    EXPECT_FALSE(kxhelper::documentWithFile(kx::FileItem(), message));
    EXPECT_EQ(message, QStringLiteral("The file is invalid (no path)"));

    message.clear();
    EXPECT_FALSE(open(sandbox().path("gone.kx4"), message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("The file can no longer be found at \"")));

    // The extension is right, but this is a plain file and a document has to be a folder.
    writeFile(sandbox().path("plain.kx4"), "x");
    message.clear();
    EXPECT_FALSE(open(sandbox().path("plain.kx4"), message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Don't recognize this file type")));

    // No settings file: a document with defaults, locked, and the reason.
    QDir().mkpath(sandbox().path("Empty.kx4"));
    message.clear();
    const auto empty = open(sandbox().path("Empty.kx4"), message);
    // Unlike the failures above, this returns a usable object along with a message. A caller
    // therefore can't take a non-empty message to mean that there is no document.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->locked);
    EXPECT_EQ(message, QStringLiteral("Unable to read mainData as it doesn't exist, possible file corruption."));

    // A message handed in marks the document locked even when reading succeeds.
    writeSettings(sandbox().path("Good.kx4"), QStringLiteral("{'channel': 2}"));
    message = QStringLiteral("earlier");
    const auto good = open(sandbox().path("Good.kx4"), message);
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->locked);

    // A section of the wrong kind fails the reading.
    writeSettings(sandbox().path("Cast.kx4"), QStringLiteral("{'cleaning': 'not a dictionary'}"));
    message.clear();
    // This failure comes as an exception rather than through the message, so a caller checking
    // just the result and the message would miss it.
    EXPECT_THROW(open(sandbox().path("Cast.kx4"), message), kx::TypeMismatchException);
}

TEST_F(HelperDocumentTest, ReadThroughALinkTheDocumentKeepsTheLink)
{
    writeSettings(sandbox().path("Real.kx4"), QStringLiteral("{'channel': 8}"));
    QString error;
    ASSERT_TRUE(Tarnkit::createSymbolicLink(kx::FileItem(sandbox().path("Link.kx4")), sandbox().path("Real.kx4"), error));
    QString message;
    const auto document = open(sandbox().path("Link.kx4"), message);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->channel(), 8u);
    // The settings come from the link's target, as channel 8 shows, while file() still reports the
    // path that was opened.
    EXPECT_EQ(document->file().nativePath(), sandbox().path("Link.kx4"));
}

// ---- Data folder and document lookup ---------------------------------------------------

// The helper's documents say whether they lie in the data folder the GUI
// records, read from the defaults both programs share.
TEST_F(HelperDocumentTest, ADocumentKnowsWhetherItLiesInTheChosenDataFolder)
{
    const QString data = sandbox().path("Moved Data");
    const QString url = kx::ns::Url::fileURLWithPath(data, true)->absoluteString();
    // The folder is stored as the text of its file URL, not as a plain path, under the defaults
    // domain the helper reads.
    ASSERT_TRUE(kx::ns::UserDefaults::make(QStringLiteral("com.tarnwell.kestrix4RG2"))
                    ->setObject(kx::ns::String::make(url), QStringLiteral("dataRepositryURL")));
    // The second folder's name begins with the whole name of the data folder. Comparing the paths
    // as bare text prefixes would count "Moved Data 2" as lying inside "Moved Data".
    for (const auto& [path, inside] : {std::pair{data + "/Documents/Sample.kx4", true},
                                       std::pair{sandbox().path("Moved Data 2/Sample.kx4"), false}}) {
        SCOPED_TRACE(path.toStdString());
        QDir().mkpath(QFileInfo(path).path());
        auto saved = kestrixDocument::create();
        saved->setFile(kx::FileItem(path));
        QString message;
        ASSERT_TRUE(saved->save(message)) << message.toStdString();
        const auto read = open(path, message);
        ASSERT_TRUE(read) << message.toStdString();
        EXPECT_EQ(read->inDataFolder, inside);
    }
}

class LookupTest : public HelperDocumentTest {
protected:
    void SetUp() override
    {
        HelperDocumentTest::SetUp();
        kxhelper::setLineSink([this](const QString& line) { m_out.append(line); });
        // The App instance outlives a single test, so each one starts with a new instance.
        App::resetInstance();
        m_application.source = kx::FileItem(sandbox().path("Sample.app"));
        m_application.plist = Foundation::NSMutableDictionary::createWithCapacity(1);
        // The bundle identifier is the key of the alias lookup: an alias is a link in the Aliases
        // folder that carries exactly this name.
        m_application.plist->value(QStringLiteral("CFBundleIdentifier"), kx::ns::String::make(QStringLiteral("com.example.sample")).get());
    }
    void TearDown() override
    {
        kxhelper::setLineSink({});
        HelperDocumentTest::TearDown();
    }
    QString defaultData()
    {
        return sandbox().home() + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data");
    }
    // An empty folder is enough, because these lookups go by name and existence and don't read the
    // settings.
    void makeDocument(const QString& folder, const QString& name)
    {
        QDir().mkpath(folder + QLatin1Char('/') + name);
    }
    FakeSourceApplication m_application;
    QStringList m_out;
};

TEST_F(LookupTest, DefaultDataFolderIsMadeQuietly)
{
    EXPECT_EQ(App::instance().dataFolder().nativePath(), defaultData());
    // Asking for the folder also creates it, parents included, so callers need not check for it
    // first.
    EXPECT_TRUE(QFileInfo(defaultData()).isDir());
    EXPECT_TRUE(m_out.isEmpty());
}

TEST_F(LookupTest, AStoredDataFolderThatIsGoneFallsBackWithALine)
{
    const QString moved = sandbox().path("Moved Data");
    QDir().mkpath(moved);
    auto defaults = kx::ns::UserDefaults::make(QStringLiteral("com.tarnwell.kestrix4RG2"));
    // The GUI keeps the folder's file URL as its text.
    const QString url = kx::ns::Url::fileURLWithPath(moved, true)->absoluteString();
    ASSERT_TRUE(defaults->setObject(kx::ns::String::make(url), QStringLiteral("dataRepositryURL")));
    EXPECT_EQ(App::instance().dataFolder().nativePath(), moved);
    EXPECT_TRUE(m_out.isEmpty());

    QDir(moved).removeRecursively();
    // A plain file now sits at the stored path. Something exists there, but it isn't a folder, and
    // that counts as gone.
    writeFile(moved, "now a file");
    EXPECT_EQ(App::instance().dataFolder().nativePath(), defaultData());
    EXPECT_EQ(App::instance().dataFolder().nativePath(), defaultData());
    // The notice is printed on every call and not just once per run, so two calls give two lines.
    ASSERT_EQ(m_out.size(), 2);
    EXPECT_EQ(m_out.first(), QStringLiteral("Kestrix Data folder cannot be found at \"") + moved
                                 + QStringLiteral("\" reverting to default location. Please correct in the Kestrix 4 "
                                                  "application, preferences."));
}

TEST_F(LookupTest, AliasThenNameSearch)
{
    const QString data = defaultData();
    const QString documents = data + QStringLiteral("/Documents");
    // The Aliases folder must exist before a link can be created in it.
    QDir().mkpath(data + QStringLiteral("/Aliases"));
    makeDocument(documents, QStringLiteral("Sample.kx4"));
    const kx::FileItem alias(data + QStringLiteral("/Aliases/com.example.sample"));
    QString error;

    // The alias leads to its document.
    makeDocument(sandbox().path("Elsewhere"), QStringLiteral("Other.kx4"));
    ASSERT_TRUE(Tarnkit::createSymbolicLink(alias, sandbox().path("Elsewhere/Other.kx4"), error));
    QString reason;
    // Documents also holds a matching Sample.kx4, so this shows that the alias is tried before the
    // name search.
    EXPECT_EQ(App::instance().documentForApplication(m_application, reason).nativePath(), sandbox().path("Elsewhere/Other.kx4"));
    EXPECT_TRUE(reason.isEmpty());

    // An alias whose document is gone: the reason, and the name search still finds one.
    QDir(sandbox().path("Elsewhere/Other.kx4")).removeRecursively();
    reason.clear();
    // A document is returned and the reason is filled in as well. Success has to be judged by the
    // returned file, not by an empty reason.
    EXPECT_EQ(App::instance().documentForApplication(m_application, reason).nativePath(), documents + QStringLiteral("/Sample.kx4"));
    EXPECT_EQ(reason, QStringLiteral("Unable to find the document that was associated with the bundle identifier "
                                     "\"com.example.sample\"."));

    // An alias into another volume's Trash is refused.
    QFile::remove(alias.nativePath());
    makeDocument(sandbox().path("Volume/.Trashes/501"), QStringLiteral("Sample.kx4"));
    ASSERT_TRUE(Tarnkit::createSymbolicLink(alias, sandbox().path("Volume/.Trashes/501/Sample.kx4"), error));
    reason.clear();
    EXPECT_EQ(App::instance().documentForApplication(m_application, reason).nativePath(), documents + QStringLiteral("/Sample.kx4"));
    EXPECT_EQ(reason, QStringLiteral("The associated document for \"com.example.sample\" is in the Trash"));
}

TEST_F(LookupTest, NameSearchRules)
{
    struct Case {
        const char* application;
        const char* document;
        bool found;
    };
    // Both names lose their extension before they are compared. "My App 1.2" becomes "My App 1"
    // and no longer matches the document's "My App 1.2", whereas "My App 1.2.app" loses just
    // ".app" and does match.
    const QList<Case> cases = {
        {"Sample.debug.app", "sample.kx4", true},  // ".debug" removed once, case ignored
        {"Sample.app", "Sample.debug.kx4", true},
        {"Tool", "Tool", true},                    // no extension on either side
        {"Tool", "Tool.kx4", true},
        {"My App 1.2.app", "My App 1.2.kx4", true},
        {"My App 1.2", "My App 1.2.kx4", false},    // the dot in the name is taken as an extension
        {"Sample.app", "Other.kx4", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        App::resetInstance();
        // Each case gets its own home folder, so a document made for an earlier case can't be
        // found by a later one.
        const QString home = sandbox().path(QStringLiteral("home%1").arg(index++));
        QDir().mkpath(home);
        sandbox().setEnv("HOME", home.toUtf8());
        const QString documents = home + QStringLiteral("/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data/Documents");
        makeDocument(documents, QLatin1String(c.document));
        m_application.source = kx::FileItem(sandbox().path(QLatin1String(c.application)));
        QString reason;
        const kx::FileItem found = App::instance().documentForApplication(m_application, reason);
        EXPECT_EQ(!found.isNull(), c.found) << c.application << " / " << c.document;
    }
}

// ---- Kit variants ------------------------------------------------------------------

TEST_F(HelperDocumentTest, ExpandTilde)
{
    // Only a tilde at the start of the path is expanded. "~name" stands for that user's home
    // folder, and an unknown name leaves the path unchanged instead of giving an error.
    const QString home = sandbox().home();
    EXPECT_EQ(Tarnkit::expandTildeInPath(QStringLiteral("~")), home);
    EXPECT_EQ(Tarnkit::expandTildeInPath(QStringLiteral("~/Logs/a.log")), home + QStringLiteral("/Logs/a.log"));
    EXPECT_EQ(Tarnkit::expandTildeInPath(QStringLiteral("~root/x")), QStringLiteral("/root/x"));
    EXPECT_EQ(Tarnkit::expandTildeInPath(QStringLiteral("~no-such-user-kx/x")), QStringLiteral("~no-such-user-kx/x"));
    EXPECT_EQ(Tarnkit::expandTildeInPath(QStringLiteral("/a/~/b")), QStringLiteral("/a/~/b"));
}

TEST_F(HelperDocumentTest, DeleteFolderitem)
{
    const QString path = sandbox().path("victim/file");
    writeFile(path, "x");
    kx::FileItem item(sandbox().path("victim"));
    ASSERT_TRUE(item.setLocked(true));
    QString error;
    // Without flags a locked item is refused with the reason "Locked" and stays in place. With the
    // flag below, the same folder is removed together with the file inside it.
    EXPECT_FALSE(Tarnkit::deleteFolderitem(item, error, 0));
    EXPECT_EQ(error, QStringLiteral("Locked"));
    EXPECT_TRUE(item.exists());

    error.clear();
    EXPECT_TRUE(Tarnkit::deleteFolderitem(item, error, Tarnkit::kDeleteEvenWhenLocked)) << error.toStdString();
    EXPECT_FALSE(item.exists());

    writeFile(sandbox().path("trashme"), "x");
    EXPECT_TRUE(Tarnkit::deleteFolderitem(kx::FileItem(sandbox().path("trashme")), error, Tarnkit::kDeleteToTrash))
        << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(sandbox().path("trashme")));
    // Deleting to the Trash moves the item into the home folder's .Trash under its own name.
    EXPECT_TRUE(QFileInfo::exists(sandbox().home() + QStringLiteral("/.Trash/trashme")));
}

TEST_F(HelperDocumentTest, DictionarySavePrintsItsFailure)
{
    QStringList out;
    // The sink refers to a local list, so it must be cleared before the test returns.
    kxhelper::setLineSink([&out](const QString& line) { out.append(line); });
    kxhelper::installDictionaryWriter();
    auto dictionary = Foundation::NSMutableDictionary::createWithCapacity(1);
    dictionary->value(QStringLiteral("k"), kx::ns::String::make(QStringLiteral("v")).get());
    QString error;
    EXPECT_TRUE(dictionary->writeToFile(kx::FileItem(sandbox().path("ok.plist")), 100, error)) << error.toStdString();
    EXPECT_TRUE(out.isEmpty());
    // The parent folder is missing, so the write fails. The installed writer returns false and
    // also prints one line; the successful save before it printed nothing.
    EXPECT_FALSE(dictionary->writeToFile(kx::FileItem(sandbox().path("no/such/folder/x.plist")), 100, error));
    ASSERT_EQ(out.size(), 1);
    EXPECT_TRUE(out.first().startsWith(QStringLiteral("NSDictionary.writeToFile "))) << out.first().toStdString();
    // The writer is shared by all dictionaries in the process and has to be reset for the tests
    // that follow.
    Foundation::NSDictionary::setWriter({});
    kxhelper::setLineSink({});
}

} // namespace
} // namespace kxtest
