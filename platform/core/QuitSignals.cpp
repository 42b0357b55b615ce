#include "platform/core/QuitSignals.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

namespace kx {

namespace {

int g_ends[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int kCount = int(std::size(kSignals));
struct sigaction g_earlier[kCount] {};
// Whether the handler was put in place of the earlier disposition.
bool g_taken[kCount] {};

void onSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Non-blocking: a full pair (signals faster than the loop reads) drops
    // the byte, and a quit is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(g_ends[0], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void(int signal)> quit) : m_quit(std::move(quit))
{
    if (g_ends[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_ends) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_ends[1], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { received(); });
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_installed = true;
    for (int i = 0; i < kCount; ++i) {
        g_taken[i] = false;
        if (::sigaction(kSignals[i], nullptr, &g_earlier[i]) != 0) {
            m_installed = false;
            continue;
        }
        // A signal ignored from the start (a program started under nohup, or
        // by a parent that wants it kept from it) stays ignored.
        if (g_earlier[i].sa_handler == SIG_IGN)
            continue;
        g_taken[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
        m_installed = g_taken[i] && m_installed;
    }
}

QuitSignals::~QuitSignals()
{
    if (g_ends[0] < 0 || !m_notifier)
        return;
    for (int i = 0; i < kCount; ++i)
        if (g_taken[i])
            ::sigaction(kSignals[i], &g_earlier[i], nullptr);
    m_notifier.reset();
    ::close(g_ends[0]);
    ::close(g_ends[1]);
    g_ends[0] = g_ends[1] = -1;
}

void QuitSignals::received()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t read = ::read(g_ends[1], bytes, sizeof bytes);
        if (read <= 0)
            break;
        for (ssize_t i = 0; i < read; ++i)
            if (m_quit)
                m_quit(bytes[i]);
    }
}

} // namespace kx
