#include "shared/kit/Log.h"

#include "platform/core/ByPath.h"
#include "platform/core/DateTime.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/SystemLog.h"
#include "platform/core/TextOutputStream.h"

namespace Tarnkit {

kx::FileItem logmCaptureToFile;
bool logmCaptureToFileShould = false;

void log(const QString& text)
{
    kx::SystemLog::write(text);
}

namespace {

// A file that exists must be writable; one that does not must be creatable:
// its folder exists and can be written.
bool canWrite(const kx::FileItem& file)
{
    if (file.exists())
        return !file.isFolder() && file.isWriteable();
    const kx::FileItem folder = file.parent();
    return !folder.isNull() && folder.isFolder() && folder.isWriteable();
}

} // namespace

bool log_setFile(const kx::FileItem& file, QString& reason)
{
    if (file.isNull()) {
        reason = QStringLiteral("log file is nil");
        logmCaptureToFile = kx::FileItem();
        logmCaptureToFileShould = false;
        return false;
    }
    if (!canWrite(file)) {
        reason = QStringLiteral("Unable to write to log data to \"%1\".").arg(file.name());
        logmCaptureToFile = kx::FileItem();
        logmCaptureToFileShould = false;
        return false;
    }
    logmCaptureToFile = file;
    logmCaptureToFileShould = true;
    return true;
}

bool log_shouldCaptureToFile()
{
    return logmCaptureToFileShould;
}

void log_writeDirectlyToLogFile(const QString& text)
{
    if (logmCaptureToFile.isNull())
        throw kx::NilObjectException(QStringLiteral("The capture file is nil."));
    const QString stamp = kx::DateTime::now().sqlDateTime();
    try {
        KX_BY_PATH("the session log captured to a file the person chose")
        kx::TextOutputStream out = kx::TextOutputStream::append(logmCaptureToFile);
        KX_BY_PATH_END
        out.write(stamp + QStringLiteral("  ") + text + u'\n');
        out.close();
    } catch (const kx::IOException& failure) {
        log(QStringLiteral("Tarnkit.log_writeDirectlyToLogFile ") + QString::number(failure.errorNumber())
            + QStringLiteral(" unable to write message to the file \"") + text + QStringLiteral("\"."));
    }
}

} // namespace Tarnkit
