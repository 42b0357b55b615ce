// The run's log file, its error lines and its exit status.

#include "helper/App.h"
#include "helper/localizedLogging.h"

#include "shared/document/kxErrorObject.h"

#include "platform/core/RuntimeException.h"

#include "tests/helper/HelperTestSupport.h"

#include <QDir>
#include <QFile>

namespace kxtest {
namespace {

// Drives App in process, each test on an instance made fresh with App::resetInstance(), and reads
// back what came of it. printMessage and printError add lines to the log, writeToLog brings the
// log to the file in logFile, and normalEndStatus turns kxErrorObject::reportedErrors and fromIDE
// into an exit status. The first of those flags is static and not part of the App, so the test
// that uses it sets it by hand and puts it back.
TEST_F(SessionLogTest, TwoRunsAppendToOneLogFileAndAnUnwritableOneIsNoFailure)
{
    for (int run = 0; run < 2; ++run) {
        App::resetInstance();
        App& app = App::instance();
        app.logFile = kx::FileItem(sandbox().path("run.log"));
        app.printMessage(QStringLiteral("run"), QStringLiteral("number %1").arg(run));
        app.writeToLog();
    }
    const QString text = QString::fromUtf8(readFile(sandbox().path("run.log")));
    EXPECT_EQ(text.count(QStringLiteral("---- ")), 2);
    // The second run's separator follows the first run's last line directly, so the second write
    // neither truncated the file nor left a gap.
    EXPECT_TRUE(text.contains(QStringLiteral("run:                 number 0\n---- ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("number 1\n")));

    App::resetInstance();
    App::instance().logFile = kx::FileItem(sandbox().path("missing/folder/run.log"));
    EXPECT_NO_THROW(App::instance().writeToLog());
    // A folder that does not exist is tolerated, but a null logFile is not: writeToLog needs one
    // set before it and throws.
    App::instance().logFile = {};
    EXPECT_THROW(App::instance().writeToLog(), kx::NilObjectException);
}

TEST_F(SessionLogTest, TheNamedLogLandsInItsFolderAsHeldWhenTheFolderIsSwappedForALinkDuringTheRun)
{
    const QString folder = sandbox().path("logs");
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(victim));
    App::resetInstance();
    App& app = App::instance();
    app.nameLogFile(folder + "/run.log");   // as -log names it

    // A rename keeps the folder itself and changes only its path, so a write that looked the path
    // up again would now follow the link into victim.
    ASSERT_TRUE(QDir().rename(folder, sandbox().path("logs moved")));
    ASSERT_TRUE(QFile::link(victim, folder));
    app.printMessage(QStringLiteral("run"), QStringLiteral("held"));
    app.writeToLog();
    EXPECT_TRUE(QString::fromUtf8(readFile(sandbox().path("logs moved/run.log"))).contains(QStringLiteral("held")));
    EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    App::resetInstance();
}

TEST_F(SessionLogTest, PrintErrorGoesToTheLogAndToStandardOutput)
{
    App::resetInstance();
    App& app = App::instance();
    app.printError(QStringLiteral("Unfixable error"), QStringLiteral("line\nbreak"));
    // The newline is written out as a backslash and an n, which keeps one error on one line of the
    // output.
    EXPECT_EQ(m_out, QStringList{QStringLiteral("!E:\tUnfixable error\tline\\nbreak")});
    EXPECT_TRUE(app.log->data.last().endsWith(QStringLiteral("\t!E:\tUnfixable error\tline\\nbreak")));

    // Under -v the log passes the line through: once on stdout.
    m_out.clear();
    app.log->passthrough = true;
    app.printError(QStringLiteral("k"), QStringLiteral("t"));
    EXPECT_EQ(m_out, QStringList{QStringLiteral("!E:\tk\tt")});
}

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

} // namespace
} // namespace kxtest
