// The sandbox must leave the process as it found it, and a replaced tool must
// be seen only inside the sandbox that replaced it.

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

#include <signal.h>

namespace kxtest {
namespace {

// One variable starts set and another unset, so both ways of restoring are covered; the version is
// also changed twice inside, and must still come back as 10.15.7 rather than the constructor's
// 14.5.
TEST(Sandbox, SetsTheEmulatedMachineAndRestoresTheEnvironment)
{
    ::setenv("KX_MACOS_VERSION", "10.15.7", 1);
    ::unsetenv("KX_ROOT");
    const QByteArray home = qgetenv("HOME");
    // Declared outside the block so the folder's path outlives the sandbox and its removal can be
    // checked.
    QString root;
    {
        Sandbox sandbox;
        root = sandbox.root();
        EXPECT_EQ(qgetenv("HOME"), sandbox.home().toUtf8());
        EXPECT_EQ(qgetenv("KX_ROOT"), root.toUtf8());
        EXPECT_EQ(qgetenv("KX_TOOLBOX"), sandbox.toolbox().toUtf8());
        EXPECT_EQ(qgetenv("KX_MACOS_VERSION"), QByteArray(Sandbox::kDefaultMacOSVersion));
        EXPECT_TRUE(QFileInfo(root + "/Users/Shared").isDir());
        EXPECT_TRUE(QFileInfo(sandbox.home() + "/Library").isDir());
        sandbox.setMacOSVersion("13.6");
        sandbox.setEnv("KX_SANDBOX_PROBE", QByteArray("1"));
        EXPECT_EQ(qgetenv("KX_MACOS_VERSION"), "13.6");
    }
    EXPECT_EQ(qgetenv("KX_MACOS_VERSION"), "10.15.7");
    EXPECT_FALSE(qEnvironmentVariableIsSet("KX_ROOT"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("KX_SANDBOX_PROBE"));
    EXPECT_EQ(qgetenv("HOME"), home);
    EXPECT_FALSE(QFileInfo::exists(root));
}

class ToolboxTest : public SandboxTest {};

TEST_F(ToolboxTest, ReplacedToolRunsWithSeparateOutputStreams)
{
    // Each channel carries its own marker: the first argument goes to standard output, the second
    // to standard error, the typed line comes back on standard output, and 3 is the exit code.
    const QString tool = sandbox().replaceTool("/usr/bin/codesign",
        "#!/bin/sh\necho \"out $1\"\necho \"err $2\" >&2\nread line\necho \"in $line\"\nexit 3\n");
    EXPECT_TRUE(tool.startsWith(sandbox().toolbox()));

    RunOptions options;
    options.input = "typed\n";
    const ProgramResult result = runProgram(tool, {"a", "b"}, options);
    EXPECT_EQ(result.exitCode, 3) << result;
    EXPECT_EQ(result.out, "out a\nin typed\n");
    EXPECT_EQ(result.err, "err b\n");
    EXPECT_FALSE(result.ok());
}

TEST(Program, ReportsProgramsThatCannotStartOrCrash)
{
    const ProgramResult missing = runProgram("/nonexistent/program", {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.ok());

    // $$ is the shell's own process id, so the started program itself dies by the signal instead
    // of reporting a child's death as an exit code.
    const ProgramResult crashed = runProgram("sh", {"-c", "kill -SEGV $$"});
    EXPECT_TRUE(crashed.crashed) << crashed;

    RunOptions quick;
    quick.timeoutMs = 200;
    const ProgramResult slow = runProgram("sleep", {"5"}, quick);
    EXPECT_TRUE(slow.timedOut);
}

TEST(Program, ARunningProgramTalksLineByLineAndEndsWithItsOwnStatus)
{
    RunningProgram program("sh", {"-c", "echo ready; read word; echo \"got $word\"; echo rest; exit 4"});
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.readLine(), QByteArray("ready"));
    // The shell blocks in read until this line arrives; the line end is what completes it.
    program.write("go\n");
    EXPECT_EQ(program.readLine(), QByteArray("got go"));
    // Waiting for a line that never comes sees the end; finishing afterwards
    // still reports the program's own status, not a time-out.
    EXPECT_EQ(program.readLine(), QByteArray("rest"));
    EXPECT_EQ(program.readLine(), std::nullopt);
    const ProgramResult result = program.finish();
    EXPECT_FALSE(result.timedOut) << result;
    EXPECT_EQ(result.exitCode, 4) << result;
    // Empty because readLine already took all three lines.
    EXPECT_EQ(result.out, QByteArray());
}

TEST(Program, ARunningProgramLeftBehindIsEnded)
{
    qint64 pid = 0;
    {
        RunningProgram waiting("cat", {}); // would wait for its input for ever
        ASSERT_TRUE(waiting.started());
        pid = waiting.processId();
        // Signal 0 delivers nothing and only tells whether the process exists.
        ASSERT_EQ(::kill(pid_t(pid), 0), 0);
    }
    // An ended child that nobody has waited for still counts as existing, so this passes only if
    // the program has ended and its status has been collected by the time the block closes.
    EXPECT_NE(::kill(pid_t(pid), 0), 0) << "still running";
}

} // namespace
} // namespace kxtest
