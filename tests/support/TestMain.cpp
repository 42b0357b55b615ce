// The main of every test program: a Qt application object exists for the whole
// run, so code under test can use event loops, timers and processes, and a
// forked child that falls back into the runner ends there (ForkedRunnerCheck).

#include "tests/support/ForkedRunnerCheck.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new kxtest::ForkedRunnerCheck);
    return RUN_ALL_TESTS();
}
