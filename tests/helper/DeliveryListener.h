// The program's end of the delivery socket for tests of a helper run's
// hand-back, where the program itself does not run.
#pragma once

#include "platform/system/URLDelivery.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace kxtest {

// The GUI's end of the delivery socket, in a thread of its own: takes one
// message and holds its answer for `holdMs` before it acknowledges it, so
// that a sender lives (and shows its command line) at least that long.
class HeldListener {
public:
    explicit HeldListener(int holdMs)
    {
        kx::Expected<kx::system::delivery::SocketPlace> place = kx::system::delivery::prepareSocketPlace();
        if (!place) {
            ADD_FAILURE() << place.error().toStdString();
            return;
        }
        m_place = std::move(*place);
        const QByteArray path = QFile::encodeName(m_place.address());
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        EXPECT_EQ(::listen(m_fd, 4), 0);
        m_thread = std::thread([this, holdMs] {
            while (!m_stop) {
                pollfd wait {m_fd, POLLIN, 0};
                if (::poll(&wait, 1, 50) != 1)
                    continue;
                const int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                QByteArray received;
                kx::system::delivery::ReceivedMessage message;
                char buffer[65536];
                while (message.state == kx::system::delivery::ReceivedMessage::State::Incomplete) {
                    const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
                    if (got <= 0)
                        break;
                    received.append(buffer, qsizetype(got));
                    message = kx::system::delivery::readMessage(received);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                (void)::send(peer, "1", 1, MSG_NOSIGNAL);
                ::close(peer);
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_received.append(message.arguments);
            }
        });
    }
    ~HeldListener()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_place.folder.valid())
            ::unlinkat(m_place.folder.get(), QFile::encodeName(m_place.name).constData(), 0);
    }
    QList<QStringList> received()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    kx::system::delivery::SocketPlace m_place;
    int m_fd = -1;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
    std::mutex m_mutex;
    QList<QStringList> m_received;
};

} // namespace kxtest
