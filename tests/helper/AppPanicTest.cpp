// The panic log and the exit status of a run that cannot go on.

#include "helper/App.h"
#include "helper/localizedLogging.h"

#include "tests/helper/HelperTestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kxtest {
namespace {

TEST_F(SessionLogTest, PanicLogKeepsTheSessionLogUnderItsWeekAndTheExitCodeIsKept)
{
    App::resetInstance();
    App& app = App::instance();
    app.printMessage(QStringLiteral("panic"), QStringLiteral("last words"));
    const kx::FileItem file = app.writePanicLog();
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
    EXPECT_EXIT(app.quitWithError(3), ::testing::ExitedWithCode(3), "");
}

// An archive planted the panic folder, or the week's folder in it, as a link
// to a folder of the user's: the log is written into neither.
TEST_F(SessionLogTest, ThePanicLogIsNeverWrittenThroughALink)
{
    App::resetInstance();
    App& app = App::instance();
    app.printMessage(QStringLiteral("panic"), QStringLiteral("last words"));
    const QString support = app.folderAppSupport().nativePath();
    ASSERT_FALSE(support.isEmpty());
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    for (const QString& linked : {QStringLiteral("helper panic"), QStringLiteral("helper panic/week")}) {
        SCOPED_TRACE(linked.toStdString());
        QDir(support + QStringLiteral("/helper panic")).removeRecursively();
        QFile::remove(support + QStringLiteral("/helper panic"));
        QString at = support + QLatin1Char('/') + linked;
        if (linked.endsWith(QStringLiteral("week"))) {
            // The week's folder as the run names it.
            const QDate today = QDate::currentDate();
            int weekYear = 0;
            const int week = today.weekNumber(&weekYear);
            at = support + QStringLiteral("/helper panic/%1%2").arg(weekYear, 4, 10, QLatin1Char('0')).arg(week, 2, 10, QLatin1Char('0'));
            ASSERT_TRUE(QDir().mkpath(support + QStringLiteral("/helper panic")));
        }
        ASSERT_TRUE(QFile::link(victim, at));
        const kx::FileItem file = app.writePanicLog();
        EXPECT_TRUE(file.isNull() || !file.nativePath().startsWith(victim)) << file.nativePath().toStdString();
        EXPECT_TRUE(QDir(victim).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        QFile::remove(at);
    }
}

} // namespace
} // namespace kxtest
