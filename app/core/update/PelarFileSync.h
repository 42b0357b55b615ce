// Keeps a local copy of one remote file in step with the server. The copy
// carries the server's "Last-Modified" text in the extended attribute
// "com.tarnwell.remoteModDate"; when that is known a "HEAD" request decides
// whether anything changed, otherwise the file is fetched. A download goes
// into a fresh temporary folder, the owner accepts or rejects it
// (validateFile), and an accepted one is written anew beneath the held folder
// of the copy (made beside its name and renamed over it, never through a link
// there), so the local copy is always either the previous complete file or
// the new one.
//
// The fetcher's error, headers, file and content events stay here; the owner
// sees connectionChanged and receiveProgress as they are, and the sync's own
// syncError, complete, updatingLocalContent and validateFile.
#pragma once

#include "app/core/update/PelarLight.h"

#include "platform/system/HeldFolder.h"

#include <functional>
#include <memory>

class PelarFileSync : public PelarLight {
    Q_OBJECT
public:
    enum statusValue { idle = 0, checking = 1, downloading = 2, done = 3, failed = 4 };

    static constexpr const char* kRemoteModDateAttribute = "com.tarnwell.remoteModDate";

    explicit PelarFileSync(QObject* parent = nullptr);

    kx::FileItem localFile;
    bool logActions = false;
    statusValue connectionStatus = idle;

    // The owner's answer to a finished download; without one every download
    // is rejected.
    using ValidateFileHandler = std::function<bool(const kx::FileItem& file)>;
    void setValidateFileHandler(ValidateFileHandler handler) { m_validateFile = std::move(handler); }

    // The stored server date of the local copy; empty without a copy. A copy
    // without the date shows the "File Sync Error" alert and gives empty text.
    QString localFileLastDate() const;

    // Starts a sync of URL into `name` beneath `folder`; one sync at a time
    // per instance.
    virtual void syncWithFile(std::shared_ptr<const kx::system::HeldFolder> folder, const QString& name);

Q_SIGNALS:
    // -1 no temporary folder, -2 the swap failed, an HTTP status, or the
    // connection's error number.
    void syncError(qint64 number, const QString& message);
    void complete();
    void updatingLocalContent();

protected:
    void Error(QNetworkReply* socket, const kx::Dictionary& record, qint64 number, const QString& message) override;
    void receivedFile(QNetworkReply* socket, const kx::Dictionary& record, const QString& address, int status,
                      const kx::FileItem& file) override;
    void receivedHeaders(QNetworkReply* socket, const kx::Dictionary& record, const QString& address,
                         int status) override;
    void receivedContent(QNetworkReply* socket, const kx::Dictionary& record, const QString& address, int status,
                         const kx::MemoryBlock& content) override;

private:
    void downloadToTempFile();
    void logAction(const QString& line) const;
    QByteArray storedDate() const;
    void removeTemporaryDownload();

    // The accepted download written over the copy beneath its folder.
    bool putDownloadInPlace(QString& error);

    kx::FileItem tempFile;
    std::shared_ptr<const kx::system::HeldFolder> m_folder;
    ValidateFileHandler m_validateFile;
};
