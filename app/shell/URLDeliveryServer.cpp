// The listening end of the per-user delivery socket.
#include "app/shell/URLDeliveryServer.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/SystemLog.h"
#include "platform/system/MachineFacts.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/URLDelivery.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

URLDeliveryServer::URLDeliveryServer(Receiver receiver, QObject* parent)
    : QObject(parent), m_receiver(std::move(receiver)), m_allowedUid(::getuid())
{
}

URLDeliveryServer::~URLDeliveryServer()
{
    if (!m_server || m_path.isEmpty())
        return;
    // Closing takes the socket away; its folder in the shared temporary
    // folder goes too when nothing else is in it (rmdir takes only an empty
    // folder, never a link), so a quit leaves nothing there. Another
    // program's socket in it keeps it.
    m_server->close();
    const QString folder = QFileInfo(m_path).path();
    struct stat held {};
    const auto temporary = kx::system::openTemporaryFolder();
    if (!temporary || QFileInfo(folder).path() != temporary->path() || ::fstat(m_folder.get(), &held) != 0)
        return;
    // Beneath the temporary folder, and only while the folder at its name is
    // still the one held: one someone put there meanwhile stays.
    if (auto above = kx::BeneathRoot::open(temporary->path()))
        (void)above->removeFolderIfItIs(QFileInfo(folder).fileName(), {held.st_dev, held.st_ino});
}

QString URLDeliveryServer::socketPath() const
{
    return m_path.isEmpty() ? kx::system::delivery::socketPath() : m_path;
}

bool URLDeliveryServer::listen()
{
    // A program that quit just now may take the folder away between its
    // making here and the bind: once more, then.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool retry = false;
        if (listenOnce(retry))
            return true;
        if (!retry)
            return false;
    }
    return false;
}

bool URLDeliveryServer::listenOnce(bool& retry)
{
    // The socket is reached through its held folder in /proc: without it,
    // the one line that says so stands for every failure that would follow.
    if (!kx::system::machine::procMissing().isEmpty())
        return false;
    QStringList passedOver;
    kx::Expected<kx::system::delivery::SocketPlace> prepared = kx::system::delivery::prepareSocketPlace(&passedOver);
    for (const QString& reason : passedOver)
        kx::SystemLog::write(QStringLiteral("The delivery socket's folder was passed over: ") + reason);
    if (!prepared) {
        kx::SystemLog::write(QStringLiteral("No private folder for the delivery socket: ") + prepared.error());
        return false;
    }
    // Through the held folder from here on; it stays held while the server
    // listens, so that closing the server removes the socket from it.
    const QString address = prepared->address();
    // Someone answering there is a running copy; a socket file nobody
    // answers at is left from one that ended without removing it.
    QLocalSocket probe;
    probe.connectToServer(address);
    if (probe.waitForConnected(1000))
        return false;
    QLocalServer::removeServer(address);

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &URLDeliveryServer::acceptConnection);
    if (!m_server->listen(address)) {
        const QString why = m_server->errorString();
        struct stat folder {};
        retry = ::fstat(prepared->folder.get(), &folder) == 0 && folder.st_nlink == 0;
        delete m_server;
        m_server = nullptr;
        if (!retry)
            kx::SystemLog::write(QStringLiteral("Unable to listen at ") + prepared->path + QStringLiteral(": ") + why);
        return false;
    }
    m_path = prepared->path;
    m_folder = std::move(prepared->folder);
    return true;
}

void URLDeliveryServer::acceptConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        ucred peer {};
        socklen_t size = sizeof peer;
        const int fd = int(socket->socketDescriptor());
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != m_allowedUid) {
            ++m_refused;
            kx::SystemLog::write(QStringLiteral("Refused a delivery from uid %1").arg(peer.uid));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        auto* buffer = new QByteArray;
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            using State = kx::system::delivery::ReceivedMessage::State;
            const auto message = kx::system::delivery::readMessage(*buffer);
            if (message.state == State::TooLong) {
                socket->abort();
                return;
            }
            if (message.state == State::Incomplete)
                return;
            const QStringList arguments = message.arguments;
            buffer->clear();
            socket->write("1");
            socket->flush();
            socket->disconnectFromServer();
            // No arguments is a message too: a launch that only meant to
            // reach this program.
            if (m_receiver)
                m_receiver(arguments);
        });
        connect(socket, &QLocalSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
    }
}
