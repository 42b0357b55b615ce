#include "app/core/update/PelarLight.h"

#include "app/core/network/HttpsNetwork.h"
#include "app/core/update/PelarSignature.h"

#include "platform/core/Timer.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

struct PelarLight::Request {
    kx::Dictionary record;
    std::unique_ptr<QFile> file;   // the destination of a download into a file
    QByteArray content;            // the body of a download into memory, so far
    qint64 received = 0;
    qint64 maximumSize = 0;
    std::unique_ptr<kx::Timer> deadline;
    bool headersSeen = false;
    bool fileFailed = false;
    QString fileError;
};


PelarLight::PelarLight(QObject* parent)
    : QObject(parent), m_manager(HttpsNetwork::newManager(this))
{
}

PelarLight::~PelarLight()
{
    disconnect();
    // Requests still in flight are the manager's children and go with it;
    // nothing is raised for them any more.
    QObject::disconnect(m_manager, nullptr, this, nullptr);
}

void PelarLight::flushCache()
{
    // Our manager keeps no response cache (none is installed), so every
    // request reaches the server already; requests in flight are forgotten.
    m_table = std::make_unique<Table>();
}

void PelarLight::getHeaders()
{
    createNewSocket(QStringLiteral("HEAD"), {});
}

void PelarLight::getContent()
{
    createNewSocket(QStringLiteral("GET"), {});
}

void PelarLight::getFile(const kx::FileItem& destination)
{
    createNewSocket(QStringLiteral("GET"), destination);
}

void PelarLight::disconnect()
{
    if (m_currentSocket)
        destroySocket(m_currentSocket);
}

bool PelarLight::validateSignedData(const kx::MemoryBlock& payload, kx::MemoryBlock& data, QString& error)
{
    const QByteArray bytes = payload ? payload.toByteArray() : QByteArray();
    QByteArray signatureHex;
    QByteArray signedBytes = bytes;
    const qsizetype close = bytes.indexOf(']');
    if (close >= 0) {
        const qsizetype open = bytes.indexOf('[');
        const qsizetype start = (open >= 0 && open < close) ? open + 1 : 0;
        signatureHex = bytes.mid(start, close - start);
        const QByteArray group = '[' + signatureHex + ']';
        const qsizetype at = bytes.indexOf(group);
        if (at >= 0)
            signedBytes = bytes.left(at) + bytes.mid(at + group.size());
    }
    data = kx::MemoryBlock::fromBytes(signedBytes);

    const QByteArray keyHex = signingPublicKey ? signingPublicKey.toByteArray() : QByteArray();
    const PelarSignature::Result result = PelarSignature::verify(keyHex, signatureHex, signedBytes);
    switch (result.outcome) {
    case PelarSignature::Outcome::Verified:
        return true;
    case PelarSignature::Outcome::BadKey:
        error = QStringLiteral("Pelar Key failed to validate");
        return false;
    case PelarSignature::Outcome::NotVerified:
        error = QStringLiteral("Data verification failed");
        return false;
    case PelarSignature::Outcome::CryptoError:
        error = QStringLiteral("Cryptography error \"%1\" : \"%2\".")
                    .arg(QString::number(result.errorNumber), result.errorMessage);
        return false;
    }
    return false;
}

void PelarLight::createNewSocket(const QString& command, const kx::FileItem& destination)
{
    if (!m_table)
        m_table = std::make_unique<Table>();

    auto request = std::make_shared<Request>();
    request->record.setValue(QStringLiteral("command"), command);
    if (destination) {
        request->record.setValue(QStringLiteral("folderItem"), destination);
        // A new file beneath the destination's folder, held: a link or a file
        // standing at the name goes first, never written through.
        request->file = std::make_unique<QFile>();
        const auto folder = kx::system::HeldFolder::open(destination.parent().nativePath());
        auto made = folder ? kx::system::createFreshFileIn(folder->descriptor(), destination.name())
                           : kx::Expected<kx::FileDescriptor>(kx::unexpected(folder.error()));
        if (!made) {
            request->fileFailed = true;
            request->fileError = made.error();
        } else if (!request->file->open(made->get(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            request->fileFailed = true;
            request->fileError = request->file->errorString();
        } else {
            (void)made->release();
        }
    }

    QNetworkRequest httpRequest{QUrl(URL)};
    QNetworkReply* socket = command == QLatin1String("HEAD") ? m_manager->head(httpRequest)
                                                             : m_manager->get(httpRequest);
    request->maximumSize = maximumContentSize;
    if (deadlineMilliseconds > 0) {
        const int limit = deadlineMilliseconds;
        const QString address = URL;
        request->deadline = std::make_unique<kx::Timer>();
        request->deadline->setPeriod(limit);
        request->deadline->setAction([this, socket, limit, address] {
            refuse(socket, kErrorTooSlow,
                   QStringLiteral("The answer from %1 did not arrive within %2 seconds; the transfer was stopped.")
                       .arg(address)
                       .arg(limit / 1000.0));
        });
        request->deadline->setMode(kx::Timer::Mode::Single);
    }
    connect(socket, &QNetworkReply::metaDataChanged, this, [this, socket] { handleHeaders(socket); });
    connect(socket, &QNetworkReply::readyRead, this, [this, socket] { handleData(socket); });
    connect(socket, &QNetworkReply::downloadProgress, this,
            [this, socket](qint64 received, qint64 total) { handleProgress(socket, received, total); });
    connect(socket, &QNetworkReply::finished, this, [this, socket] { handleFinished(socket); });

    m_table->insert(socket, request);
    if (isConnected())
        Q_EMIT connectionChanged();
    m_currentSocket = socket;
}

void PelarLight::destroySocket(QNetworkReply* socket)
{
    std::shared_ptr<Request> request;
    if (m_table)
        request = m_table->take(socket);
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (!socket->isFinished())
        socket->abort();
    socket->deleteLater();
    if (request && request->file)
        request->file->close();
    if (request && request->deadline)
        request->deadline->setMode(kx::Timer::Mode::Off);
    if (m_table && m_table->isEmpty())
        Q_EMIT connectionChanged();
    m_currentSocket = nullptr;
}

std::shared_ptr<PelarLight::Request> PelarLight::requestFor(QNetworkReply* socket)
{
    if (m_table) {
        auto found = m_table->constFind(socket);
        if (found != m_table->constEnd())
            return found.value();
    }
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (!socket->isFinished())
        socket->abort();
    socket->deleteLater();
    return {};
}

void PelarLight::handleHeaders(QNetworkReply* socket)
{
    const auto request = requestFor(socket);
    if (!request || request->headersSeen)
        return;
    const QVariant status = socket->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    request->headersSeen = true;
    remoteModificationDate = QString::fromUtf8(socket->rawHeader("Last-Modified"));
    remoteContentSize = QString::fromUtf8(socket->rawHeader("Content-Length"));
    const kx::Dictionary record = request->record;
    // An announced size past the bound is refused before a byte of it is read.
    bool announced = false;
    const qint64 length = remoteContentSize.trimmed().toLongLong(&announced);
    if (announced && record.value(QStringLiteral("command")).toString() != QLatin1String("HEAD")
        && !fitsTheBound(socket, *request, length))
        return;
    receivedHeaders(socket, record, socket->url().toString(), status.toInt());
    if (record.value(QStringLiteral("command")).toString() == QLatin1String("HEAD") && m_table
        && m_table->contains(socket))
        destroySocket(socket);
}

void PelarLight::handleData(QNetworkReply* socket)
{
    const auto request = requestFor(socket);
    if (!request)
        return;
    const QByteArray chunk = socket->readAll();
    if (chunk.isEmpty())
        return;
    if (!fitsTheBound(socket, *request, request->received + chunk.size()))
        return;
    request->received += chunk.size();
    if (!request->file) {
        request->content += chunk;
        return;
    }
    if (!request->fileFailed && request->file->write(chunk) != chunk.size()) {
        request->fileFailed = true;
        request->fileError = request->file->errorString();
    }
}

bool PelarLight::isOpen(QNetworkReply* socket) const
{
    return m_table && m_table->contains(socket);
}

bool PelarLight::fitsTheBound(QNetworkReply* socket, Request& request, qint64 size)
{
    if (request.maximumSize <= 0 || size <= request.maximumSize)
        return true;
    refuse(socket, kErrorTooLarge,
           QStringLiteral("The answer from %1 is larger than the %2 bytes allowed; it was not read further.")
               .arg(socket->url().toString()).arg(request.maximumSize));
    return false;
}

void PelarLight::refuse(QNetworkReply* socket, qint64 number, const QString& message)
{
    const auto request = requestFor(socket);
    if (!request)
        return;
    const kx::Dictionary record = request->record;
    // Stopped first: the error's handler may start the next request.
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (!socket->isFinished())
        socket->abort();
    if (request->file)
        request->file->close();
    if (request->deadline)
        request->deadline->setMode(kx::Timer::Mode::Off);
    Error(socket, record, number, message);
    if (m_table && m_table->contains(socket))
        destroySocket(socket);
    else
        socket->deleteLater();   // the error's handler forgot the request
}

void PelarLight::handleProgress(QNetworkReply* socket, qint64 received, qint64 total)
{
    const auto request = requestFor(socket);
    if (!request)
        return;
    Q_EMIT receiveProgress(socket, request->record, received, total);
}

void PelarLight::handleFinished(QNetworkReply* socket)
{
    auto request = requestFor(socket);
    if (!request)
        return;
    const QVariant status = socket->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && !request->headersSeen) {
        handleHeaders(socket);
        if (!isOpen(socket))
            return;   // a "HEAD" ended with its headers, or they were refused
    }
    const kx::Dictionary record = request->record;
    const QString address = socket->url().toString();

    if (!status.isValid()) {
        // No answer from a server: the connection itself failed.
        Error(socket, record, qint64(socket->error()), socket->errorString());
    } else if (record.value(QStringLiteral("command")).toString() == QLatin1String("HEAD")) {
        // A "HEAD" reports its status through its headers alone.
    } else if (status.toInt() != 200) {
        Error(socket, record, status.toInt(), address);
    } else if (request->file) {
        handleData(socket);
        if (!isOpen(socket))
            return;   // the last bytes went past the bound
        request->file->close();
        if (request->fileFailed)
            Error(socket, record, qint64(QNetworkReply::UnknownContentError),
                  QStringLiteral("Unable to write the downloaded file: ") + request->fileError);
        else
            receivedFile(socket, record, address, status.toInt(),
                         record.value(QStringLiteral("folderItem")).toFileItem());
    } else {
        // A body into memory is taken as it comes (readyRead), so the bound
        // holds for it too: left in the reply it would grow there unread.
        handleData(socket);
        if (!isOpen(socket))
            return;   // the last bytes went past the bound
        receivedContent(socket, record, address, status.toInt(), kx::MemoryBlock::fromBytes(request->content));
    }
    if (m_table && m_table->contains(socket))
        destroySocket(socket);
}

void PelarLight::Error(QNetworkReply* socket, const kx::Dictionary& record, qint64 number, const QString& message)
{
    Q_EMIT errorRaised(socket, record, number, message);
}

void PelarLight::receivedContent(QNetworkReply* socket, const kx::Dictionary& record, const QString& address,
                                 int status, const kx::MemoryBlock& content)
{
    Q_EMIT receivedContentRaised(socket, record, address, status, content);
}

void PelarLight::receivedHeaders(QNetworkReply* socket, const kx::Dictionary& record, const QString& address,
                                 int status)
{
    Q_EMIT receivedHeadersRaised(socket, record, address, status);
}

void PelarLight::receivedFile(QNetworkReply* socket, const kx::Dictionary& record, const QString& address,
                              int status, const kx::FileItem& file)
{
    Q_EMIT receivedFileRaised(socket, record, address, status, file);
}
