/*
 * Carries out one GET or HEAD over its own TLS socket and presents the result as a QNetworkReply.
 * start() opens the connection, sendRequest() writes the request once encryption stands, and
 * take() gathers what arrives and runs parse() until it needs more bytes. headersEnded() either
 * begins again at a redirect's target or picks the stage by which the body is read, and deliver()
 * puts body bytes into m_body for readData(). An answer ends in succeed() or fail(), and m_done
 * lets only the first of them act. Handlers may abort the reply, so m_done is looked at again
 * after signals such as readyRead().
 */
#include "app/core/network/HttpsReply.h"

#include "app/core/network/HttpsNetwork.h"

#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace HttpsNetwork {

namespace {

// A chunk's size line is a few hex digits and perhaps an extension.
constexpr qsizetype kMostChunkLineBytes = 1024;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The framework's error for an answer of this status, which the callers
// that look at error() see as they did.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    switch (status) {
    case 400: return QNetworkReply::ProtocolInvalidOperationError;
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 418: return QNetworkReply::ProtocolInvalidOperationError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default: break;
    }
    // Statuses without a line of their own fall into their class: 502 gives UnknownServerError,
    // 429 UnknownContentError. The test for 500 comes first, since 502 would pass the one for 400
    // too.
    if (status >= 500)
        return QNetworkReply::UnknownServerError;
    if (status >= 400)
        return QNetworkReply::UnknownContentError;
    return QNetworkReply::NoError;
}

class HttpsReply final : public QNetworkReply {
public:
    HttpsReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent) : QNetworkReply(parent)
    {
        setRequest(request);
        setOperation(operation);
        open(QIODevice::ReadOnly);
        m_idle.setSingleShot(true);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            fail(OperationCanceledError, QStringLiteral("Nothing came from %1 for %2 seconds; the transfer was stopped.")
                                             .arg(url().toString()).arg(double(m_idle.interval()) / 1000.0));
        });
        // Started from the event loop, as the framework's requests are: the
        // caller connects its handlers first.
        const QUrl address = request.url();
        // With the reply as context, the call is dropped if the reply is deleted first; if it was
        // aborted first, start() sees m_done and opens nothing.
        QMetaObject::invokeMethod(this, [this, address] { start(address); }, Qt::QueuedConnection);
    }

    ~HttpsReply() override { dropSocket(); }

    void abort() override
    {
        if (m_done)
            return;
        fail(OperationCanceledError, QStringLiteral("Operation canceled"));
    }

    qint64 bytesAvailable() const override { return m_body.size() + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 most) override
    {
        const qint64 taken = std::min<qint64>(most, m_body.size());
        // 0 tells QIODevice that there is nothing yet, -1 that the end is reached. Bytes left in
        // m_body go out first, so a body stays readable after the reply has finished or failed.
        if (taken == 0)
            return m_done ? -1 : 0;
        std::memcpy(data, m_body.constData(), size_t(taken));
        m_body.remove(0, qsizetype(taken));
        return taken;
    }

private:
    // How the next bytes in m_in are to be read. A chunked body goes round ChunkSize, ChunkData
    // and ChunkEnd until a chunk of size 0 leads to Trailers.
    enum class Stage { Headers, Length, UntilClose, ChunkSize, ChunkData, ChunkEnd, Trailers };

    void start(const QUrl& address)
    {
        if (m_done)
            return;
        setUrl(address);
        // Each answer, a redirect's too, has the bounds to itself.
        m_blockBytes = 0;
        m_blockLines = 0;
        m_stage = Stage::Headers;
        m_in.clear();
        m_status = 0;
        m_reason.clear();
        m_headers.clear();
        // A redirect gets a new connection even on the same host; the old socket is cut off so
        // that its closing is not taken for the new answer's.
        dropSocket();
        m_socket = new QSslSocket(this);
        m_socket->setSslConfiguration(request().sslConfiguration());
        // What arrives waits in the socket no longer than it takes to read it.
        m_socket->setReadBufferSize(256 * 1024);
        // The certificate is checked against the host of this hop, not of the address first asked
        // for.
        m_socket->setPeerVerifyName(address.host());
        connect(m_socket, &QSslSocket::encrypted, this, [this] { sendRequest(); });
        connect(m_socket, &QIODevice::readyRead, this, [this] { take(); });
        connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) { socketFailed(error); });
        connect(m_socket, &QAbstractSocket::disconnected, this, [this] { closed(); });
        restartIdleClock();
        m_socket->connectToHostEncrypted(address.host(), quint16(address.port(443)));
    }

    void dropSocket()
    {
        if (!m_socket)
            return;
        // Disconnected first, because abort() can emit disconnected(), which would bring closed()
        // in and end the reply with an error of its own. deleteLater() is needed since this can
        // run inside one of the socket's own signals.
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }

    // Something happened: the transfer's idle time starts again.
    void restartIdleClock()
    {
        // A timeout of 0 leaves the timer off. Otherwise each call puts the deadline off again, so
        // it bounds silence and not the length of the whole transfer.
        if (const int idle = request().transferTimeout(); idle > 0)
            m_idle.start(idle);
    }

    void sendRequest()
    {
        const QUrl address = url();
        QByteArray target = address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (target.isEmpty())
            target = "/";
        QByteArray text = (operation() == QNetworkAccessManager::HeadOperation ? "HEAD " : "GET ") + target + " HTTP/1.1\r\n";
        text += "Host: " + address.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
        for (const QByteArray& name : request().rawHeaderList())
            text += name + ": " + request().rawHeader(name) + "\r\n";
        // The body is handed on as it arrives, with no decompression, so the server is asked for
        // plain bytes. A caller that sets its own Accept-Encoding has to decode the answer itself.
        if (!request().hasRawHeader("Accept-Encoding"))
            text += "Accept-Encoding: identity\r\n";
        // One connection serves one request. The server's closing it is also what ends a body in
        // the UntilClose stage.
        text += "Connection: close\r\n\r\n";
        m_socket->write(text);
        restartIdleClock();
    }

    void take()
    {
        if (m_done || !m_socket)
            return;
        m_in += m_socket->readAll();
        restartIdleClock();
        // Each step takes one line or one piece of body. Both conditions are tested again because
        // a step can finish the reply or, at a redirect, change the socket and empty m_in.
        while (!m_done && m_socket && parse()) {
        }
    }

    // One step over what has arrived; false when it needs more.
    // Hands on what has come of the m_left bytes still due; true once they all have.
    bool deliverDue()
    {
        // With 10 bytes due and 4 in m_in, all 4 are handed on and m_left becomes 6; with 10 due
        // and 15 there, 10 go and 5 stay in m_in.
        const qsizetype part = qsizetype(std::min<qint64>(m_left, m_in.size()));
        deliver(m_in.left(part));
        m_in.remove(0, part);
        m_left -= part;
        return m_left == 0;
    }

    // Returns true after progress, so that take() calls again, and false to wait for more bytes or
    // after a failure.
    bool parse()
    {
        switch (m_stage) {
        case Stage::Headers:
        case Stage::Trailers:
            return headerLine();
        case Stage::Length:
            if (m_in.isEmpty())
                return false;
            if (deliverDue())
                succeed();
            return true;
        case Stage::UntilClose:
            if (m_in.isEmpty())
                return false;
            deliver(m_in);
            m_in.clear();
            return true;
        case Stage::ChunkSize: {
            const qsizetype end = m_in.indexOf('\n');
            if (end < 0) {
                if (m_in.size() > kMostChunkLineBytes)
                    fail(ProtocolFailure, QStringLiteral("The answer from %1 has a chunk size line longer than %2 bytes.")
                                              .arg(url().toString()).arg(kMostChunkLineBytes));
                return false;
            }
            // For "1a;name=x" the extension is cut at the semicolon and the hexadecimal 1a gives a
            // chunk of 26 bytes.
            QByteArray line = m_in.left(end).trimmed();
            m_in.remove(0, end + 1);
            if (const qsizetype extension = line.indexOf(';'); extension >= 0)
                line.truncate(extension);
            bool ok = false;
            const qint64 size = line.trimmed().toLongLong(&ok, 16);
            // toLongLong() accepts a minus sign and clears ok when the number does not fit. Both
            // are refused, as a negative m_left could not count down to 0.
            if (!ok || size < 0)
                return failed(QStringLiteral("The answer from %1 has a chunk size that is no number.").arg(url().toString()));
            if (size == 0) {
                m_stage = Stage::Trailers;
            } else {
                m_left = size;
                m_stage = Stage::ChunkData;
            }
            return true;
        }
        case Stage::ChunkData:
            if (m_in.isEmpty())
                return false;
            if (deliverDue())
                m_stage = Stage::ChunkEnd;
            return true;
        case Stage::ChunkEnd: {
            const qsizetype end = m_in.indexOf('\n');
            // A chunk's data is followed by an empty line, two bytes at most. More than two
            // without a line feed means that the data went on past the announced size.
            if (end < 0)
                return m_in.size() > 2 ? failed(QStringLiteral("The answer from %1 has a chunk that runs past its size.").arg(url().toString()))
                                       : false;
            if (!m_in.left(end).trimmed().isEmpty())
                return failed(QStringLiteral("The answer from %1 has a chunk that runs past its size.").arg(url().toString()));
            m_in.remove(0, end + 1);
            m_stage = Stage::ChunkSize;
            return true;
        }
        }
        return false;
    }

    bool failed(const QString& reason)
    {
        fail(ProtocolFailure, reason);
        return false;
    }

    // A line of the header block (or of the trailers after the last chunk),
    // counted against the block's bounds before it is kept.
    bool headerLine()
    {
        const qsizetype end = m_in.indexOf('\n');
        // An unfinished line counts with what has come of it, so a line without end is stopped at
        // the bound: 65000 bytes taken and 600 waiting make 65600, over 65536. m_blockBytes grows
        // only once the line is complete, so nothing is counted twice.
        const qsizetype length = end < 0 ? m_in.size() : end + 1;
        if (m_blockBytes + length > kMostHeaderBytes)
            return failed(QStringLiteral("The answer from %1 has a header longer than %2 bytes; it was not read further.")
                              .arg(url().toString()).arg(kMostHeaderBytes));
        if (end < 0)
            return false;
        m_blockBytes += length;
        QByteArray line = m_in.left(end);
        m_in.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty()) {
            if (m_stage == Stage::Trailers)
                succeed();
            else if (m_status == 0)
                return failed(QStringLiteral("The answer from %1 is not HTTP.").arg(url().toString()));
            else
                headersEnded();
            return true;
        }
        if (m_stage == Stage::Headers && m_status == 0)
            return statusLine(line);
        // The status line and the empty line are not counted here; continuation lines and trailers
        // are. The 100th line passes and the 101st fails.
        if (++m_blockLines > kMostHeaderLines)
            return failed(QStringLiteral("The answer from %1 has more than %2 header lines; it was not read further.")
                              .arg(url().toString()).arg(kMostHeaderLines));
        if (m_stage == Stage::Trailers)
            return true;
        if ((line.startsWith(' ') || line.startsWith('\t')) && !m_headers.isEmpty()) {
            m_headers.last().second += ' ' + line.trimmed();
            return true;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return failed(QStringLiteral("The answer from %1 has a header line without a name.").arg(url().toString()));
        m_headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        return true;
    }

    bool statusLine(const QByteArray& line)
    {
        const QList<QByteArray> parts = line.split(' ');
        bool ok = false;
        const int status = parts.value(1).toInt(&ok);
        if (!line.startsWith("HTTP/1.") || !ok || status < 100 || status > 999)
            return failed(QStringLiteral("The answer from %1 is not HTTP.").arg(url().toString()));
        m_status = status;
        m_reason = line.mid(line.indexOf(' ', line.indexOf(' ') + 1) + 1);
        // With no second space, as in "HTTP/1.1 200", indexOf() gives -1 and the line above copies
        // the whole line, so the reason is emptied here.
        if (parts.size() < 3)
            m_reason.clear();
        return true;
    }

    // Names match in any letter case, and a repeated header gives one value: two lines with a and
    // b give "a, b". An absent one gives an empty value.
    QByteArray header(const QByteArray& name) const
    {
        QByteArray value;
        for (const auto& [key, text] : m_headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                value = value.isEmpty() ? text : value + ", " + text;
        return value;
    }

    void headersEnded()
    {
        // An interim answer; the real one follows, within the same bounds.
        if (m_status >= 100 && m_status < 200) {
            // Back to 0, so headerLine() expects a status line next. The block counters stay as
            // they are, so a run of interim answers cannot get round the bounds.
            m_status = 0;
            m_headers.clear();
            return;
        }
        const QByteArray location = header("Location");
        const int policy = request()
                               .attribute(QNetworkRequest::RedirectPolicyAttribute, int(QNetworkRequest::NoLessSafeRedirectPolicy))
                               .toInt();
        if (isRedirect(m_status) && !location.isEmpty() && policy != int(QNetworkRequest::ManualRedirectPolicy)) {
            const QUrl target = url().resolved(QUrl::fromEncoded(location));
            if (target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
                // m_redirects runs on through start(), so the limit is for the whole chain: with 5
                // allowed, the sixth fails.
                if (++m_redirects > request().maximumRedirectsAllowed()) {
                    fail(TooManyRedirectsError, QStringLiteral("Too many redirects"));
                    return;
                }
                Q_EMIT redirected(target);
                start(target);
                return;
            }
            // Never down to plain HTTP: the answer is the redirect, refused.
            setUrl(target);
            publishHeaders();
            fail(InsecureRedirectError, QStringLiteral("Insecure redirect"));
            return;
        }
        publishHeaders();
        if (m_done)
            return;
        // These answers have no body even if they announce a length, as one to HEAD may; waiting
        // for it would end in an error.
        const bool noBody = operation() == QNetworkAccessManager::HeadOperation || m_status == 204 || m_status == 304;
        bool announced = false;
        const qint64 length = header("Content-Length").toLongLong(&announced);
        // Chunked coding outranks Content-Length here, so a length of 0 beside it does not end the
        // answer early.
        if (noBody || (announced && length == 0 && !header("Transfer-Encoding").toLower().contains("chunked"))) {
            succeed();
        } else if (header("Transfer-Encoding").toLower().contains("chunked")) {
            m_stage = Stage::ChunkSize;
        } else if (announced && length > 0) {
            m_total = length;
            m_left = length;
            m_stage = Stage::Length;
        } else {
            m_stage = Stage::UntilClose;
        }
    }

    void publishHeaders()
    {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, m_status);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, m_reason);
        QList<QByteArray> names;
        // names holds each name once, in lower case. The second loop strikes it off at its first
        // appearance, so a repeated header is set once, with the joined value and the first
        // spelling.
        for (const auto& pair : m_headers)
            if (!names.contains(pair.first.toLower()))
                names.append(pair.first.toLower());
        for (const auto& pair : m_headers)
            if (names.removeOne(pair.first.toLower()))
                setRawHeader(pair.first, header(pair.first));
        Q_EMIT metaDataChanged();
    }

    void deliver(const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return;
        m_body += bytes;
        m_received += bytes.size();
        Q_EMIT readyRead();
        if (!m_done)
            Q_EMIT downloadProgress(m_received, m_total);
    }

    void closed()
    {
        if (m_done)
            return;
        // The last bytes may still wait in the socket and can complete the answer, so they are
        // parsed before the closing is judged.
        take();
        if (m_done)
            return;
        // Only here is the closing itself the end of the body. In the other stages part of the
        // answer is still due.
        if (m_stage == Stage::UntilClose)
            succeed();
        else
            fail(RemoteHostClosedError, QStringLiteral("Connection closed"));
    }

    void socketFailed(QAbstractSocket::SocketError error)
    {
        if (m_done || !m_socket)
            return;
        if (error == QAbstractSocket::RemoteHostClosedError) {
            closed();
            return;
        }
        const QString text = m_socket->errorString();
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError: fail(ConnectionRefusedError, text); break;
        case QAbstractSocket::HostNotFoundError: fail(HostNotFoundError, text); break;
        case QAbstractSocket::SocketTimeoutError: fail(TimeoutError, text); break;
        case QAbstractSocket::SslHandshakeFailedError: fail(SslHandshakeFailedError, text); break;
        default: fail(UnknownNetworkError, text); break;
        }
    }

    // Ends an answer that arrived whole, whatever its status: after a 404 the body is there to
    // read, but error() gives ContentNotFoundError.
    void succeed()
    {
        if (m_done)
            return;
        m_done = true;
        m_idle.stop();
        dropSocket();
        if (const NetworkError error = errorOfStatus(m_status); error != NoError) {
            setError(error, QStringLiteral("Error transferring %1 - server replied: %2")
                                .arg(url().toString(), QString::fromLatin1(m_reason)));
            Q_EMIT errorOccurred(error);
        }
        setFinished(true);
        Q_EMIT finished();
    }

    void fail(NetworkError error, const QString& text)
    {
        if (m_done)
            return;
        // Set before any signal goes out, so a handler that calls abort() does not end the reply a
        // second time.
        m_done = true;
        m_idle.stop();
        dropSocket();
        setError(error, text);
        Q_EMIT errorOccurred(error);
        setFinished(true);
        Q_EMIT finished();
    }

    QSslSocket* m_socket = nullptr;
    QTimer m_idle;
    Stage m_stage = Stage::Headers;
    QByteArray m_in;     // arrived, not yet parsed
    QByteArray m_body;   // the body the caller has not read yet
    // What the answer's header blocks took so far, interim answers and
    // trailers included.
    qsizetype m_blockBytes = 0;
    int m_blockLines = 0;
    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    qint64 m_left = 0;
    qint64 m_received = 0;
    qint64 m_total = -1;
    int m_redirects = 0;
    bool m_done = false;
};

} // namespace

// The scheme of the first address is not looked at here; HttpsOnlyManager has done that. The TLS
// settings are those the request carries.
QNetworkReply* newBoundedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent)
{
    return new HttpsReply(operation, request, parent);
}

} // namespace HttpsNetwork
