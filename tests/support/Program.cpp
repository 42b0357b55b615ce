#include "tests/support/Program.h"

#include "tests/support/Fixtures.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kxtest {

namespace {

// Read before main, while TMPDIR is still the program's own (a sandbox sets
// its own), and passed on to the programs a test starts, whose TMPDIR is
// the sandbox's.
const std::string gProgramTemporary = [] {
    const char* const passedOn = std::getenv("KXTEST_PROGRAM_TMPDIR");
    if (passedOn && *passedOn)
        return std::string(passedOn);
    const char* const own = std::getenv("TMPDIR");
    std::string folder = own && *own ? own : "/tmp";
    ::setenv("KXTEST_PROGRAM_TMPDIR", folder.c_str(), 1);
    return folder;
}();

} // namespace

QString programTemporaryFolder()
{
    return QFile::decodeName(QByteArray::fromStdString(gProgramTemporary));
}

namespace {

// Where a folder for another user goes: the program's temporary folder, or,
// in a run again as another user who may not write there, the run's own.
QString reachableFoldersPlace()
{
    const QString own = programTemporaryFolder();
    return ::access(QFile::encodeName(own).constData(), W_OK | X_OK) == 0 ? own : QDir::tempPath();
}

} // namespace

ReachableFolder::ReachableFolder(uint owner, uint mode)
    : m_dir(std::make_unique<QTemporaryDir>(reachableFoldersPlace() + QStringLiteral("/reachable-XXXXXX")))
{
    if (!m_dir->isValid()) {
        ADD_FAILURE() << "no folder for another user in " << reachableFoldersPlace().toStdString() << ": "
                      << m_dir->errorString().toStdString();
        return;
    }
    const QByteArray made = QFile::encodeName(m_dir->path());
    if (::chmod(made.constData(), mode) != 0
        || (owner != ::geteuid() && ::chown(made.constData(), owner, owner) != 0)) {
        ADD_FAILURE() << "cannot give " << m_dir->path().toStdString() << " to user " << owner;
        return;
    }
    // As root, the other user must get through every folder above it (as
    // anyone else the other user is root). The program's own temporary
    // folder is made with the user's mask; a folder further up that keeps
    // others out is the machine's to open, not the test's.
    m_valid = ::geteuid() != 0;
    if (m_valid)
        return;
    const QString own = QDir::cleanPath(programTemporaryFolder());
    for (QString folder = QFileInfo(m_dir->path()).path();; folder = QFileInfo(folder).path()) {
        const QByteArray name = QFile::encodeName(folder);
        struct stat status {};
        if (::stat(name.constData(), &status) != 0) {
            ADD_FAILURE() << "cannot look at " << folder.toStdString();
            return;
        }
        if (!(status.st_mode & S_IXOTH)) {
            if (QDir::cleanPath(folder) != own || status.st_uid != ::geteuid()
                || ::chmod(name.constData(), (status.st_mode & 07777) | S_IXOTH) != 0) {
                ADD_FAILURE() << "another user cannot get through " << folder.toStdString()
                              << ": let others search it, or start the tests with a TMPDIR they can reach";
                return;
            }
        }
        if (folder == QLatin1String("/") || folder.isEmpty())
            break;
    }
    m_valid = true;
}

ProgramResult runDisabledCase(const QString& name, const RunOptions& options)
{
    return runProgram(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + name}, options);
}

ProgramResult runProgram(const QString& program, const QStringList& arguments, const RunOptions& options)
{
    RunningProgram running(program, arguments, options);
    if (!running.started())
        return {};
    return running.finish(options.timeoutMs);
}

RunningProgram::RunningProgram(const QString& program, const QStringList& arguments, const RunOptions& options)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    if (!options.workingDirectory.isEmpty())
        m_process->setWorkingDirectory(options.workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : options.environment) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    m_process->setProcessEnvironment(environment);

    m_process->start();
    m_started = m_process->waitForStarted(options.timeoutMs);
    if (m_started && !options.input.isEmpty())
        m_process->write(options.input);
}

RunningProgram::~RunningProgram()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

qint64 RunningProgram::processId() const
{
    return m_process->processId();
}

void RunningProgram::write(const QByteArray& bytes)
{
    m_process->write(bytes);
}

void RunningProgram::closeInput()
{
    m_process->closeWriteChannel();
}

bool RunningProgram::waitForOutput(int timeoutMs)
{
    return m_process->bytesAvailable() > 0 || m_process->waitForReadyRead(timeoutMs);
}

std::optional<QByteArray> RunningProgram::readLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_process->canReadLine()) {
        if (deadline.hasExpired() || !m_process->waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
    }
    QByteArray line = m_process->readLine();
    line.chop(1);
    return line;
}

ProgramResult RunningProgram::finish(int timeoutMs)
{
    ProgramResult result;
    if (!m_started)
        return result;
    result.started = true;
    m_process->closeWriteChannel();
    // A program whose end was already seen (while waiting for its output)
    // is not waited for again: that wait would fail at once.
    if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(timeoutMs)) {
        result.timedOut = true;
        m_process->kill();
        m_process->waitForFinished();
    }
    result.out = m_process->readAllStandardOutput();
    result.err = m_process->readAllStandardError();
    result.crashed = !result.timedOut && m_process->exitStatus() == QProcess::CrashExit;
    result.exitCode = m_process->exitCode();
    return result;
}

QStringList ProgramResult::outLines() const
{
    QStringList lines = outText().split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray argumentRecorderScript(const QString& callsFile)
{
    const QByteArray file = callsFile.toUtf8();
    return "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + file + "'\necho --- >> '" + file + "'\n";
}

QList<QStringList> recordedCalls(const QString& callsFile)
{
    QFile file(callsFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> result;
    QStringList current;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line == QStringLiteral("---")) {
            result << current;
            current.clear();
        } else {
            current << line;
        }
    }
    return result;
}

QString builtProgram(const QString& name)
{
    return buildDir() + "/bin/" + name;
}

namespace {

// A program's output, each line set in: no line of it reads as a line of
// this test's own output. ctest tells a skipped case by gtest's summary at
// the start of a line, which a run of a test program quoted as it is would
// bring along (a run again as nobody that skipped, quoted in the failure that
// reports it, made its case count as skipped).
std::string quoted(const QByteArray& output)
{
    if (output.isEmpty())
        return " (none)";
    QList<QByteArray> lines = output.split('\n');
    if (lines.constLast().isEmpty())
        lines.removeLast();
    std::string text;
    for (const QByteArray& line : lines)
        text += "\n  | " + line.toStdString();
    return text;
}

} // namespace

std::ostream& operator<<(std::ostream& out, const ProgramResult& result)
{
    if (!result.started)
        return out << "(not started)";
    if (result.timedOut)
        out << "timed out, ";
    else if (result.crashed)
        out << "crashed, ";
    else
        out << "exit " << result.exitCode << ", ";
    return out << "stdout:" << quoted(result.out) << "\nstderr:" << quoted(result.err);
}

namespace {

QString currentTestFilter()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
}

// Checks that a run of the current test again (`how`) passed. One that
// skipped tested nothing there, so the case fails.
void expectPassedAgain(const std::string& how, const ProgramResult& again)
{
    if (again.outText().contains(QStringLiteral("[  SKIPPED ] 1 test, listed below:")))
        ADD_FAILURE() << how << " skipped the test instead of running it: " << again;
    else
        EXPECT_TRUE(again.ok() && again.outText().contains(QStringLiteral("[  PASSED  ] 1 test.")))
            << how << ": " << again;
}

} // namespace

bool ranAgainWith(const QStringList& environment)
{
    const char* const marker = "KXTEST_RUN_AGAIN";
    if (qEnvironmentVariableIsSet(marker))
        return false;
    RunOptions options;
    options.environment = environment;
    options.environment << QString::fromLatin1(marker) + QStringLiteral("=1");
    const ProgramResult again = runProgram(QCoreApplication::applicationFilePath(), {currentTestFilter()}, options);
    expectPassedAgain("the run with " + environment.join(u' ').toStdString(), again);
    return true;
}

bool ranAgainInGerman()
{
    if (qEnvironmentVariableIsSet("KXTEST_RUN_AGAIN")) {
        // The second run: the C library does follow the German locale.
        EXPECT_STREQ(::nl_langinfo(RADIXCHAR), ",") << "LC_ALL=" << qgetenv("LC_ALL").toStdString();
        return false;
    }
    // Made once for the process, and again when it went: the temporary
    // folder lies in the TMPDIR of the test that made it, which its sandbox
    // removes at that test's end.
    static std::unique_ptr<QTemporaryDir> locales;
    if (!locales || !QFileInfo::exists(locales->filePath(QStringLiteral("de_DE.UTF-8")))) {
        locales = std::make_unique<QTemporaryDir>();
        const ProgramResult made = runProgram(QStringLiteral("localedef"),
            {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
             locales->filePath(QStringLiteral("de_DE.UTF-8"))});
        EXPECT_TRUE(made.ok()) << "localedef (libc-bin) and the locale sources (locales, scripts/setup): " << made;
        if (!made.ok()) {
            locales.reset();
            return true;
        }
    }
    return ranAgainWith({QStringLiteral("LOCPATH=") + locales->path(), QStringLiteral("LC_ALL=de_DE.UTF-8"),
                         QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("LANGUAGE=de")});
}

bool ranAgainAsNobody()
{
    return ranAgainAsNobody({}, {});
}

bool ranAgainAsNobody(const QStringList& environment, const QStringList& groups)
{
    if (::geteuid() != 0)
        return false;
    // The sandbox's temporary folder is root's, closed to nobody: the run as
    // nobody gets one of its own, made and removed here as root, so that
    // nothing it leaves (a read-only folder nobody cannot remove) outlives
    // the test.
    const ReachableFolder own;
    if (!own.isValid())
        return true;
    RunOptions options;
    options.environment = QStringList{QStringLiteral("TMPDIR=") + own.path(), QStringLiteral("KXTEST_AS_NOBODY=1")} + environment;
    const QString groupsArgument = groups.isEmpty() ? QStringLiteral("--clear-groups")
                                                    : QStringLiteral("--groups=") + groups.join(u',');
    const ProgramResult asNobody = runProgram(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), groupsArgument,
         QCoreApplication::applicationFilePath(), currentTestFilter()},
        options);
    expectPassedAgain("the run as nobody", asNobody);
    return true;
}

QString ownVolume()
{
    return qEnvironmentVariable("KXTEST_OWN_VOLUME");
}

bool ranAgainOnAVolumeOfItsOwn()
{
    if (!ownVolume().isEmpty())
        return false;
    // Others may search the folders down to it: a case may run again as nobody there.
    const ReachableFolder mountPoint(::geteuid(), 0755);
    if (!mountPoint.isValid())
        return true;
    const QStringList namespaces =
        ::geteuid() == 0 ? QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")}
                         : QStringList{QStringLiteral("--user"), QStringLiteral("--map-current-user"), QStringLiteral("--keep-caps"),
                                       QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")};
    RunOptions options;
    options.environment = {QStringLiteral("KXTEST_OWN_VOLUME=") + mountPoint.path()};
    const ProgramResult again = runProgram(
        QStringLiteral("unshare"),
        namespaces
            + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                          // The capabilities the user namespace gave for the
                          // mount go before the test runs.
                          QStringLiteral("mount -t tmpfs -o mode=1777 kx-own-volume \"$1\" || exit 77; shift; "
                                         "exec setpriv --inh-caps=-all --ambient-caps=-all -- \"$@\""),
                          QStringLiteral("sh"), mountPoint.path(), QCoreApplication::applicationFilePath(), currentTestFilter()},
        options);
    if (again.exitCode == 77 || (!again.ok() && again.errText().startsWith(QStringLiteral("unshare"))))
        [&] { GTEST_SKIP() << "the kernel gives this test no namespace for a volume of its own: " << again; }();
    else if (again.ok() && again.outText().contains(QStringLiteral("[  SKIPPED ] 1 test, listed below:")))
        [&] { GTEST_SKIP() << "skipped in its run on a volume of its own: " << again; }();   // it says why there
    else
        expectPassedAgain("the run on a volume of its own", again);
    return true;
}

} // namespace kxtest
