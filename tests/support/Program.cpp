#include "tests/support/Program.h"

#include "tests/support/Fixtures.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <ostream>

namespace kxtest {

ProgramResult runProgram(const QString& program, const QStringList& arguments, const RunOptions& options)
{
    ProgramResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : options.environment) {
        const qsizetype equals = entry.indexOf('=');
        if (equals > 0)
            environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    process.setProcessEnvironment(environment);

    process.start();
    if (!process.waitForStarted(options.timeoutMs))
        return result;
    result.started = true;
    if (!options.input.isEmpty())
        process.write(options.input);
    process.closeWriteChannel();

    if (!process.waitForFinished(options.timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished();
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.crashed = !result.timedOut && process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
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
    return out << "stdout: " << result.out.toStdString() << "\nstderr: " << result.err.toStdString();
}

} // namespace kxtest
