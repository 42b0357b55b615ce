#include "app/core/update/PelarFileSync.h"

#include "app/core/update/UpdateAlert.h"

#include "shared/kit/AtomicSave.h"
#include "shared/kit/FileAttributes.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/Log.h"

PelarFileSync::PelarFileSync(QObject* parent) : PelarLight(parent) {}

void PelarFileSync::logAction(const QString& line) const
{
    if (logActions)
        Tarnkit::log(line);
}

QByteArray PelarFileSync::storedDate() const
{
    if (!localFile)
        return {};
    const kx::MemoryBlock value =
        Tarnkit::xattrGet(localFile.nativePath(), QString::fromLatin1(kRemoteModDateAttribute));
    return value ? value.toByteArray() : QByteArray();
}

QString PelarFileSync::localFileLastDate() const
{
    if (!localFile || !localFile.exists())
        return {};
    const QByteArray date = storedDate();
    if (date.isEmpty()) {
        UpdateAlert::msgBoxError(QStringLiteral("File Sync Error"),
                                 QStringLiteral("The local version of the file vanished while we were comparing dates"),
                                 QStringLiteral("PelarFileSync.localFileLastDate.Get"), localFile);
        return {};
    }
    return QString::fromUtf8(date);
}

void PelarFileSync::syncWithFile(const kx::FileItem& file)
{
    connectionStatus = checking;
    localFile = file;
    if (!localFile.exists()) {
        logAction(QStringLiteral("PelarFileSync.syncWithFile file doesn't exist"));
        downloadToTempFile();
        return;
    }
    if (!storedDate().isEmpty()) {
        logAction(QStringLiteral("PelarFileSync.syncWithFile requesting remote headers"));
        getHeaders();
    } else {
        logAction(QStringLiteral("PelarFileSync.syncWithFile unable to remote mod date"));
        downloadToTempFile();
    }
}

void PelarFileSync::downloadToTempFile()
{
    logAction(QStringLiteral("PelarFileSync.downloadToTempFile requesting remote file"));
    QString error;
    const kx::FileItem folder = Tarnkit::atomicSaveLocation(localFile, true, error);
    if (!folder) {
        connectionStatus = failed;
        Q_EMIT syncError(-1, error);
        return;
    }
    connectionStatus = downloading;
    Q_EMIT updatingLocalContent();
    tempFile = folder.child(localFile.name());
    getFile(tempFile);
}

void PelarFileSync::receivedHeaders(QNetworkReply*, const kx::Dictionary& record, const QString&, int)
{
    if (!record.hasKey(QStringLiteral("command"))) {
        Tarnkit::log(QStringLiteral("PelarFileSync.receivedHeaders \"command\" was not found in the objAttributes dictionary."));
        connectionStatus = failed;
        return;
    }
    if (record.value(QStringLiteral("command")).toString() != QLatin1String("HEAD"))
        return;
    // A copy that vanished since the sync started has no date any more, so it
    // is fetched again rather than leaving the sync unfinished.
    if (remoteModificationDate.toUtf8() != storedDate() || !localFile.exists()) {
        downloadToTempFile();
        return;
    }
    logAction(QStringLiteral("PelarFileSync.receivedHeaders header suggests file hasn't changed"));
    connectionStatus = done;
    Q_EMIT complete();
}

void PelarFileSync::receivedFile(QNetworkReply*, const kx::Dictionary&, const QString&, int, const kx::FileItem& file)
{
    const bool accepted = m_validateFile && m_validateFile(file);
    if (!accepted) {
        connectionStatus = failed;
        removeTemporaryDownload();
        Q_EMIT complete();
        return;
    }
    QString error;
    if (Tarnkit::atomicSaveReplace(localFile, tempFile, error, true)) {
        logAction(QStringLiteral("PelarFileSync.receivedFile downloaded remote file"));
        Tarnkit::xattrSet(localFile.nativePath(), QString::fromLatin1(kRemoteModDateAttribute),
                          kx::MemoryBlock::fromBytes(remoteModificationDate.toUtf8()));
        tempFile = {};
        connectionStatus = done;
        Q_EMIT complete();
    } else {
        connectionStatus = failed;
        Q_EMIT syncError(-2, error);
        Q_EMIT complete();
    }
}

void PelarFileSync::Error(QNetworkReply*, const kx::Dictionary&, qint64 number, const QString& message)
{
    logAction(QStringLiteral("PelarFileSync.Error ") + message);
    // What a failed download left behind is of no use and is not kept.
    if (connectionStatus == downloading)
        removeTemporaryDownload();
    connectionStatus = failed;
    Q_EMIT syncError(number, message);
    Q_EMIT complete();
}

void PelarFileSync::receivedContent(QNetworkReply*, const kx::Dictionary&, const QString&, int,
                                    const kx::MemoryBlock&)
{
    // A sync never asks for content into memory.
}

void PelarFileSync::removeTemporaryDownload()
{
    if (!tempFile)
        return;
    QString ignored;
    if (tempFile.exists())
        Tarnkit::deleteViaNSWorkspace(tempFile, ignored);
    const kx::FileItem folder = tempFile.parent();
    if (folder && folder.exists())
        Tarnkit::deleteViaNSWorkspace(folder, ignored);
    tempFile = {};
}
