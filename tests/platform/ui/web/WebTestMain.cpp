// The main of the HTML view's tests: what the program's own main does before
// its application object (shared GL contexts, the view's URL scheme), then a
// widgets application (offscreen).
#include "platform/ui/web/HTMLViewer.h"
#include "tests/support/ForkedRunnerCheck.h"
#include "tests/support/UnansweredMessageCheck.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Test discovery runs this program without the tests' environment; it
    // must not look for a display either (and starts no web engine).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kx::ui::HTMLViewer::prepareApplication();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // As in every GUI test program: a message no class answers fails the test.
    ::testing::UnitTest::GetInstance()->listeners().Append(new kxtest::UnansweredMessageCheck);
    ::testing::UnitTest::GetInstance()->listeners().Append(new kxtest::ForkedRunnerCheck);
    return RUN_ALL_TESTS();
}
