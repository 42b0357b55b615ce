// Runs a built program, or any tool, and keeps its exit code, standard output
// and standard error apart, so tests can check the helper's protocol lines
// without diagnostics mixed in.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <iosfwd>
#include <memory>
#include <optional>

class QProcess;

namespace kxtest {

struct RunOptions {
    QByteArray input;               // written to the program's stdin, then closed
    QString workingDirectory;       // empty: the current one
    QStringList environment;        // "NAME=value" entries added to the current environment
    int timeoutMs = 120000;
};

struct ProgramResult {
    int exitCode = -1;
    bool started = false;
    bool crashed = false;           // killed by a signal
    bool timedOut = false;
    QByteArray out;
    QByteArray err;

    bool ok() const { return started && !crashed && !timedOut && exitCode == 0; }
    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
    // Standard output split into lines; a final line end adds no empty line.
    QStringList outLines() const;
};

ProgramResult runProgram(const QString& program, const QStringList& arguments, const RunOptions& options = {});

// This test program run again for its one disabled case `name` ("Suite.DISABLED_Case"),
// as a child with `options` (a shim in its environment, say).
ProgramResult runDisabledCase(const QString& name, const RunOptions& options = {});

// A program left running while the test does its own part: a second writer
// racing this process, a reader watching files change, a process another one
// follows. `options.input` is written at the start and standard input stays
// open until closeInput() or finish(). A program still running when this is
// destroyed is killed.
class RunningProgram {
public:
    RunningProgram(const QString& program, const QStringList& arguments, const RunOptions& options = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return m_started; }
    qint64 processId() const;

    void write(const QByteArray& bytes);
    void closeInput();
    // Waits until standard output has something to read.
    bool waitForOutput(int timeoutMs = 30000);
    // The next line of standard output without its line end; nothing when
    // none is complete within the time.
    std::optional<QByteArray> readLine(int timeoutMs = 30000);

    // Closes standard input, waits for the end (killing the program after the
    // time) and hands back its exit and the output not read line by line.
    ProgramResult finish(int timeoutMs = 120000);

private:
    std::unique_ptr<QProcess> m_process;
    bool m_started = false;
};

// A program built by this project (build/bin/<name>).
QString builtProgram(const QString& name);

// The start of a shell script standing in for a tool: it appends its
// arguments to `callsFile`, one per line, and "---" after each call.
QByteArray argumentRecorderScript(const QString& callsFile);
// The calls recorded there, each its argument list.
QList<QStringList> recordedCalls(const QString& callsFile);

// For readable failure messages: "exit 1, stdout: …, stderr: …".
std::ostream& operator<<(std::ostream& out, const ProgramResult& result);

// Root reads and writes whatever a file's mode says, so what a user without
// the rights meets can only be tested as another user. Run as root, this runs
// the current test again in a new process as nobody, checks that it passed
// there, and returns true: the caller then returns. As any other user it
// returns false and the test goes on. That run has KXTEST_AS_NOBODY set and
// a temporary folder of its own, which goes with everything in it once the
// run ended. A run as nobody that skips fails the test: it tested nothing.
bool ranAgainAsNobody();
// The same, the run as nobody also in the supplementary `groups` (numbers)
// and with the "NAME=value" entries of `environment` added: a scene root
// made for it (a file of a group it is not in, another user's file).
bool ranAgainAsNobody(const QStringList& environment, const QStringList& groups);

// A second volume of the test's own, never one of the machine's (/dev/shm):
// in the first run this runs the current test again in a child in a mount
// namespace of its own, with a memory file system (tmpfs) mounted at a
// folder beneath the temporary folder the test program was started with,
// checks that it passed there and returns true. An ordinary user's child
// is in a user namespace that maps only them, and has no privileges left
// once the volume is mounted. Where the kernel gives no namespace the case
// is skipped, saying why, and this returns true too. In the child it
// returns false, and ownVolume() is the volume's folder (empty elsewhere).
bool ranAgainOnAVolumeOfItsOwn();
QString ownVolume();

// A folder that another user can reach, beneath the temporary folder the
// test program was started with (the build tree's under ctest), never the
// machine's shared one: given to `owner` with `mode` (by default nobody's,
// uid 65534, closed to others: a run as nobody's HOME or TMPDIR; or a
// scene of the test's own open to all), the folders above it let others
// search them. Made as root, or as whoever runs the tests when `owner` is
// they; it goes, with whatever was left there, when this ends, removed as
// root without following a link. A failure to make it fails the test
// (isValid false).
class ReachableFolder {
public:
    explicit ReachableFolder(uint owner = 65534, uint mode = 0700);
    bool isValid() const { return m_valid; }
    QString path() const { return m_dir->path(); }
    QString filePath(const QString& name) const { return m_dir->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_valid = false;
};

// The temporary folder the test program was started with (the one its
// first process had, passed on to the programs it starts), not the sandbox's.
QString programTemporaryFolder();

// What a process takes from its environment when it starts (fontconfig's
// configuration, the locale, the time zone) can only be changed for a new
// one. In the first run this runs the current test again in a new process
// with the "NAME=value" entries added, checks that it passed there and
// returns true; in that second run it returns false, so the test can check
// there what holds only under the other environment.
bool ranAgainWith(const QStringList& environment);

// ranAgainWith in German (de_DE.UTF-8, made with localedef from the locales
// package into a folder of its own): there the C library writes "1,5" and
// "Datei oder Verzeichnis nicht gefunden", and Qt's default QLocale formats
// the German way. What the program writes and reads as data, and the tools'
// messages, must not change with it.
bool ranAgainInGerman();

} // namespace kxtest
