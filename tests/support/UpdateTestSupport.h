// What the update tests share: the keys and certificates that
// make-update-keys.sh made, a small HTTPS server on 127.0.0.1 inside the test
// process, a feed signer that runs openssl, and a wait that turns the event
// loop until a condition holds (network answers come through the loop).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslServer>
#include <QString>

#include <functional>

namespace updatetest {

QString fixture(const QString& name);           // a file made by make-update-keys.sh
QByteArray publicKeyHex(const QString& name);   // "feed" or "other"

// "[" + hexadecimal signature + "]" + data, signed with the named key by
// `openssl dgst -sha256 -sign`.
QByteArray signPayload(const QByteArray& data, const QString& keyName = QStringLiteral("feed"));

// Trusts the test authority for the process's update requests.
void trustTestAuthority();

// Turns the event loop until `done` holds or 20 seconds pass; false on time-out.
bool waitUntil(const std::function<bool()>& done);

struct Response {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool sendContentLength = true;
    // A body that never ends: `body` sent again and again as chunks, as fast
    // as the client takes them (0) or one every that many milliseconds,
    // until the client goes away.
    bool endless = false;
    int chunkIntervalMs = 0;
    // A header block that never ends: after the status line, these bytes
    // again and again, as fast as the client takes them, until it goes away.
    QByteArray endlessHeader = {};
};

struct Hit {
    QByteArray method;
    QByteArray path;
};

// Answers each request from a table of paths; unknown paths get 404. Each
// connection carries one request and is closed after the answer.
class TestHttpsServer : public QObject {
    Q_OBJECT
public:
    // The certificate is "server" (trusted through the test authority) or
    // "stranger" (self-signed, trusted by nobody).
    explicit TestHttpsServer(const QString& certificate = QStringLiteral("server"));

    void route(const QByteArray& path, const Response& response) { m_routes[path] = response; }
    void route(const QByteArray& path, std::function<Response(const QByteArray& method)> handler)
    {
        m_handlers[path] = std::move(handler);
    }
    QString url(const QString& path) const;
    QString plainUrl(const QString& path) const;   // the same with http://
    const QList<Hit>& hits() const { return m_hits; }
    int hitCount(const QByteArray& method) const;

private:
    void serve(QTcpSocket* socket);
    // `bytes` again and again, as fast as the client takes them (0) or once
    // every that many milliseconds, until the client goes away.
    void streamForever(QTcpSocket* socket, const QByteArray& bytes, int intervalMs);

    QSslServer m_server;
    QHash<QByteArray, Response> m_routes;
    QHash<QByteArray, std::function<Response(const QByteArray&)>> m_handlers;
    QList<Hit> m_hits;
};

} // namespace updatetest
