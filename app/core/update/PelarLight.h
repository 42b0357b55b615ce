// A small asynchronous HTTP client for one remote address: headers only,
// content into memory or content into a file, any number of requests at once,
// each reported to the owner through signals on the main thread; and the check
// of signed payloads, "[" + hexadecimal RSA signature + "]" + data.
//
// A request is a QNetworkReply (the "socket") with its record, a dictionary
// holding "command" ("HEAD" or "GET") and, for a download into a file,
// "folderItem". Every request ends through destroySocket, after its last
// event. Only HTTPS addresses are fetched (HttpsNetwork).
//
// The four request events are virtual so that a subclass can take them over;
// by default each emits the signal of the same meaning for the owner.
#pragma once

#include "platform/core/Dictionary.h"
#include "platform/core/FileItem.h"
#include "platform/core/MemoryBlock.h"
#include "platform/core/Variant.h"

#include <QByteArray>
#include <QHash>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QFile;
class QNetworkAccessManager;

class PelarLight : public QObject {
    Q_OBJECT
public:
    explicit PelarLight(QObject* parent = nullptr);
    ~PelarLight() override;

    // Read when a request starts.
    QString URL;
    kx::Variant Tag;
    // Of the response whose headers arrived last, as the server sent them.
    QString remoteModificationDate;
    QString remoteContentSize;
    // The public key as the bytes of its hexadecimal text.
    kx::MemoryBlock signingPublicKey;
    // Read when a request starts; 0: no bound. A body that grows past
    // maximumContentSize (announced or as it arrives) and a request that has
    // not ended within deadlineMilliseconds of its start end in Error with
    // kErrorTooLarge or kErrorTooSlow; nothing more of them is read. The
    // deadline runs on the installed clock.
    qint64 maximumContentSize = 0;
    int deadlineMilliseconds = 0;
    static constexpr qint64 kErrorTooLarge = -4;
    static constexpr qint64 kErrorTooSlow = -5;

    bool isConnected() const { return m_table && !m_table->isEmpty(); }
    QNetworkReply* currentSocket() const { return m_currentSocket; }

    virtual void flushCache();
    virtual void getHeaders();
    virtual void getContent();
    // The payload's data part goes to `data` whatever the outcome; `error` is
    // written only on failure.
    virtual bool validateSignedData(const kx::MemoryBlock& payload, kx::MemoryBlock& data, QString& error);
    virtual void getFile(const kx::FileItem& destination);
    virtual void disconnect();

Q_SIGNALS:
    void errorRaised(QNetworkReply* socket, const kx::Dictionary& record, qint64 number, const QString& message);
    void receivedContentRaised(QNetworkReply* socket, const kx::Dictionary& record, const QString& address,
                               int status, const kx::MemoryBlock& content);
    void receivedHeadersRaised(QNetworkReply* socket, const kx::Dictionary& record, const QString& address,
                               int status);
    void connectionChanged();
    void receivedFileRaised(QNetworkReply* socket, const kx::Dictionary& record, const QString& address,
                            int status, const kx::FileItem& file);
    void receiveProgress(QNetworkReply* socket, const kx::Dictionary& record, qint64 received, qint64 total);

protected:
    // The request events; the defaults emit the signals above.
    virtual void Error(QNetworkReply* socket, const kx::Dictionary& record, qint64 number, const QString& message);
    virtual void receivedContent(QNetworkReply* socket, const kx::Dictionary& record, const QString& address,
                                 int status, const kx::MemoryBlock& content);
    virtual void receivedHeaders(QNetworkReply* socket, const kx::Dictionary& record, const QString& address,
                                 int status);
    virtual void receivedFile(QNetworkReply* socket, const kx::Dictionary& record, const QString& address,
                              int status, const kx::FileItem& file);

private:
    struct Request;
    using Table = QHash<QNetworkReply*, std::shared_ptr<Request>>;

    void createNewSocket(const QString& command, const kx::FileItem& destination);
    void destroySocket(QNetworkReply* socket);
    void handleHeaders(QNetworkReply* socket);
    void handleData(QNetworkReply* socket);
    void handleFinished(QNetworkReply* socket);
    void handleProgress(QNetworkReply* socket, qint64 received, qint64 total);
    // Whether the socket's request is still under way.
    bool isOpen(QNetworkReply* socket) const;
    // Ends the request with the error; the socket is gone afterwards.
    void refuse(QNetworkReply* socket, qint64 number, const QString& message);
    // Whether `more` bytes fit under the size bound; refuses the request when not.
    bool fitsTheBound(QNetworkReply* socket, Request& request, qint64 more);
    // The request of a socket still in the table; a socket that is no longer
    // there (the table was replaced) is closed and gives none.
    std::shared_ptr<Request> requestFor(QNetworkReply* socket);

    QNetworkAccessManager* m_manager = nullptr;
    std::unique_ptr<Table> m_table;
    QPointer<QNetworkReply> m_currentSocket;
};
