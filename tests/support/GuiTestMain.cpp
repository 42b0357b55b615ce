// The main of every GUI test program: a widgets application object
// (offscreen) for windows, controls, the clipboard and painting, the check
// that fails a test sending a message no class answers, and the end of a
// forked child that falls back into the runner (ForkedRunnerCheck).

#include "tests/support/ForkedRunnerCheck.h"
#include "tests/support/UnansweredMessageCheck.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Test discovery runs this program without the tests' environment; it
    // must not look for a display either.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new kxtest::UnansweredMessageCheck);
    ::testing::UnitTest::GetInstance()->listeners().Append(new kxtest::ForkedRunnerCheck);
    return RUN_ALL_TESTS();
}
