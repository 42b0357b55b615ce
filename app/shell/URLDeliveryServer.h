// The running program's end of the per-user local socket through which a
// second launch, the `open` tool and the workspace hand it arguments (files
// and kx4: URLs). Only peers running as this user are heard (the socket's
// permissions, and the peer's uid checked with SO_PEERCRED); anything else is
// closed unread.
#pragma once

#include "platform/core/FileDescriptor.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

class URLDeliveryServer : public QObject {
    Q_OBJECT
public:
    using Receiver = std::function<void(const QStringList& arguments)>;

    explicit URLDeliveryServer(Receiver receiver, QObject* parent = nullptr);
    ~URLDeliveryServer() override;

    // Listens at the socket of this HOME and KX_ROOT; false when another
    // running program already listens there (or the socket cannot be made).
    bool listen();
    // Where it listens; before that, where a sender would look.
    QString socketPath() const;

    // The uid a peer must have; the process's own by default.
    void setAllowedUid(unsigned uid) { m_allowedUid = uid; }
    // Peers refused so far (for the log and tests).
    int refusedPeers() const { return m_refused; }

private:
    // `retry` when the socket's folder went between its making and the bind.
    bool listenOnce(bool& retry);
    void acceptConnection();

    Receiver m_receiver;
    QLocalServer* m_server = nullptr;
    QString m_path;
    // The socket's folder, held while listening: the server names the
    // socket through it, so the destructor closes the server (which removes
    // the socket by that name) before this is let go.
    kx::FileDescriptor m_folder;
    unsigned m_allowedUid;
    int m_refused = 0;
};
