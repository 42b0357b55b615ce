/*
 * Runs a program or pipeline and gathers its output, errors and exit code. execute() first offers
 * the run to runInProcess(), which handles plain synchronous calls of registered tools, and
 * otherwise start() creates one QProcess per stage. Output passes through collect() to the reader,
 * m_result or m_error, and finish() settles the exit code. A synchronous run is waited for inside
 * execute(), while in the other modes stageFinished() ends it from process signals. m_finished
 * marks whether a run is going, and resetRun() must clear the previous run before a new one
 * records anything.
 */
#include "platform/core/Shell.h"

#include "platform/core/EventBoundary.h"
#include "platform/core/FileItem.h"
#include "platform/core/InProcessTools.h"
#include "platform/core/Timer.h"
#include "platform/core/ToolResolver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <optional>

namespace kx {

namespace {

// Shared by all shells of the process and atomic, so it may be read and set from different
// threads.
std::atomic<bool> g_ownGroups{false};

QString describe(const QList<ShellCommand>& pipeline)
{
    QStringList stages;
    for (const ShellCommand& command : pipeline) {
        QStringList words{FileItem::shellEscaped(command.program)};
        // An empty argument is written as '' so that it stays visible as a word of its own.
        for (const QString& argument : command.arguments)
            words.append(argument.isEmpty() ? QStringLiteral("''") : FileItem::shellEscaped(argument));
        stages.append(words.join(' '));
    }
    return stages.join(QLatin1String(" | "));
}

// "xargs -0 [-r] <tool> <arguments>" where the tool is a registered one.
struct XargsStage {
    const tools::InProcessTool* tool;
    QStringList arguments;
    bool skipWithoutNames; // -r
};

// Recognises only -0 and -r ahead of the tool's name. For "-0 -r tool -x" the loop stops at index
// 2, giving that tool with the argument "-x". Without -0 the stage is refused, because
// runInProcess() splits names at NUL bytes only.
std::optional<XargsStage> inProcessXargs(const ShellCommand& stage)
{
    if (QFileInfo(stage.program).fileName() != QLatin1String("xargs"))
        return std::nullopt;
    bool nulSeparated = false;
    bool skipWithoutNames = false;
    qsizetype i = 0;
    for (; i < stage.arguments.size(); ++i) {
        if (stage.arguments[i] == QLatin1String("-0"))
            nulSeparated = true;
        else if (stage.arguments[i] == QLatin1String("-r"))
            skipWithoutNames = true;
        else
            break;
    }
    if (!nulSeparated || i >= stage.arguments.size())
        return std::nullopt;
    const tools::InProcessTool* tool = tools::inProcessToolFor(stage.arguments[i]);
    if (!tool)
        return std::nullopt;
    return XargsStage{tool, stage.arguments.mid(i + 1), skipWithoutNames};
}

// What xargs exits with after its command exited with `status`.
int xargsStatus(int status)
{
    // For example, a tool's status 1 becomes 123, 255 becomes 124 and 137 becomes 125.
    if (status == 0)
        return 0;
    if (status <= 125)
        return 123;
    if (status == 255)
        return 124;
    return 125; // ended by a signal
}

} // namespace

Shell::Shell(QObject* parent) : QObject(parent) {}

void Shell::setChildrenLeadOwnGroups(bool on)
{
    g_ownGroups = on;
}

bool Shell::childrenLeadOwnGroups()
{
    return g_ownGroups;
}

Shell::~Shell()
{
    // The stages are killed and waited for, up to a second each, before clear() empties the list
    // that leads to them.
    kill();
    for (QProcess* stage : m_stages)
        stage->waitForFinished(1000);
    clear();
    // A descriptor set for a run that never started is still owned here.
    if (m_outputDescriptor >= 0)
        ::close(m_outputDescriptor);
}

bool Shell::execute(const QString& program, const QStringList& arguments)
{
    return execute(QList<ShellCommand>{{program, arguments}});
}

ShellResult Shell::run(const QString& program, const QStringList& arguments)
{
    if (isRunning())
        return {-1, {}, {}};
    // execute() waits for the end only in synchronous mode, so that mode is borrowed for the call
    // and then put back.
    const Mode mode = m_mode;
    m_mode = Mode::Synchronous;
    execute(program, arguments);
    m_mode = mode;
    return {m_exitCode, result(), errorOutput()};
}

QString Shell::commandText() const
{
    // The text is built at the first request and the lists are dropped, so later requests return
    // the stored text.
    if (m_described) {
        m_commandText = describe(m_described->pipeline);
        m_described.reset();
    }
    return m_commandText;
}

bool Shell::execute(const QList<ShellCommand>& pipeline)
{
    if (isRunning() || pipeline.isEmpty())
        return false;
    // A text set by the caller serves one run; clearing the flag below lets the following run
    // describe itself again.
    if (!m_commandTextSet)
        m_described = Described{pipeline};
    m_commandTextSet = false;
    // The reader moves to this run, leaving none for the next unless it is set again.
    m_reader = std::exchange(m_outputReader, {});
    if (runInProcess(pipeline))
        return true;
    start(pipeline);
    if (m_mode == Mode::Synchronous) {
        // Every stage is served in turn, so no pipe fills up while we wait on
        // another program; no event loop runs meanwhile.
        QElapsedTimer elapsed;
        elapsed.start();
        for (;;) {
            bool running = false;
            for (QProcess* stage : m_stages) {
                if (stage->state() != QProcess::NotRunning) {
                    // Each wait is at most 5 ms, so one long-running stage cannot keep the others
                    // from being served or the time-out from being checked.
                    stage->waitForFinished(5);
                    running = running || stage->state() != QProcess::NotRunning;
                }
            }
            if (!running)
                break;
            if (m_timeoutMs >= 0 && elapsed.elapsed() > m_timeoutMs) {
                m_timedOut = true;
                kill();
                // The killed stages are waited for without limit, so none is still running when
                // the output is gathered.
                for (QProcess* stage : m_stages)
                    stage->waitForFinished(-1);
                break;
            }
        }
        // Takes what is still buffered. This comes before finish(), which drops the reader.
        for (QProcess* stage : m_stages) {
            collect(stage, false);
            collect(stage, true);
        }
        finish();
    }
    return true;
}

// All refusals come before resetRun(), so a false return leaves the settings and the reader
// untouched for start().
bool Shell::runInProcess(const QList<ShellCommand>& pipeline)
{
    // Only a plain synchronous run: input, environment, folder and time-out
    // are a process's.
    if (pipeline.isEmpty() || pipeline.size() > 2 || m_outputDescriptor >= 0
        || m_mode != Mode::Synchronous
        || !m_standardInput.isEmpty() || !m_extraEnvironment.isEmpty() || !m_workingDirectory.isEmpty()
        || m_timeoutMs >= 0)
        return false;
    auto keepToolOutput = [this](const tools::ToolOutput& output, const QByteArray& earlierErrors) {
        // The listing program's errors go ahead of the tool's output, as they came first.
        if (m_output == Output::Merged) {
            m_result = earlierErrors + output.merged;
        } else {
            m_result = output.out;
            m_error = earlierErrors + output.err;
        }
        // A tool run here has written everything by now: the reader gets it at once.
        if (const auto reader = std::exchange(m_reader, {}); reader && !m_result.isEmpty())
            reader(std::exchange(m_result, {}));
    };
    if (pipeline.size() == 1) {
        const tools::InProcessTool* tool = tools::inProcessToolFor(pipeline.first().program);
        if (!tool)
            return false;
        resetRun();
        tools::ToolOutput output;
        m_exitCode = tools::runCaptured(*tool, pipeline.first().arguments, output);
        keepToolOutput(output, {});
        m_finished = true;
        return true;
    }

    // A listing fed to a registered tool through xargs: the listing's program
    // still runs as a process, the tool takes all its names in one call, as
    // xargs would in as many calls as the names need.
    const std::optional<XargsStage> xargs = inProcessXargs(pipeline.last());
    if (!xargs || tools::inProcessToolFor(pipeline.first().program))
        return false;
    resetRun();
    Shell feeder;
    // Kept separate so that error messages of the listing program are not taken for file names.
    feeder.setOutput(Output::Separate);
    feeder.execute({pipeline.first()});
    QStringList names;
    // A list ending in NUL splits into one empty piece more, which is skipped: "a\0b\0" gives "a",
    // "b" and "".
    for (const QByteArray& name : feeder.resultBytes().split('\0')) {
        if (!name.isEmpty())
            names.append(QFile::decodeName(name));
    }
    tools::ToolOutput output;
    // With -r and no names the tool is not called and the exit code stays 0 from resetRun(). The
    // listing program's own exit code is not used, as in a pipeline where the last stage decides.
    if (!names.isEmpty() || !xargs->skipWithoutNames)
        m_exitCode = xargsStatus(tools::runCaptured(*xargs->tool, xargs->arguments + names, output));
    keepToolOutput(output, feeder.m_error);
    m_finished = true;
    return true;
}

void Shell::clear()
{
    for (QProcess* stage : m_stages) {
        // Disconnected first, so a late signal of an old process cannot count against the next
        // run. Deletion is deferred because this may be running inside one of that process's
        // signals.
        stage->disconnect(this);
        stage->deleteLater();
    }
    m_stages.clear();
}

void Shell::resetRun()
{
    clear();
    m_result.clear();
    m_error.clear();
    m_readPosition = 0;
    m_timedOut = false;
    m_killed = false;
    m_exitCode = 0;
    m_startFailure = 0;
    // From here isRunning() is true until finish() or runInProcess() sets the flag again.
    m_finished = false;
}

void Shell::setStandardOutputDescriptor(int descriptor)
{
    if (m_outputDescriptor >= 0)
        ::close(m_outputDescriptor);
    // The copy is numbered 3 or higher, clear of the standard streams, and closes on exec so that
    // children do not inherit it by accident. A negative argument just withdraws the earlier one.
    m_outputDescriptor = descriptor >= 0 ? ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3) : -1;
}

void Shell::start(const QList<ShellCommand>& pipeline)
{
    resetRun();

    QProcessEnvironment environment = tools::childEnvironment();
    // Taken out of the member so that they apply to this run only; a name already present is
    // replaced.
    for (const auto& [name, value] : std::exchange(m_extraEnvironment, {}))
        environment.insert(name, value);
    const QByteArray input = std::exchange(m_standardInput, {});
    for (const ShellCommand& command : pipeline) {
        auto* process = new QProcess(this);
        process->setProgram(tools::resolve(command.program));
        process->setArguments(command.arguments);
        process->setProcessEnvironment(environment);
        if (!m_workingDirectory.isEmpty())
            process->setWorkingDirectory(m_workingDirectory);
        m_stages.append(process);
    }
    QProcess* last = m_stages.last();
    // The pipes have to be set up before any stage starts. Three stages are linked 0 to 1 and 1 to
    // 2, and the last one's output is left for collect() or the descriptor.
    for (int i = 0; i + 1 < m_stages.size(); ++i)
        m_stages[i]->setStandardOutputProcess(m_stages[i + 1]);
    // Ownership passes to this function, which closes the descriptor once the stages have been
    // started.
    const int outputDescriptor = std::exchange(m_outputDescriptor, -1);
    const bool ownGroups = g_ownGroups;
    // Only calls that are safe between fork and exec.
    for (QProcess* process : m_stages) {
        const int descriptor = process == last ? outputDescriptor : -1;
        if (ownGroups || descriptor >= 0)
            process->setChildProcessModifier([ownGroups, descriptor] {
                // Makes the child leader of a group numbered by its own process id, which is what
                // kill() looks for.
                if (ownGroups)
                    ::setpgid(0, 0);
                // The duplicate on standard output does not close on exec, unlike the descriptor
                // it is made from, so the program can write to it.
                if (descriptor >= 0)
                    ::dup2(descriptor, STDOUT_FILENO);
            });
    }
    // Only the last stage merges its channels, since an earlier one would feed its errors into the
    // next program. With a descriptor they stay apart, so errors still reach collect().
    if (outputDescriptor < 0 && m_output == Output::Merged)
        last->setProcessChannelMode(QProcess::MergedChannels);

    // Set before the first start, because a program that cannot start may report it during start()
    // and lower the count.
    m_running = int(m_stages.size());
    for (QProcess* process : m_stages) {
        connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { collect(process, false); });
        connect(process, &QProcess::readyReadStandardError, this, [this, process] { collect(process, true); });
        connect(process, &QProcess::finished, this, &Shell::stageFinished);
        connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
            // Other errors leave the end to the finished signal. A failed start never emits that
            // signal, so it is counted here by calling stageFinished().
            if (error != QProcess::FailedToStart)
                return;
            const QFileInfo info(process->program());
            const bool present = info.exists();
            // A file that exists but cannot be started gives 126, a missing one 127.
            m_startFailure = present ? 126 : 127;
            m_error += (process->program() + (present ? QStringLiteral(": Permission denied\n")
                                                      : QStringLiteral(": No such file or directory\n"))).toUtf8();
            // No process wrote this message, so in merged mode it has to be added to the result by
            // hand.
            if (m_output == Output::Merged)
                m_result += (process->program() + (present ? QStringLiteral(": Permission denied\n")
                                                           : QStringLiteral(": No such file or directory\n"))).toUtf8();
            stageFinished();
        });
    }
    for (QProcess* process : m_stages)
        process->start(QIODevice::ReadWrite);
    // The child holds its own copy by now; keeping this one open would keep the file or pipe
    // behind it open too.
    if (outputDescriptor >= 0)
        ::close(outputDescriptor);
    // The pipe into the next program belongs to it; only the first takes our input.
    // Buffered: the synchronous wait and the event loop hand them over, and the
    // close below takes effect once they are written.
    if (!input.isEmpty())
        m_stages.first()->write(input);
    if (m_mode != Mode::Interactive)
        m_stages.first()->closeWriteChannel();
    if (m_mode != Mode::Synchronous && m_timeoutMs >= 0) {
        // The timer is made once and reused by later runs; its action checks m_finished so that a
        // late firing does not mark a completed run as timed out.
        if (!m_timer) {
            m_timer = new Timer(this);
            m_timer->setAction([this] {
                if (!m_finished) {
                    m_timedOut = true;
                    kill();
                }
            });
        }
        m_timer->setPeriod(m_timeoutMs);
        m_timer->setMode(Timer::Mode::Single);
    }
}

// Reads what one stage has ready. Standard output is taken from the last stage only, as an earlier
// one's goes to the next program, while standard error is taken from every stage whose channels
// are not merged.
void Shell::collect(QProcess* process, bool standardError)
{
    const bool isLast = !m_stages.isEmpty() && process == m_stages.last();
    QByteArray bytes;
    if (standardError) {
        if (process->processChannelMode() == QProcess::MergedChannels)
            return;
        bytes = process->readAllStandardError();
    }
    else if (isLast)
        bytes = process->readAllStandardOutput();
    if (bytes.isEmpty())
        return;
    // In merged mode an earlier stage's errors pass this test and join the reader's or the
    // result's bytes.
    if (standardError && m_output == Output::Separate)
        m_error += bytes;
    else if (m_reader)
        m_reader(bytes);
    else
        m_result += bytes;
    if (m_mode != Mode::Synchronous)
        atEventBoundary([this] { Q_EMIT dataAvailable(); });
}

void Shell::stageFinished()
{
    if (--m_running > 0)
        return;
    // A synchronous run is only counted down here; execute() collects the rest and finishes it.
    if (m_mode != Mode::Synchronous && !m_finished) {
        // Bytes may still be buffered when the last stage ends, and finish() would drop the reader
        // they belong to.
        for (QProcess* stage : m_stages) {
            collect(stage, false);
            collect(stage, true);
        }
        finish();
        // Never inside execute() (a program that cannot start ends at once):
        // the caller hears of the end from the event loop, as of any other end.
        QMetaObject::invokeMethod(this, [this] { atEventBoundary([this] { Q_EMIT completed(); }); }, Qt::QueuedConnection);
    }
}

void Shell::finish()
{
    m_finished = true;
    m_reader = {};
    if (m_timer)
        m_timer->setMode(Timer::Mode::Off);
    QProcess* last = m_stages.isEmpty() ? nullptr : m_stages.last();
    // Tested first, so a stopped run reports 128 + 9 = 137 however its last program ended. After
    // that only the last stage counts: a first stage failing before a successful last one gives 0.
    if (m_killed || m_timedOut)
        m_exitCode = 128 + SIGKILL;
    else if (last && last->error() == QProcess::FailedToStart)
        m_exitCode = m_startFailure ? m_startFailure : 127;
    else if (last && last->exitStatus() == QProcess::CrashExit)
        m_exitCode = 128 + (last->exitCode() > 0 ? last->exitCode() : SIGSEGV); // Qt reports the signal
    else if (last)
        m_exitCode = last->exitCode();
}

bool Shell::isRunning() const
{
    return !m_finished;
}

QByteArray Shell::readAllBytes()
{
    // m_readPosition marks how much was handed out: after "abc" was read and "de" arrived, this
    // returns "de". The whole output stays in m_result. readAll() moves the same mark, so each
    // byte goes to one of the two.
    const QByteArray fresh = m_result.mid(m_readPosition);
    m_readPosition = m_result.size();
    return fresh;
}

QString Shell::readAll()
{
    const QByteArray fresh = m_result.mid(m_readPosition);
    m_readPosition = m_result.size();
    return QString::fromUtf8(fresh);
}

void Shell::write(const QByteArray& bytes)
{
    // Without a stage, as before the first run or after one done in process, the bytes are
    // dropped.
    if (!m_stages.isEmpty())
        m_stages.first()->write(bytes);
}

void Shell::closeInput()
{
    if (!m_stages.isEmpty())
        m_stages.first()->closeWriteChannel();
}

void Shell::kill()
{
    for (QProcess* stage : m_stages) {
        // Stages that have ended are passed over, so killing a completed run does not set
        // m_killed.
        if (stage->state() != QProcess::NotRunning) {
            m_killed = true;
            // Not reaped yet, so the group still is the one it leads.
            if (const qint64 pid = stage->processId(); pid > 0 && g_ownGroups && ::getpgid(pid_t(pid)) == pid_t(pid))
                ::kill(-pid_t(pid), SIGKILL);
            stage->kill();
        }
    }
}

void Shell::close()
{
    // Sends the signal without waiting; the processes' end is noticed later through
    // stageFinished().
    kill();
}

} // namespace kx
