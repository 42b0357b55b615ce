#include "tests/support/UpdateTestSupport.h"
#include "tests/support/Program.h"

#include "app/core/network/HttpsNetwork.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace updatetest {

QString fixture(const QString& name)
{
    return QStringLiteral(KX_UPDATE_FIXTURES "/") + name;
}

QByteArray publicKeyHex(const QString& name)
{
    QFile file(fixture(name + QStringLiteral(".pub.hex")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().trimmed();
}

QByteArray signPayload(const QByteArray& data, const QString& keyName)
{
    kxtest::RunOptions options;
    options.input = data;
    options.timeoutMs = 30000;
    const kxtest::ProgramResult openssl = kxtest::runProgram(
        QStringLiteral("openssl"),
        {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-sign"), fixture(keyName + QStringLiteral(".key"))},
        options);
    EXPECT_TRUE(openssl.ok()) << openssl;
    const QByteArray signature = openssl.out;
    EXPECT_EQ(signature.size(), 256);
    return '[' + signature.toHex() + ']' + data;
}

void trustTestAuthority()
{
    HttpsNetwork::setExtraCertificateAuthorities(QSslCertificate::fromPath(fixture(QStringLiteral("ca.pem"))));
}

bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

TestHttpsServer::TestHttpsServer(const QString& certificate)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const auto chain = QSslCertificate::fromPath(fixture(certificate + QStringLiteral(".pem")));
    EXPECT_FALSE(chain.isEmpty());
    config.setLocalCertificateChain(chain);
    QFile keyFile(fixture(certificate + QStringLiteral(".key")));
    EXPECT_TRUE(keyFile.open(QIODevice::ReadOnly));
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);   // clients present no certificate
    m_server.setSslConfiguration(config);
    connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
}

QString TestHttpsServer::url(const QString& path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

QString TestHttpsServer::plainUrl(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

int TestHttpsServer::hitCount(const QByteArray& method) const
{
    int count = 0;
    for (const Hit& hit : m_hits)
        count += hit.method == method;
    return count;
}

void TestHttpsServer::serve(QTcpSocket* socket)
{
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto onData = [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        buffer->clear();
        const QByteArray method = requestLine.value(0);
        const QByteArray path = requestLine.value(1);
        m_hits.append({method, path});
        Response response;
        if (m_handlers.contains(path))
            response = m_handlers[path](method);
        else if (m_routes.contains(path))
            response = m_routes[path];
        else
            response = {404, {}, "not here", true};
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        for (const auto& [name, value] : response.headers)
            out += name + ": " + value + "\r\n";
        if (!response.endlessHeader.isEmpty()) {
            socket->write(out);
            streamForever(socket, response.endlessHeader, 0);
            return;
        }
        if (response.endless && method != "HEAD") {
            out += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
            socket->write(out);
            streamForever(socket, QByteArray::number(response.body.size(), 16) + "\r\n" + response.body + "\r\n",
                          response.chunkIntervalMs);
            return;
        }
        if (response.sendContentLength)
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        if (method != "HEAD")
            out += response.body;
        socket->write(out);
        socket->disconnectFromHost();
    };
    connect(socket, &QTcpSocket::readyRead, this, onData);
    if (socket->bytesAvailable() > 0)
        onData();
}

void TestHttpsServer::streamForever(QTcpSocket* socket, const QByteArray& chunk, int intervalMs)
{
    auto* ssl = qobject_cast<QSslSocket*>(socket);
    // Topped up while little is waiting to go, so the test process never
    // holds more than a few chunks of it.
    auto topUp = [socket, ssl, chunk] {
        while (socket->state() == QAbstractSocket::ConnectedState
               && socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0) < 256 * 1024)
            socket->write(chunk);
    };
    if (intervalMs > 0) {
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket, chunk] {
            if (socket->state() == QAbstractSocket::ConnectedState)
                socket->write(chunk);
        });
        timer->start(intervalMs);
        return;
    }
    connect(socket, &QIODevice::bytesWritten, socket, topUp);
    if (ssl)
        connect(ssl, &QSslSocket::encryptedBytesWritten, socket, topUp);
    topUp();
}

} // namespace updatetest
