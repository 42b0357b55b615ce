/*
 * Runs a program to its end and collects its exit code and both output streams, and writes a
 * tool's own bytes to the process's streams or to a capture.
 */
#include "platform/tools/common/SystemTool.h"

#include "platform/core/InProcessTools.h"

#include <QProcess>

#include <cstdio>

namespace kx::tools {

SystemToolRun runSystemTool(const QString& absolutePath, const QStringList& arguments)
{
    SystemToolRun run;
    QProcess process;
    process.setProgram(absolutePath);
    process.setArguments(arguments);
    // The C locale keeps the delegate's wording (and its quote marks) stable.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.start();
    if (!process.waitForStarted(-1)) {
        // The reason takes the place of the program's own error text, while started stays false,
        // so ok() fails.
        run.err = (absolutePath + QStringLiteral(": ") + process.errorString() + '\n').toLocal8Bit();
        return run;
    }
    // A program that reads its input meets the end at once instead of holding up the unlimited
    // wait below.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    run.started = true;
    // A crashed program has no exit code to trust; 128 keeps ok() false.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 128;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

void writeOut(const QByteArray& bytes)
{
    if (ToolOutput* captured = capturedToolOutput())
        return captured->write(false, bytes);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeErr(const QByteArray& bytes)
{
    if (ToolOutput* captured = capturedToolOutput())
        return captured->write(true, bytes);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace kx::tools
