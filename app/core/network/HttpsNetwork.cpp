/*
 * Builds the network manager that turns away non-HTTPS requests and puts this module's certificate
 * settings on the others. createRequest() is where the paths split: a refused address gets a
 * RefusedReply, GET and HEAD go to newBoundedReply(), and other operations go to Qt's own
 * implementation. The extra authorities are shared by the whole process behind gLock and are read
 * afresh for each request, so a change reaches managers that already exist.
 */
#include "app/core/network/HttpsNetwork.h"

#include "app/core/network/HttpsReply.h"

#include <QMetaObject>
#include <QMutex>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

namespace HttpsNetwork {

namespace {

QMutex gLock;
QList<QSslCertificate> gExtraAuthorities;

// The answer to a request that may not go out: it fails on the next turn of
// the event loop, as a refused connection would.
class RefusedReply final : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        const QString text = QStringLiteral("Only HTTPS addresses are accepted: ") + request.url().toDisplayString();
        open(QIODevice::ReadOnly);
        setError(ProtocolUnknownError, text);
        // Queued so that the caller, who has no reply to connect to until createRequest() returns,
        // still hears both signals.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Q_EMIT errorOccurred(ProtocolUnknownError);
                setFinished(true);
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

class HttpsOnlyManager final : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& originalRequest,
                                 QIODevice* outgoingData) override
    {
        if (originalRequest.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
            return new RefusedReply(op, originalRequest, this);
        QNetworkRequest request(originalRequest);
        // Replaces whatever TLS configuration the caller put on the request, so peer verification
        // cannot be turned off from there.
        request.setSslConfiguration(sslConfiguration());
        // Redirects may move between servers but never down to plain HTTP.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        if (op == GetOperation || op == HeadOperation)
            return newBoundedReply(op, request, this);
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    }
};

} // namespace

QNetworkAccessManager* newManager(QObject* parent)
{
    return new HttpsOnlyManager(parent);
}

QSslConfiguration sslConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Held to the return, so the emptiness test and the copy see the same list.
    QMutexLocker locker(&gLock);
    if (!gExtraAuthorities.isEmpty())
        config.addCaCertificates(gExtraAuthorities);
    return config;
}

void setExtraCertificateAuthorities(const QList<QSslCertificate>& authorities)
{
    QMutexLocker locker(&gLock);
    // Replaces the earlier list rather than adding to it.
    gExtraAuthorities = authorities;
}

} // namespace HttpsNetwork
