// SIGTERM (what a logout or a plain `kill` sends), SIGHUP (the end of the
// session) and SIGINT (Ctrl+C in the terminal that started it) end the
// program as its own Quit does, rather than at once: the
// handler only writes the signal's number into one end of a socket pair, and
// a notifier on the other end hands it to the event loop, where `quit` runs
// as the menu command would. Nothing but that write happens inside the
// handler. A signal ignored when the object is made (under nohup) is left
// ignored. One object at a time; it puts the earlier handlers back when it goes.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace kx {

class QuitSignals : public QObject {
public:
    // Handlers for SIGTERM, SIGHUP and SIGINT from now on; `quit` runs on this
    // thread's event loop once for each signal received, with its number.
    explicit QuitSignals(std::function<void(int signal)> quit);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the socket pair or a handler could not be set up (the
    // signals then end the program as before).
    bool installed() const { return m_installed; }

private:
    void received();

    std::function<void(int)> m_quit;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_installed = false;
};

} // namespace kx
