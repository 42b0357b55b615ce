// Cases whose outcome ctest must report as it is, run by harness_test.py
// through the suite's own case discovery (cmake/GoogleTestCases.cmake): a
// case that fails is failed whatever its output quotes, one that skips is
// skipped however much it wrote first, one that passes passed.
#include "tests/support/Program.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <iostream>

namespace {

TEST(Probe, PassesWhenItsRunAgainPasses)
{
    if (kxtest::ranAgainWith({QStringLiteral("KX_PROBE=1")}))
        return;
    EXPECT_EQ(qgetenv("KX_PROBE"), "1");
}

TEST(Probe, FailsWhenItsRunAgainSkips)
{
    if (kxtest::ranAgainWith({}))
        return;
    GTEST_SKIP() << "skipped in the run again";
}

// As root the run as nobody skips, so the case fails; as anyone else there
// is no such run and the case itself skips.
TEST(Probe, FailsWhenItsRunAsNobodySkips)
{
    if (kxtest::ranAgainAsNobody())
        return;
    GTEST_SKIP() << "skipped as nobody";
}

// What gtest wrote for a skipped case, quoted as it is in a failure.
TEST(Probe, FailsQuotingASkippedRunWordForWord)
{
    const kxtest::ProgramResult skipped = kxtest::runProgram(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=Probe.SkipsAfterMuchOutput")});
    ASSERT_TRUE(skipped.outText().contains(QStringLiteral("[  SKIPPED ] 1 test, listed below:"))) << skipped;
    ADD_FAILURE() << skipped.out.toStdString();
}

TEST(Probe, SkipsAfterMuchOutput)
{
    for (int line = 0; line < 2000; ++line)
        std::cout << "line " << line << " of what the case wrote before it skipped\n";
    GTEST_SKIP() << "nothing to do here";
}

class ProbeRows : public ::testing::TestWithParam<int> {};

TEST_P(ProbeRows, SkipsARow)
{
    GTEST_SKIP() << "row " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Rows, ProbeRows, ::testing::Values(7));

} // namespace
