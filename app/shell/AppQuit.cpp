// The quit sequence, run once per quit request before any window closes:
// unsaved property-list editors ask their question first, and one the user
// keeps open stops the quit; document windows keep their logs, and the open
// windows are taken down as they are. Only a quit that closed every window
// ends the crash detector's run record and stores those windows for the next
// start; a stopped quit is over, and the state file then holds the windows
// still open.
#include "app/shell/App.h"

#include "app/core/kit/QuitLogWindow.h"
#include "app/core/kit/QuitQuestions.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/TWWindowRestoration.h"
#include "app/progress/jobs/workplace.h"
#include "app/shell/URLDeliveryServer.h"

#include "platform/core/QuitSignals.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/Shell.h"
#include "platform/core/Timer.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "platform/core/CLocale.h"
#include "platform/core/FileDescriptor.h"
#include "platform/ui/interaction/ModalLoops.h"
#include "platform/ui/windows/Window.h"
#include "shared/kit/Log.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <cerrno>
#include <csignal>
#include <unistd.h>
#include <cstdlib>

bool App::Event_CancelClose()
{
    // A quit asked for from inside this handler (by a window's own close)
    // does not start the sequence a second time inside the first.
    if (m_inCancelClose)
        return true;
    m_inCancelClose = true;
    const auto done = qScopeGuard([this] { m_inCancelClose = false; });
    m_quitWindows.reset();

    // A snapshot: closing an editor takes it out of the live list, and no
    // window may be examined twice or passed over. An editor's question runs
    // a loop of its own, in which other windows may close and go: each is
    // held by its guard and passed over once it is gone, and the one asked
    // is held by its owner's reference while it is asked.
    QList<std::weak_ptr<kx::ui::Window>> windows;
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
        windows.append(window->guard());

    for (const std::weak_ptr<kx::ui::Window>& guarded : windows) {
        if (guarded.expired())
            continue;
        kx::ui::Window* window = guarded.lock().get();
        const std::shared_ptr<kx::ui::Window> held = window->weak_from_this().lock();
        if (window->isClosed())
            continue;
        if (dynamic_cast<shell::QuitEditorWindow*>(window)) {
            // An editor the user kept open (Cancel, or a save that failed)
            // stops the quit here: asking it again with the other windows
            // would put the same question a second time.
            if (window->contentsChanged() && !window->Close())
                return true;
            continue;
        }
        const auto& quitLogOf = WindowRegistry::instance().document.quitLogOf;
        shell::QuitLog* logWindow = quitLogOf ? quitLogOf(*window) : nullptr;
        if (!logWindow || !logWindow->lastLogNeedsSaving() || !logWindow->hasDocument())
            continue;
        const kx::FileItem target = logWindow->logFilePreviousSession();
        if (!target) {
            Tarnkit::log(QStringLiteral("App.CancelClose unable to write the log, because we couldn't get a log file."));
            continue;
        }
        // A fresh file beneath the log's folder, held: a link or another
        // name someone put at the log's name goes as itself and is never
        // written through.
        const auto folder = kx::system::HeldFolder::open(target.parent().nativePath());
        auto fresh = folder ? kx::system::createFreshFileIn(folder->descriptor(), target.name())
                            : kx::Expected<kx::FileDescriptor>(kx::unexpected(folder.error()));
        kx::Expected<void> written = fresh ? kx::Expected<void>() : kx::Expected<void>(kx::unexpected(fresh.error()));
        if (fresh) {
            const QByteArray bytes = logWindow->logAllData().toUtf8();
            for (qsizetype done = 0; done < bytes.size() && written;) {
                const ssize_t n = ::write(fresh->get(), bytes.constData() + done, size_t(bytes.size() - done));
                if (n > 0)
                    done += n;
                else if (n < 0 && errno == EINTR)
                    continue;
                else
                    written = kx::unexpected(target.name() + QStringLiteral(": ") + kx::systemErrorText(n < 0 ? errno : EIO));
            }
        }
        if (written)
            logWindow->setLastLogNeedsSaving(false);
        else
            Tarnkit::log(QStringLiteral("App.CancelClose unable to write log data: ") + written.error());
    }

    // The windows are taken as they are now, before their own closing takes
    // them away; they are stored when the quit has closed them all. A quit
    // before start-up was over stores nothing: the list the start found has
    // windows it had not opened yet.
    m_quitWindowList.clear();
    if (m_startupFinished)
        m_quitWindows = TWWindowRestoration::openWindowsState(&m_quitWindowList);
    kx::ui::Application::Event_CancelClose();
    return false;
}

void App::Event_QuitFinished()
{
    diagnostics.reset();
    if (m_quitWindows)
        TWWindowRestoration::storeWindowsAtQuit(*m_quitWindows);
    m_quitWindows.reset();
    m_quitWindowList.clear();
    kx::ui::Application::Event_QuitFinished();
}

void App::Event_QuitStopped()
{
    // A stopped quit stores nothing of its own: the windows it closed before
    // it stopped stay closed at the next start, the others come back. The
    // state taken at its start serves, so no document is saved (or fails to
    // save) a second time.
    if (m_quitWindows)
        TWWindowRestoration::writeState(TWWindowRestoration::stillOpen(*m_quitWindows, m_quitWindowList));
    m_quitWindows.reset();
    m_quitWindowList.clear();
    // A SIGINT after this one starts a quit of its own.
    m_interruptedQuit = false;
    kx::ui::Application::Event_QuitStopped();
}

void App::quitOnSignals()
{
    // The terminal's signals are the program's to answer: its tools run in
    // groups of their own, so a Ctrl+C or a hang-up sent to the program's
    // group leaves its runs to be waited for or stopped by its quit.
    kx::Shell::setChildrenLeadOwnGroups(true);
    m_quitSignals = std::make_unique<kx::QuitSignals>([this](int signal) {
        // A second Ctrl+C says the user will not wait for the quit's
        // questions or its run: the program ends now, as terminal programs do.
        if (signal == SIGINT && m_interruptedQuit && quitWaits())
            endAtOnce();
        if (signal == SIGINT)
            m_interruptedQuit = true;
        Tarnkit::log(QStringLiteral("App received signal %1: quitting as Quit does.").arg(signal));
        kx::ui::Application::atBoundary([this] { quitForSignal(); });
    });
    if (!m_quitSignals->installed())
        Tarnkit::log(QStringLiteral(
            "App.quitOnSignals could not listen for SIGTERM, SIGHUP and SIGINT: they end the program at once."));
}

bool App::quitWaits() const
{
    return isQuitting() || m_inCancelClose || m_quitAfterAlert;
}

void App::endAtOnce()
{
    Tarnkit::log(QStringLiteral("App received a second SIGINT while its quit waited: ending now."));
    kx::ui::Application::atBoundary([this] {
        // The windows as the quit found them, or as they are when it had not
        // taken them yet; none before start-up was over.
        if (m_startupFinished)
            TWWindowRestoration::storeWindowsAtQuit(m_quitWindows ? *m_quitWindows
                                                                  : TWWindowRestoration::openWindowsState());
    });
    // The queue's runs (a wrap's helper, a packing tool) end with it rather
    // than going on without the program; what the notary has was recorded
    // when it was sent.
    m_jobs.reset();
    m_delivery.reset();
    diagnostics.reset();
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    std::_Exit(128 + SIGINT);
}

bool App::quitWouldAsk() const
{
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack()) {
        if (window->isClosed())
            continue;
        if (window->contentsChanged())
            return true;
        if (const shell::QuitQuestions* asks = shell::QuitQuestions::of(*window); asks && asks->quitWouldAsk())
            return true;
    }
    return false;
}

void App::quitForSignal()
{
    // A quit under way already answers for this one too.
    if (isQuitting() || m_inCancelClose)
        return;
    if (!kx::ui::modalLoopOpen()) {
        quit();
        return;
    }
    if (quitWouldAsk()) {
        // Its questions would come over the alert, which waits on its own
        // loop: the quit runs once the alert has gone, as a Quit chosen then.
        if (m_quitAfterAlert)
            return;
        Tarnkit::log(QStringLiteral("App.quitForSignal waits for the open alert to go, as a window's close asks first."));
        m_quitAfterAlert = std::make_unique<kx::Timer>();
        m_quitAfterAlert->setPeriod(100);
        m_quitAfterAlert->setAction([this] {
            if (kx::ui::modalLoopOpen())
                return;
            // Not inside the timer's own call: it goes here.
            m_quitAfterAlert->setMode(kx::Timer::Mode::Off);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [this] {
                    m_quitAfterAlert.reset();
                    kx::ui::Application::atBoundary([this] {
                        if (!isQuitting() && !m_inCancelClose)
                            quit();
                    });
                },
                Qt::QueuedConnection);
        });
        m_quitAfterAlert->setMode(kx::Timer::Mode::Multiple);
        return;
    }
    // Nothing to ask: the quit runs now, and the alerts it leaves behind go
    // unanswered (none of them is taken as its default button), so a logout
    // never waits on one.
    if (!quit())
        return;
    m_endedUnderAlert = true;
    kx::ui::endModalLoops();
}
