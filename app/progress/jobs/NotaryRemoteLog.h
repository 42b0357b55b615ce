// Fetching the notarization log that altool names by address when Apple did
// not accept an archive, and writing its issues into the job's log. Each fetch
// is a socket kept alive by the list of fetches in flight until its answer
// (or its failure) has been handled. A fetch has 60 seconds on kx::Clock and
// at most 10 MB; one that ends without an answer writes status 0 and the
// reason. Only HTTPS with a checked certificate is fetched; any other address
// ends at once with the reason. The fetch only reports: the job's state is the
// status check's.
#pragma once

#include "app/progress/jobs/kxdProgressItem.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace kx {
class Timer;
}

namespace workplace {

inline constexpr int kRemoteLogTimeoutMs = 60000;
inline constexpr qint64 kRemoteLogMaximumBytes = 10 * 1024 * 1024;

class socketWithTag : public QObject {
    Q_OBJECT
public:
    socketWithTag();
    ~socketWithTag() override;

    std::shared_ptr<kxdProgressItem> tag;

    // Sends the GET; the answer comes to remoteLogCollected.
    void get(const QUrl& address);

private:
    void finished();
    void fail(const QString& reason);

    QNetworkAccessManager* m_manager = nullptr;
    QNetworkReply* m_reply = nullptr;
    kx::Timer* m_timer = nullptr;
    QUrl m_address;
    bool m_done = false;
};

extern QList<std::shared_ptr<socketWithTag>> remoteLogGetters;

// Starts the fetch of the log at `address` for the job.
void fetchRemoteLog(const std::shared_ptr<kxdProgressItem>& job, const QString& address);

// The handler of an answer: status 0 for a fetch that got none, the body then
// being the reason.
void remoteLogCollected(socketWithTag& socket, const QString& address, int status, const QByteArray& body);

} // namespace workplace
