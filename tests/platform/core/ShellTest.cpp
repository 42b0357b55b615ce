#include "platform/core/FileItem.h"
#include "platform/core/InProcessTools.h"
#include "platform/core/ManualClock.h"
#include "platform/core/Shell.h"
#include "platform/core/ToolResolver.h"

#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kx {
namespace {

class ShellTest : public kxtest::SandboxTest {
protected:
    // Waits (bounded) for an asynchronous run to complete.
    static bool waitForCompletion(Shell& shell)
    {
        if (!shell.isRunning())
            return true;
        QEventLoop loop;
        QObject::connect(&shell, &Shell::completed, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        return !shell.isRunning();
    }
    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(ShellTest, SynchronousRunsGiveExitCodeAndOutput)
{
    Shell shell;
    const struct {
        QStringList arguments;
        Shell::Output output;
        int exitCode;
        QString result;
        QString errorOutput;
    } cases[] = {
        {{"-c", "echo out; echo err >&2; exit 3"}, Shell::Output::Merged, 3, "out\nerr\n", ""},
        {{"-c", "echo out; echo err >&2"}, Shell::Output::Separate, 0, "out\n", "err\n"},
        {{"-c", "kill -9 $$"}, Shell::Output::Merged, 137, "", ""},
    };
    for (const auto& c : cases) {
        shell.setOutput(c.output);
        ASSERT_TRUE(shell.execute("/bin/sh", c.arguments));
        EXPECT_FALSE(shell.isRunning());
        EXPECT_EQ(shell.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(shell.result(), c.result);
        EXPECT_EQ(shell.errorOutput(), c.errorOutput);
    }
}

// A registered stand-in runs inside the program while the toolbox holds the
// installed one; a tool put in its place, or a run that needs a process of its
// own, starts a process as before.
TEST_F(ShellTest, InstalledStandInRunsInProcessUntilReplaced)
{
    QList<QStringList> calls;
    tools::registerInProcessTool("/bin/chmod", [&calls](const QStringList& arguments) {
        calls.append(arguments);
        tools::capturedToolOutput()->write(false, "out\n");
        tools::capturedToolOutput()->write(true, "err\n");
        return 3;
    });
    struct Forget {
        ~Forget() { tools::forgetInProcessTools(); }
    } forget;
    const QString file = sandbox().path("f");
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));

    Shell shell;
    shell.setCommandText("/bin/chmod 700 f");
    ASSERT_TRUE(shell.execute("/bin/chmod", {"700", file}));
    EXPECT_EQ(calls, QList<QStringList>{QStringList({"700", file})});
    EXPECT_EQ(shell.exitCode(), 3);
    EXPECT_EQ(shell.result(), "out\nerr\n");
    EXPECT_EQ(shell.commandText(), "/bin/chmod 700 f");
    shell.setOutput(Shell::Output::Separate);
    const ShellResult separate = shell.run("chmod", {"700", file});
    EXPECT_EQ(calls.size(), 2);
    EXPECT_EQ(separate.exitCode, 3);
    EXPECT_EQ(separate.output, "out\n");
    EXPECT_EQ(separate.errorOutput, "err\n");
    EXPECT_FALSE(QFile::permissions(file).testFlag(QFile::ExeOwner));

    // Standard input is a process's: the stand-in itself runs.
    shell.setStandardInput("x");
    EXPECT_EQ(shell.run("/bin/chmod", {"700", file}).exitCode, 0);
    EXPECT_EQ(calls.size(), 2);
    EXPECT_TRUE(QFile::permissions(file).testFlag(QFile::ExeOwner));

    sandbox().replaceTool("/bin/chmod", "#!/bin/sh\necho replaced\n");
    EXPECT_EQ(shell.run("/bin/chmod", {"700", file}).output, "replaced\n");
    EXPECT_EQ(calls.size(), 2);
}

// A listing fed through xargs to a registered stand-in: the stand-in takes
// every name in one call, and the run ends as the same pipeline ends with the
// tool started by xargs (here a script in the stand-in's place that does what
// the registered one does).
TEST_F(ShellTest, XargsOverAnInstalledStandInRunsItInProcess)
{
    QList<QStringList> calls;
    tools::registerInProcessTool("/bin/chmod", [&calls](const QStringList& arguments) {
        calls.append(arguments);
        tools::capturedToolOutput()->write(false, QString("%1\n").arg(arguments.size()).toUtf8());
        tools::capturedToolOutput()->write(true, "err\n");
        return arguments.size() > 2 ? 3 : 0;
    });
    struct Forget {
        ~Forget() { tools::forgetInProcessTools(); }
    } forget;

    const struct {
        QString listing;
        QStringList xargsOptions;
        int calls;
        int exitCode;
    } cases[] = {
        {R"(printf 'a b\0c\0')", {"-0", "-r"}, 1, 123},
        {R"(printf 'one\0')", {"-0"}, 1, 0},
        {R"(printf '')", {"-0", "-r"}, 0, 0},
        {R"(printf ''; echo listed >&2)", {"-0"}, 1, 0},
    };
    auto runPipeline = [](const QString& listing, const QStringList& options, Shell::Output output) {
        Shell shell;
        shell.setOutput(output);
        shell.execute({{"/bin/sh", {"-c", listing}}, {"xargs", options + QStringList{tools::resolve("/bin/chmod"), "700"}}});
        return ShellResult{shell.exitCode(), shell.result(), shell.errorOutput()};
    };
    QList<ShellResult> inProcess;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing.toStdString());
        const qsizetype before = calls.size();
        inProcess.append(runPipeline(c.listing, c.xargsOptions, Shell::Output::Separate));
        EXPECT_EQ(calls.size() - before, c.calls);
        EXPECT_EQ(inProcess.last().exitCode, c.exitCode);
        inProcess.append(runPipeline(c.listing, c.xargsOptions, Shell::Output::Merged));
    }
    EXPECT_EQ(calls.first(), QStringList({"700", "a b", "c"}));

    sandbox().replaceTool("/bin/chmod", "#!/bin/sh\necho $#\necho err >&2\n[ $# -gt 2 ] && exit 3\nexit 0\n");
    qsizetype i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listing.toStdString());
        for (const Shell::Output output : {Shell::Output::Separate, Shell::Output::Merged}) {
            const ShellResult started = runPipeline(c.listing, c.xargsOptions, output);
            EXPECT_EQ(started.exitCode, inProcess[i].exitCode);
            EXPECT_EQ(started.output, inProcess[i].output);
            EXPECT_EQ(started.errorOutput, inProcess[i].errorOutput);
            ++i;
        }
    }
}

// A reader set for a run gets its output piece by piece, in order, in place
// of result(); a stand-in run in process hands it over at its end. The next
// run keeps its output again.
TEST_F(ShellTest, AnOutputReaderTakesOneRunsOutput)
{
    tools::registerInProcessTool("/bin/chmod", [](const QStringList& arguments) {
        tools::capturedToolOutput()->write(false, arguments.join(' ').toUtf8() + '\n');
        tools::capturedToolOutput()->write(true, "err\n");
        return 0;
    });
    struct Forget {
        ~Forget() { tools::forgetInProcessTools(); }
    } forget;

    // Far more than a pipe holds, so that it arrives in several pieces.
    QByteArray lines;
    for (int i = 0; i < 20000; ++i)
        lines += "line " + QByteArray::number(i) + '\n';
    const struct {
        ShellCommand command;
        QByteArray output;
    } cases[] = {
        {{"/bin/sh", {"-c", "i=0; while [ $i -lt 20000 ]; do echo \"line $i\"; i=$((i+1)); done; echo err >&2"}}, lines},
        {{"/bin/chmod", {"700", "f"}}, "700 f\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.program.toStdString());
        Shell shell;
        shell.setOutput(Shell::Output::Separate);
        QByteArray read;
        int pieces = 0;
        shell.setOutputReader([&](const QByteArray& bytes) {
            read += bytes;
            ++pieces;
        });
        ASSERT_TRUE(shell.execute(c.command.program, c.command.arguments));
        EXPECT_EQ(shell.exitCode(), 0);
        EXPECT_EQ(read, c.output);
        EXPECT_EQ(shell.result(), "");
        EXPECT_EQ(shell.errorOutput(), "err\n");
        if (c.command.program == "/bin/chmod") {
            EXPECT_EQ(pieces, 1);
        }

        ASSERT_TRUE(shell.execute(c.command.program, c.command.arguments));
        EXPECT_EQ(shell.resultBytes(), c.output);
        EXPECT_EQ(read, c.output);
    }
}

TEST_F(ShellTest, RunGivesItsOwnResult)
{
    Shell shell;
    const struct {
        QString program;
        QStringList arguments;
        Shell::Output output;
        int exitCode;
        QString result;
        QString errorOutput;
    } cases[] = {
        {"/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, Shell::Output::Merged, 3, "out\nerr\n", ""},
        {"/bin/sh", {"-c", "echo out; echo err >&2; exit 4"}, Shell::Output::Separate, 4, "out\n", "err\n"},
        {"/no/such/program", {}, Shell::Output::Separate, 127, "", "/no/such/program: No such file or directory\n"},
        {"/no/such/program", {}, Shell::Output::Merged, 127, "/no/such/program: No such file or directory\n",
         "/no/such/program: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.program + ' ' + c.arguments.join(' ')).toStdString());
        shell.setOutput(c.output);
        const ShellResult result = shell.run(c.program, c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.output, c.result);
        EXPECT_EQ(result.errorOutput, c.errorOutput);
    }
}

TEST_F(ShellTest, RunEndsBeforeItReturnsInAnyMode)
{
    Shell shell;
    shell.setMode(Shell::Mode::Asynchronous);
    int completions = 0;
    QObject::connect(&shell, &Shell::completed, [&] { ++completions; });
    const ShellResult result = shell.run("sh", {"-c", "echo done; exit 6"});
    EXPECT_FALSE(shell.isRunning());
    EXPECT_EQ(result.exitCode, 6);
    EXPECT_EQ(result.output, "done\n");
    EXPECT_EQ(shell.mode(), Shell::Mode::Asynchronous) << "the shell's own mode is kept for later runs";
    EXPECT_EQ(completions, 0);

    // A run still going is left alone; the answer cannot pass for a program's.
    ASSERT_TRUE(shell.execute("sleep", {"60"}));
    const ShellResult refused = shell.run("true");
    EXPECT_EQ(refused.exitCode, -1);
    EXPECT_TRUE(shell.isRunning());
    shell.close();
    ASSERT_TRUE(waitForCompletion(shell));
    EXPECT_EQ(shell.exitCode(), 137);
}

TEST_F(ShellTest, ArgumentsReachTheProgramUntouched)
{
    const QString marker = sandbox().path("pwned");
    const QStringList hostile = {"a b", "$(touch " + marker + ")", "`touch " + marker + "`", "x;touch " + marker,
                                 "'\"", "new\nline", ""};
    Shell shell;
    shell.setOutput(Shell::Output::Separate);
    ASSERT_TRUE(shell.execute("printf", QStringList{"[%s]"} + hostile));
    EXPECT_EQ(shell.exitCode(), 0);
    QString expected;
    for (const QString& word : hostile)
        expected += "[" + word + "]";
    EXPECT_EQ(shell.result(), expected);
    EXPECT_FALSE(QFile::exists(marker));
    // The logged text is runnable and means the same.
    EXPECT_TRUE(shell.commandText().startsWith("printf \\[%s\\] a\\ b \\$\\(touch")) << shell.commandText().toStdString();
}

// The text is always the last run's: the caller's own when it set one for
// that run, else the run's lists written out, however late it is asked for.
TEST_F(ShellTest, CommandTextIsTheLastRunsWhetherSetOrWrittenOut)
{
    Shell shell;
    const struct {
        const char* set;       // set before the run, or none
        QStringList arguments; // of printf; none for no run
        const char* setAfter;  // set after the run, or none
        const char* expected;
    } steps[] = {
        {nullptr, {"a b"}, nullptr, "printf a\\ b"},
        {"mine", {"c"}, nullptr, "mine"},
        {nullptr, {"d", ""}, nullptr, "printf d ''"},
        {nullptr, {"e"}, "later", "later"},
        // A text set holds for the run that follows it, and that run only.
        {"next", {}, nullptr, "next"},
        {nullptr, {"f"}, nullptr, "next"},
        {nullptr, {"$g"}, nullptr, "printf \\$g"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.expected);
        if (step.set)
            shell.setCommandText(QString::fromUtf8(step.set));
        if (!step.arguments.isEmpty()) {
            ASSERT_TRUE(shell.execute("printf", step.arguments));
        }
        if (step.setAfter)
            shell.setCommandText(QString::fromUtf8(step.setAfter));
        EXPECT_EQ(shell.commandText(), QString::fromUtf8(step.expected));
        EXPECT_EQ(shell.commandText(), QString::fromUtf8(step.expected));
    }
}

TEST_F(ShellTest, PipelinesAndRedirection)
{
    Shell shell;
    const QList<ShellCommand> pipeline = {
        {"printf", {"b\\na\\nc\\n"}},
        {"sort", {}},
        {"tr", {"a-z", "A-Z"}},
    };
    ASSERT_TRUE(shell.execute(pipeline));
    EXPECT_EQ(shell.result(), "A\nB\nC\n");
    EXPECT_EQ(shell.exitCode(), 0);
    EXPECT_EQ(shell.commandText(), "printf b\\\\na\\\\nc\\\\n | sort | tr a-z A-Z");

    // The last program's status is the pipeline's, as a command shell reports it.
    ASSERT_TRUE(shell.execute({{"sh", {"-c", "echo first-failed >&2; exit 4"}}, {"cat", {}}}));
    EXPECT_EQ(shell.exitCode(), 0);
    EXPECT_EQ(shell.result(), "first-failed\n");
    ASSERT_TRUE(shell.execute({{"echo", {"x"}}, {"sh", {"-c", "cat >/dev/null; exit 5"}}}));
    EXPECT_EQ(shell.exitCode(), 5);

    // Standard output to a file the caller opened; standard error still
    // comes back, and the descriptor serves one run only.
    const QString out = sandbox().path("out file.txt");
    {
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        shell.setStandardOutputDescriptor(file.handle());
    }
    ASSERT_TRUE(shell.execute({{"sh", {"-c", "echo one; echo warn >&2"}}}));
    EXPECT_EQ(readFile(out), "one\n");
    EXPECT_EQ(shell.result(), "warn\n");
    ASSERT_TRUE(shell.execute(QList<ShellCommand>{{"echo", {"two"}}}));
    EXPECT_EQ(readFile(out), "one\n");
    EXPECT_EQ(shell.result(), "two\n");

    // Large output through a pipe does not stall a synchronous run.
    ASSERT_TRUE(shell.execute({{"seq", {"1", "200000"}}, {"cat", {}}}));
    EXPECT_EQ(shell.result().count('\n'), 200000);
}

TEST_F(ShellTest, ProgramsResolveThroughTheToolbox)
{
    sandbox().replaceTool("/usr/bin/ditto", "#!/bin/sh\necho \"stand-in ditto $*\"\nexit 7\n");
    Shell shell;
    ASSERT_TRUE(shell.execute("/usr/bin/ditto", {"-c", "k"}));
    EXPECT_EQ(shell.result(), "stand-in ditto -c k\n");
    EXPECT_EQ(shell.exitCode(), 7);

    ASSERT_TRUE(shell.execute("/no/such/program", {}));
    EXPECT_EQ(shell.exitCode(), 127);
    EXPECT_TRUE(shell.result().contains("No such file or directory"));
}

TEST_F(ShellTest, SynchronousTimeOutStopsTheRun)
{
    Shell shell;
    shell.setTimeout(200);
    ASSERT_TRUE(shell.execute("sleep", {"30"}));
    EXPECT_TRUE(shell.timedOut());
    EXPECT_EQ(shell.exitCode(), 137);
}

TEST_F(ShellTest, AsynchronousRunReportsDataAndCompletion)
{
    Shell shell;
    shell.setMode(Shell::Mode::Asynchronous);
    QString seen;
    int completions = 0;
    QObject::connect(&shell, &Shell::dataAvailable, [&] { seen += shell.readAll(); });
    QObject::connect(&shell, &Shell::completed, [&] { ++completions; });
    ASSERT_TRUE(shell.execute("sh", {"-c", "echo one; echo two >&2; exit 2"}));
    EXPECT_FALSE(shell.execute("true")) << "one run at a time";
    ASSERT_TRUE(waitForCompletion(shell));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(shell.exitCode(), 2);
    EXPECT_EQ(shell.result(), "one\ntwo\n");
    EXPECT_EQ(seen, "one\ntwo\n");
}

TEST_F(ShellTest, AsynchronousRunOfAMissingProgramStillCompletes)
{
    Shell shell;
    shell.setMode(Shell::Mode::Asynchronous);
    int completions = 0;
    QObject::connect(&shell, &Shell::completed, [&] { ++completions; });
    ASSERT_TRUE(shell.execute("/no/such/program", {"x"}));
    EXPECT_EQ(completions, 0) << "completion never arrives inside execute()";
    QEventLoop loop;
    QObject::connect(&shell, &Shell::completed, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (completions == 0)
        loop.exec();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(shell.exitCode(), 127);
}

TEST_F(ShellTest, AsynchronousTimeOutRunsOnTheInjectedClock)
{
    ManualClock clock;
    Shell shell;
    shell.setMode(Shell::Mode::Asynchronous);
    shell.setTimeout(30000);
    ASSERT_TRUE(shell.execute("sleep", {"60"}));
    clock.advanceSeconds(29);
    EXPECT_TRUE(shell.isRunning());
    clock.advanceSeconds(1);
    ASSERT_TRUE(waitForCompletion(shell));
    EXPECT_TRUE(shell.timedOut());
    EXPECT_EQ(shell.exitCode(), 137);
}

TEST_F(ShellTest, InputIsOpenOnlyInInteractiveMode)
{
    Shell shell;
    ASSERT_TRUE(shell.execute("cat"));
    EXPECT_EQ(shell.exitCode(), 0) << "a reader of its input sees the end at once";

    shell.setMode(Shell::Mode::Interactive);
    ASSERT_TRUE(shell.execute({{"cat", {}}, {"tr", {"a-z", "A-Z"}}}));
    shell.writeLine("hello");
    shell.closeInput();
    ASSERT_TRUE(waitForCompletion(shell));
    EXPECT_EQ(shell.result(), "HELLO\n");
}

TEST_F(ShellTest, InputBytesAndExtraEnvironmentServeOneRunInEveryMode)
{
    // The child sees both; /proc/self/cmdline shows they were not arguments.
    const QStringList script{"-c", "read -r line; printf '%s|%s|' \"$line\" \"$KX_SHELL_SECRET\"; tr '\\0' ' ' < /proc/$$/cmdline"};
    for (const Shell::Mode mode : {Shell::Mode::Synchronous, Shell::Mode::Asynchronous, Shell::Mode::Interactive}) {
        SCOPED_TRACE(int(mode));
        Shell shell;
        shell.setMode(mode);
        shell.setStandardInput("s3cret-input\n");
        shell.setExtraEnvironment({{"KX_SHELL_SECRET", "env-value"}});
        ASSERT_TRUE(shell.execute("/bin/sh", script));
        if (mode == Shell::Mode::Interactive)
            shell.closeInput();
        ASSERT_TRUE(waitForCompletion(shell));
        EXPECT_TRUE(shell.result().startsWith("s3cret-input|env-value|")) << shell.result().toStdString();
        EXPECT_FALSE(shell.result().section('|', 2).contains("s3cret")) << shell.result().toStdString();

        // The next run has neither.
        ASSERT_TRUE(shell.execute("/bin/sh", script));
        if (mode == Shell::Mode::Interactive)
            shell.closeInput();
        ASSERT_TRUE(waitForCompletion(shell));
        EXPECT_TRUE(shell.result().startsWith("||")) << shell.result().toStdString();
    }
}

TEST_F(ShellTest, CloseStopsARun)
{
    Shell shell;
    shell.setMode(Shell::Mode::Asynchronous);
    ASSERT_TRUE(shell.execute({{"sleep", {"60"}}, {"cat", {}}}));
    shell.close();
    ASSERT_TRUE(waitForCompletion(shell));
    EXPECT_EQ(shell.exitCode(), 137);
}

// The group a program of a run is in, and the pid of a sleeper it started,
// as that program writes them ("<pid> <group> [<sleeper>]").
QStringList groupLine(Shell& shell)
{
    QElapsedTimer patience;
    patience.start();
    while (!shell.result().contains(u'\n') && shell.isRunning() && patience.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return shell.result().trimmed().split(u' ');
}

// Whether the process is gone (or a zombie nobody has reaped yet).
bool ended(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

// By default a program shares the caller's process group, as a console
// program's tools should (the terminal's Ctrl+C ends them with it). Once the
// GUI asks, each leads a group of its own, which a signal to the caller's
// group misses; stopping the run then ends what it started too.
TEST_F(ShellTest, ChildrenLeadGroupsOfTheirOwnWhenAskedAndCloseEndsTheWholeGroup)
{
    const QString ownGroup = QStringLiteral("echo $$ $(cut -d' ' -f5 /proc/$$/stat)");
    {
        Shell shell;
        shell.setMode(Shell::Mode::Asynchronous);
        ASSERT_TRUE(shell.execute("/bin/sh", {"-c", ownGroup + "; read line"}));
        const QStringList line = groupLine(shell);
        ASSERT_EQ(line.size(), 2) << shell.result().toStdString();
        EXPECT_EQ(line.at(1).toInt(), int(::getpgrp()));
        shell.close();
        ASSERT_TRUE(waitForCompletion(shell));
    }

    Shell::setChildrenLeadOwnGroups(true);
    const auto restore = qScopeGuard([] { Shell::setChildrenLeadOwnGroups(false); });
    Shell shell;
    shell.setMode(Shell::Mode::Asynchronous);
    ASSERT_TRUE(shell.execute("/bin/sh", {"-c", "sleep 600 & " + ownGroup + " $!; wait"}));
    const QStringList line = groupLine(shell);
    ASSERT_EQ(line.size(), 3) << shell.result().toStdString();
    const pid_t sleeper = pid_t(line.at(2).toInt());
    const auto noSleeperLeft = qScopeGuard([sleeper] { ::kill(sleeper, SIGKILL); });
    EXPECT_EQ(line.at(1), line.at(0)) << "the program leads its group";
    EXPECT_NE(line.at(1).toInt(), int(::getpgrp()));
    EXPECT_EQ(::getpgid(sleeper), pid_t(line.at(0).toInt())) << "what it starts is in its group";

    shell.close();
    ASSERT_TRUE(waitForCompletion(shell));
    EXPECT_EQ(shell.exitCode(), 137);
    QElapsedTimer patience;
    patience.start();
    while (!ended(sleeper) && patience.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(ended(sleeper)) << "the program's group ended with the run";
}

} // namespace
} // namespace kx
