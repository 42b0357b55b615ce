// The panic log and the exit status of a run that cannot go on.

#include "helper/App.h"
#include "helper/localizedLogging.h"

#include "tests/helper/HelperTestSupport.h"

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

} // namespace
} // namespace kxtest
