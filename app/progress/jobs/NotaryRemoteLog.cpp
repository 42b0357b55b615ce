/*
 * Downloads a log and writes its issues into a job's messages, one line for each. fetchRemoteLog
 * puts a socket in remoteLogGetters and starts its request, which ends through finished() or
 * fail(); m_done keeps the two from both reporting. Either way remoteLogCollected takes the socket
 * off the list and prints status and body, and it goes on to the issues when the status is 200.
 */
#include "app/progress/jobs/NotaryRemoteLog.h"

#include "app/core/network/HttpsNetwork.h"

#include "platform/core/Timer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace workplace {

QList<std::shared_ptr<socketWithTag>> remoteLogGetters;

// HTTPS only, with the server's chain and name checked: a log is read from
// Apple's address and from nowhere else.
socketWithTag::socketWithTag() : m_manager(HttpsNetwork::newManager(this)) {}

socketWithTag::~socketWithTag()
{
    // abort() emits finished, so the signals are cut first; otherwise finished() would run on an
    // object already being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void socketWithTag::get(const QUrl& address)
{
    m_address = address;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &socketWithTag::finished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // Checked while data arrives, so an oversized download is stopped early. Exactly 10485760
        // bytes still pass.
        if (received > kRemoteLogMaximumBytes)
            fail(QStringLiteral("the log is larger than 10 MB"));
    });
    m_timer = new kx::Timer(this);
    m_timer->setPeriod(kRemoteLogTimeoutMs);
    m_timer->setAction([this] { fail(QStringLiteral("no answer within 60 seconds")); });
    m_timer->setMode(kx::Timer::Mode::Single);
}

void socketWithTag::fail(const QString& reason)
{
    if (m_done)
        return;
    m_done = true;
    if (m_timer)
        m_timer->setMode(kx::Timer::Mode::Off);
    if (m_reply) {
        // Disconnected before abort(), which would emit finished; deleteLater() because this may
        // run inside a signal of the same reply, such as downloadProgress.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    remoteLogCollected(*this, m_address.toString(), 0, reason.toUtf8());
}

void socketWithTag::finished()
{
    if (m_done || !m_reply)
        return;
    // Without an HTTP status there was no HTTP answer, as when the connection is refused. A 404
    // has a status and is passed on with its body.
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return fail(m_reply->errorString());
    m_done = true;
    if (m_timer)
        m_timer->setMode(kx::Timer::Mode::Off);
    const QByteArray body = m_reply->readAll();
    m_reply->deleteLater();
    m_reply = nullptr;
    if (body.size() > kRemoteLogMaximumBytes) {
        // fail() returns at once while m_done is set, so the flag is lowered for it to report. The
        // reply is already given up, which leaves fail() nothing to abort.
        m_done = false;
        return fail(QStringLiteral("the log is larger than 10 MB"));
    }
    remoteLogCollected(*this, m_address.toString(), status.toInt(), body);
}

void fetchRemoteLog(const std::shared_ptr<kxdProgressItem>& job, const QString& address)
{
    // The socket can lose its last reference while its own finished() or fail() is still running,
    // so the deleter leaves the deletion to the event loop.
    auto socket = std::shared_ptr<socketWithTag>(new socketWithTag, [](socketWithTag* object) { object->deleteLater(); });
    socket->tag = job;
    job->printMessage(QStringLiteral("Getting Apple's remote log from ") + address);
    remoteLogGetters.append(socket);
    socket->get(QUrl(address));
}

void remoteLogCollected(socketWithTag& socket, const QString&, int status, const QByteArray& body)
{
    // Backwards, so that a removal does not shift the entries still to be visited. The socket
    // stays readable afterwards because its deletion is deferred.
    for (qsizetype i = remoteLogGetters.size() - 1; i >= 0; --i) {
        if (remoteLogGetters.at(i).get() == &socket)
            remoteLogGetters.removeAt(i);
    }
    const auto job = socket.tag;
    if (!job)
        return;
    job->printMessage(QStringLiteral("Remote Log status: ") + QString::number(status) + QStringLiteral(" data: ")
                      + QString::fromUtf8(body));
    if (status != 200)
        return;
    // Strictly UTF-8 and JSON: anything else has been shown in the line above.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonValue issues = document.object().value(QStringLiteral("issues"));
    if (issues.isUndefined() || issues.isNull() || !issues.isArray())
        return;
    for (const QJsonValue& issue : issues.toArray()) {
        if (!issue.isObject())
            return;
        const QJsonObject object = issue.toObject();
        // A JSON null is not undefined, so it counts as the wrong kind below. An issue with the
        // message "not signed" and no path prints "not signed in Unknown".
        const QJsonValue message = object.value(QStringLiteral("message"));
        const QJsonValue path = object.value(QStringLiteral("path"));
        // A value of the wrong kind ends the listing; a missing one reads "Unknown".
        if ((!message.isUndefined() && !message.isString()) || (!path.isUndefined() && !path.isString()))
            return;
        job->printMessage((message.isUndefined() ? QStringLiteral("Unknown") : message.toString()) + QStringLiteral(" in ")
                          + (path.isUndefined() ? QStringLiteral("Unknown") : path.toString()));
    }
}

} // namespace workplace
