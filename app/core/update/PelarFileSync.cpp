#include "app/core/update/PelarFileSync.h"

#include "app/core/update/UpdateAlert.h"

#include "shared/kit/AtomicSave.h"

#include "platform/core/ExtendedAttributes.h"
#include "platform/core/RegularFileOpen.h"
#include "platform/system/OwnWrite.h"
#include "shared/kit/FileAttributes.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/Log.h"

#include <QFile>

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

void PelarFileSync::syncWithFile(std::shared_ptr<const kx::system::HeldFolder> folder, const QString& name)
{
    connectionStatus = checking;
    m_folder = std::move(folder);
    localFile = kx::FileItem(m_folder->path() + u'/' + name);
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
    // Made for the held folder, on its volume.
    const auto staging = Tarnkit::atomicSaveLocation(Tarnkit::SavePlace::in(m_folder, localFile.name()), error);
    const kx::FileItem folder = staging ? kx::FileItem(staging->path()) : kx::FileItem();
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
    if (putDownloadInPlace(error)) {
        logAction(QStringLiteral("PelarFileSync.receivedFile downloaded remote file"));
        removeTemporaryDownload();
        connectionStatus = done;
        Q_EMIT complete();
    } else {
        connectionStatus = failed;
        Q_EMIT syncError(-2, error);
        Q_EMIT complete();
    }
}

bool PelarFileSync::putDownloadInPlace(QString& error)
{
    QFile download;
    QString reason;
    if (!kx::openRegularFile(tempFile.nativePath(), download, reason)) {
        error = tempFile.nativePath() + QStringLiteral(": ") + reason;
        return false;
    }
    // A download is held to the sync's size limit, so it is read whole.
    const QByteArray bytes = download.readAll();
    download.close();
    auto written = kx::system::writeOwnFile(m_folder->descriptor(), localFile.name(), bytes, 0644, true);
    if (!written) {
        error = m_folder->path() + u'/' + written.error();
        return false;
    }
    if (written->name != localFile.name()) {
        // What stands at the copy's name is not a file of the user's own
        // (a link, a folder): the new copy went beside it and is not used.
        (void)kx::system::removeOwnName(m_folder->descriptor(), written->name);
        error = written->passedOver.join(QStringLiteral("; "));
        return false;
    }
    // The server's date goes on the file just written, through its own
    // descriptor, never by its name.
    const auto dated = kx::xattr::setOn(written->descriptor.get(), QString::fromLatin1(kRemoteModDateAttribute),
                                        remoteModificationDate.toUtf8());
    if (!dated)
        logAction(QStringLiteral("PelarFileSync.receivedFile could not keep the server's date: ") + dated.error().message);
    return true;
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
