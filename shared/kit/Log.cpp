#include "shared/kit/Log.h"

#include "platform/core/DateTime.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/SystemLog.h"
#include "platform/core/WriteFully.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"

#include <memory>

namespace Tarnkit {

kx::FileItem logmCaptureToFile;
bool logmCaptureToFileShould = false;

void log(const QString& text)
{
    kx::SystemLog::write(text);
}

namespace {

// The capture file's folder, held from the person's choice on: every line
// goes beneath it, so a folder on the way swapped for a link meanwhile is
// never written through.
std::shared_ptr<const kx::system::HeldFolder>& captureFolder()
{
    static std::shared_ptr<const kx::system::HeldFolder> folder;
    return folder;
}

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
        captureFolder().reset();
        return false;
    }
    kx::Expected<kx::system::HeldFolder> folder =
        canWrite(file) ? kx::system::HeldFolder::open(file.parent().nativePath())
                       : kx::Expected<kx::system::HeldFolder>(kx::unexpected(QString()));
    if (!folder) {
        reason = QStringLiteral("Unable to write to log data to \"%1\".").arg(file.name());
        logmCaptureToFile = kx::FileItem();
        logmCaptureToFileShould = false;
        captureFolder().reset();
        return false;
    }
    captureFolder() = std::make_shared<const kx::system::HeldFolder>(std::move(*folder));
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
    const std::shared_ptr<const kx::system::HeldFolder> folder = captureFolder();
    if (logmCaptureToFile.isNull() || !folder)
        throw kx::NilObjectException(QStringLiteral("The capture file is nil."));
    const QString stamp = kx::DateTime::now().sqlDateTime();
    const auto lost = [&](const QString& why) {
        log(QStringLiteral("Tarnkit.log_writeDirectlyToLogFile ") + why
            + QStringLiteral(" unable to write message to the file \"") + text + QStringLiteral("\"."));
    };
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("write"), logmCaptureToFile.nativePath()))
        return lost(QString::number(fault));
    // Only this user's own file of one name is appended to; a link put at
    // the name is passed over, never written through.
    const kx::Expected<kx::system::OwnWriteFile> opened =
        kx::system::openOwnFileToAppend(folder->descriptor(), logmCaptureToFile.name());
    if (!opened)
        return lost(opened.error());
    if (const int failed = kx::writeFully(opened->descriptor.get(), (stamp + QStringLiteral("  ") + text + u'\n').toUtf8()))
        lost(QString::number(failed));
}

} // namespace Tarnkit
