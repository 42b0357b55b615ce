/*
 * Sends the lines of kx::SystemLog to a log file instead of standard error. start opens folder and
 * file step by step, each step passing on the error of the one before, then installs a sink that
 * holds the open descriptor. stop removes that sink and clears the path, so filePath is empty
 * before a successful start and after stop.
 */
#include "app/shell/ProgramLog.h"

#include "shared/kit/ApplicationFolders.h"
#include "shared/kit/KitStartup.h"

#include "platform/core/FileDescriptor.h"
#include "platform/core/SystemLog.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/StateRoot.h"

#include <QCoreApplication>
#include <QDateTime>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace ProgramLog {

namespace {

const QString kProgramLogName = QStringLiteral("Kestrix.log");
// 4,194,304 bytes, checked in start only, so a long run can grow the file past it; a file of
// exactly this size is kept.
constexpr off_t kLargestProgramLog = 4 * 1024 * 1024;

QString gProgramLogPath;

void programLogToTerminal(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace

void start()
{
    const auto support = kx::system::StateRoot::open(kx::system::StatePlace::ProgramSupport);
    auto logs = support ? kx::system::HeldFolder::openSubFolder(*support, QStringLiteral("Logs"), true)
                        : kx::Expected<kx::system::HeldFolder>(kx::unexpected(support.error().line));
    auto file = logs ? kx::system::openOwnFileToAppend(logs->descriptor(), kProgramLogName, 0600)
                     : kx::Expected<kx::system::OwnWriteFile>(kx::unexpected(logs.error()));
    struct stat status {};
    if (file && ::fstat(file->descriptor.get(), &status) == 0 && status.st_size > kLargestProgramLog)
        file = kx::system::writeOwnFile(logs->descriptor(), kProgramLogName, {}, 0600, true);
    if (!file) {
        kx::SystemLog::write(QStringLiteral("ProgramLog.start the program's lines stay here: ") + file.error());
        return;
    }
    gProgramLogPath = logs->path() + u'/' + file->name;
    // The sink captures this pointer, which keeps the file open after start returns.
    auto descriptor = std::make_shared<kx::FileDescriptor>(std::move(file->descriptor));
    kx::SystemLog::setSink([descriptor](const QString& text) {
        const QByteArray line = text.toUtf8() + '\n';
        const QByteArray stamped = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss  ")).toUtf8() + line;
        // A short or failed write also sends the line to standard error, whole and with the
        // program's name in place of the time stamp.
        if (::write(descriptor->get(), stamped.constData(), size_t(stamped.size())) != stamped.size() || Tarnkit::useDetailedLogging)
            programLogToTerminal(QCoreApplication::applicationName().toUtf8() + ": " + line);
    });
}

QString filePath()
{
    return gProgramLogPath;
}

void stop()
{
    kx::SystemLog::setSink({});
    gProgramLogPath.clear();
}

} // namespace ProgramLog
