// Suites whose outcome ctest must report as it is, run by harness_test.py
// through the suite's own case discovery (cmake/GoogleTestCases.cmake): a
// suite with a case that fails is failed whatever its output quotes, one all
// of whose cases skip is skipped however much they wrote first, one whose
// cases pass or skip passed; one whose process a case ends with status 0, or
// in which a forked child falls back into the runner, or whose program ends
// with a status other than 0 after all its cases skipped, failed; one of
// disabled cases only is not run; one that hangs is ended at its suite's
// time and failed.
#include "tests/support/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ProbeAgainPasses, PassesWhenItsRunAgainPasses)
{
    if (kxtest::ranAgainWith({QStringLiteral("KX_PROBE=1")}))
        return;
    EXPECT_EQ(qgetenv("KX_PROBE"), "1");
}

TEST(ProbeAgainSkips, FailsWhenItsRunAgainSkips)
{
    if (kxtest::ranAgainWith({}))
        return;
    GTEST_SKIP() << "skipped in the run again";
}

// As root the run as nobody skips, so the case fails; as anyone else there
// is no such run and the case itself skips.
TEST(ProbeAsNobody, FailsWhenItsRunAsNobodySkips)
{
    if (kxtest::ranAgainAsNobody())
        return;
    GTEST_SKIP() << "skipped as nobody";
}

// What gtest wrote for a skipped case, quoted as it is in a failure.
TEST(ProbeQuoting, FailsQuotingASkippedRunWordForWord)
{
    const kxtest::ProgramResult skipped = kxtest::runProgram(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=ProbeSkips.*")});
    ASSERT_TRUE(skipped.outText().contains(QStringLiteral("[  SKIPPED ] 2 tests, listed below:"))) << skipped;
    ADD_FAILURE() << skipped.out.toStdString();
}

TEST(ProbeSkips, SkipsAfterMuchOutput)
{
    for (int line = 0; line < 2000; ++line)
        std::cout << "line " << line << " of what the case wrote before it skipped\n";
    GTEST_SKIP() << "nothing to do here";
}

TEST(ProbeSkips, SkipsToo)
{
    GTEST_SKIP() << "nothing to do here either";
}

TEST(ProbeSkips, DISABLED_WouldFail)
{
    ADD_FAILURE() << "a disabled case runs under no suite's filter";
}

TEST(ProbePassesAndSkips, Passes) {}

TEST(ProbePassesAndSkips, Skips)
{
    GTEST_SKIP() << "one case of the suite";
}

TEST(ProbeFailsAmongSkips, Skips)
{
    GTEST_SKIP() << "before the case that fails";
}

TEST(ProbeFailsAmongSkips, Fails)
{
    ADD_FAILURE() << "after a case that skipped";
}

TEST(DISABLED_ProbeDisabled, WouldFail)
{
    ADD_FAILURE() << "a disabled suite is not run";
}

// A case that ends the process with status 0: the cases after it never run.
TEST(ProbeEndsWithExit, EndsTheProcess)
{
    std::exit(0);
}

TEST(ProbeEndsWithExit, FailsAfterIt)
{
    ADD_FAILURE() << "never runs";
}

TEST(ProbeEndsWithQuickExit, EndsTheProcess)
{
    ::_exit(0);
}

TEST(ProbeEndsWithQuickExit, FailsAfterIt)
{
    ADD_FAILURE() << "never runs";
}

// The child returns from the case, as one whose assertion failed does, and
// runs the cases after it a second time; its parent waits for it.
TEST(ProbeForkedChild, ForksAChildThatFallsBackIntoTheRunner)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        return;
    int status = 0;
    ::waitpid(child, &status, 0);
}

TEST(ProbeForkedChild, PassesAfterIt) {}

// The program ends with status 3 after gtest's summary of a run whose one
// case skipped.
TEST(ProbeSkipsThenEndsBadly, SkipsAndLeavesABadEnd)
{
    std::atexit([] { ::_exit(3); });
    GTEST_SKIP() << "the end comes after the summary";
}

// A suite of disabled cases only, as the children that other cases start.
TEST(ProbeChild, DISABLED_RunsOnlyWhenStarted)
{
    ADD_FAILURE() << "a disabled case is run by no suite";
}

// Hangs past the suite's time (the probe's cases are given a short one),
// saying first where the test can look for it afterwards; bounded, so that
// a harness that failed to end it leaves nothing running for long.
TEST(ProbeHangs, HangsPastItsTime)
{
    std::ofstream(std::string(std::getenv("TMPDIR")) + "/hung.pid") << ::getpid() << '\n';
    std::this_thread::sleep_for(std::chrono::seconds(120));
}

// Links made in the suite's temporary folder pass, whatever makes them.
TEST(ProbeLinksInside, LinksToAVictimInItsOwnFolder)
{
    const QString folder = QString::fromLocal8Bit(std::getenv("TMPDIR"));
    ASSERT_TRUE(QFile::link(folder + "/victim", folder + "/inside"));
    ASSERT_TRUE(kxtest::runProgram("ln", {"-sfn", "../" + QFileInfo(folder).fileName() + "/victim", folder + "/climbs"}).ok());
}

// A link that leads outside fails the suite, also when a tool the case
// starts makes it, and although the case itself passed.
TEST(ProbeLinksOutside, LinksOutsideThroughATool)
{
    const QString folder = QString::fromLocal8Bit(std::getenv("TMPDIR"));
    // link-outside: the probe's case that the harness must fail; the link is only made
    ASSERT_TRUE(kxtest::runProgram("ln", {"-sfn", "/etc", folder + "/outside"}).ok());
}

// GoogleTest's captured output lies in the temporary folder, not in /tmp.
TEST(ProbeCaptures, KeepsItsCapturedOutputInItsTemporaryFolder)
{
    const QString folder = QString::fromLocal8Bit(std::getenv("TMPDIR"));
    ::testing::internal::CaptureStdout();
    std::cout << "captured" << std::flush;
    const QStringList there = QDir(folder).entryList({"gtest_captured_stream.*"}, QDir::Files);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "captured");
    EXPECT_EQ(there.size(), 1) << folder.toStdString();
    EXPECT_EQ(QDir(folder).entryList({"gtest_captured_stream.*"}, QDir::Files), QStringList()) << "removed after";
}

class ProbeRows : public ::testing::TestWithParam<int> {};

TEST_P(ProbeRows, SkipsARow)
{
    GTEST_SKIP() << "row " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Rows, ProbeRows, ::testing::Values(7, 8));

} // namespace
