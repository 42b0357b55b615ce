// A child process run the way the framework's shell runs a command line, but
// from argument lists: no command shell ever reads a path or a user's text.
//
// A run is one program, a pipeline of programs (each one's standard output
// feeds the next, as "a | b" does), optionally with the last one's standard
// output written to a file (as "… > file" does). Programs are named by their
// macOS path or bare name and resolved through kx::tools; children get
// kx::tools::childEnvironment(). Callers that log a command line log
// commandText() (which they may set to their own text); the lists are what runs.
//
// Synchronous mode returns when the run has ended. Asynchronous mode returns at
// once; dataAvailable() and completed() then arrive on the thread the shell
// lives on (the main thread). Standard-input bytes and extra environment
// variables given before a run go to that run only, in every mode: that is how
// a secret reaches a child without appearing in any argument list. The exit code is the last program's, as a
// command shell reports it: 126/127 when a program cannot be started, 128 + 9
// when the run was stopped by close() or its time-out.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QProcess;

namespace kx {

class Timer;

struct ShellCommand {
    QString program;
    QStringList arguments;
};

// What a run left behind, for callers that only want its end.
struct ShellResult {
    // As a command shell reports it (see above); -1 when nothing was started.
    int exitCode = 0;
    // Standard output, with standard error in it when the output is Merged.
    QString output;
    // Standard error when the output is Separate, and the reason a program
    // could not start.
    QString errorOutput;
};

class Shell : public QObject {
    Q_OBJECT
public:
    // Interactive is asynchronous with standard input kept open for write();
    // the other modes close it at the start, so a program that reads its input
    // sees its end instead of waiting for ever.
    enum class Mode { Synchronous = 0, Asynchronous = 1, Interactive = 2 };
    // Merged: standard error joins the result as the framework's shell does.
    // Separate: the result is standard output only; errorOutput() has the rest.
    enum class Output { Merged, Separate };

    explicit Shell(QObject* parent = nullptr);
    ~Shell() override;

    // From now on every program a shell of this process starts leads a
    // process group of its own, so a terminal's Ctrl+C or hang-up, sent to
    // the program's group, reaches the program alone and it decides what
    // becomes of its runs; stopping a run then ends the program's whole group
    // (the tools it started in turn too). Off by default: a console program's
    // tools should end with it when its terminal says so.
    static void setChildrenLeadOwnGroups(bool on);
    static bool childrenLeadOwnGroups();

    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }
    Output output() const { return m_output; }
    void setOutput(Output output) { m_output = output; }
    // Milliseconds; negative for none (the default). In asynchronous mode the
    // time-out runs on kx::Clock, so tests can drive it.
    int timeout() const { return m_timeoutMs; }
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    void setWorkingDirectory(const QString& folder) { m_workingDirectory = folder; }
    // Written to the first program's standard input at the start of the next
    // run, then forgotten; in the modes other than Interactive the input is
    // closed after them.
    void setStandardInput(const QByteArray& bytes) { m_standardInput = bytes; }
    // Added to (or replacing in) the children's environment of the next run
    // only, then forgotten.
    void setExtraEnvironment(const QList<std::pair<QString, QString>>& variables) { m_extraEnvironment = variables; }
    // The next run's last program writes its output to `descriptor`, a file
    // the caller opened beneath a held folder, instead of to a file named by
    // path; the shell keeps a copy of its own until that run has started.
    void setStandardOutputDescriptor(int descriptor);
    // The next run's output (what result() would hold) goes to `reader` a
    // piece at a time as it arrives instead, also while a synchronous
    // execute() waits; a stand-in run in process hands it over at its end.
    // The reader is forgotten when that run ends.
    void setOutputReader(std::function<void(const QByteArray&)> reader) { m_outputReader = std::move(reader); }

    // One program. Returns false when a run is still going (nothing started).
    bool execute(const QString& program, const QStringList& arguments = {});
    // A pipeline; the last program's output goes to the result, or to the
    // descriptor setStandardOutputDescriptor gave.
    bool execute(const QList<ShellCommand>& pipeline);
    // One program run to its end whatever mode() says, with this shell's
    // output, time-out and working folder. A shell whose run is still going
    // starts nothing and answers exit code -1.
    ShellResult run(const QString& program, const QStringList& arguments = {});

    // The text of the last run: set by the caller, or made from the lists with
    // every argument shell-escaped.
    QString commandText() const;
    void setCommandText(const QString& text)
    {
        m_commandText = text;
        m_commandTextSet = true;
        m_described.reset();
    }

    bool isRunning() const;
    bool timedOut() const { return m_timedOut; }
    int exitCode() const { return m_exitCode; }
    // The whole output so far (UTF-8).
    QString result() const { return QString::fromUtf8(m_result); }
    QByteArray resultBytes() const { return m_result; }
    QString errorOutput() const { return QString::fromUtf8(m_error); }
    // Output that arrived since the last readAll (asynchronous readers).
    QString readAll();
    // The same as bytes, so a reader can keep a UTF-8 sequence cut between
    // two reads whole.
    QByteArray readAllBytes();

    // Standard input of the first program (Interactive mode).
    void write(const QByteArray& bytes);
    void writeLine(const QString& line) { write(line.toUtf8() + '\n'); }
    void closeInput();

    // Stops a running run (its completion still follows in asynchronous mode).
    void close();

Q_SIGNALS:
    void dataAvailable();
    void completed();

private:
    // A registered stand-in run inside this program (see InProcessTools.h);
    // false when the run needs a process.
    bool runInProcess(const QList<ShellCommand>& pipeline);
    void start(const QList<ShellCommand>& pipeline);
    void collect(QProcess* process, bool standardError);
    void stageFinished();
    void finish();
    void kill();
    void clear();
    // Forgets the last run: its stages, output, exit and how it ended.
    void resetRun();

    Mode m_mode = Mode::Synchronous;
    Output m_output = Output::Merged;
    int m_timeoutMs = -1;
    QString m_workingDirectory;
    QByteArray m_standardInput;
    QList<std::pair<QString, QString>> m_extraEnvironment;
    int m_outputDescriptor = -1;
    std::function<void(const QByteArray&)> m_outputReader;
    std::function<void(const QByteArray&)> m_reader; // the running run's
    mutable QString m_commandText;
    bool m_commandTextSet = false;
    // The last run's lists, written out as text only when it is asked for:
    // most runs are never shown, and a long list costs its escaping.
    struct Described {
        QList<ShellCommand> pipeline;
    };
    mutable std::optional<Described> m_described;

    QList<QProcess*> m_stages;
    int m_running = 0;
    bool m_finished = true;
    bool m_timedOut = false;
    bool m_killed = false;
    int m_exitCode = 0;
    int m_startFailure = 0;  // 126 or 127 when a program could not start
    QByteArray m_result;
    QByteArray m_error;
    qsizetype m_readPosition = 0;
    Timer* m_timer = nullptr;
};

} // namespace kx
