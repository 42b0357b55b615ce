// The quit sequence, run once per quit request before any window closes:
// unsaved property-list editors ask their question first, document windows
// keep their logs, the crash detector ends its run record and the windows are
// stored for the next start. It never cancels the quit.
#include "app/shell/App.h"

#include "app/core/kit/QuitLogWindow.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/TWWindowRestoration.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/TextOutputStream.h"
#include "platform/ui/windows/Window.h"
#include "shared/kit/IOExceptionMessage.h"
#include "shared/kit/Log.h"

#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

bool App::Event_CancelClose()
{
    // Storing the windows asks the application to terminate, which would
    // start the quit (and this handler) again: that request is already
    // being served, so the inner quit is called off.
    if (m_inCancelClose)
        return true;
    m_inCancelClose = true;
    const auto done = qScopeGuard([this] { m_inCancelClose = false; });

    // A snapshot: closing an editor takes it out of the live list, and no
    // window may be examined twice or passed over.
    QList<QPointer<QWidget>> snapshot;
    const QList<kx::ui::Window*> windows = kx::ui::Window::windowsFrontToBack();
    for (kx::ui::Window* window : windows)
        snapshot.append(QPointer<QWidget>(window->widget()));

    for (int i = 0; i < windows.size(); ++i) {
        if (!snapshot.at(i))
            continue;
        kx::ui::Window* window = windows.at(i);
        if (window->isClosed())
            continue;
        if (dynamic_cast<shell::QuitEditorWindow*>(window)) {
            if (window->contentsChanged())
                window->Close();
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
        try {
            kx::TextOutputStream stream = kx::TextOutputStream::create(target);
            stream.write(logWindow->logAllData());
            stream.close();
            logWindow->setLastLogNeedsSaving(false);
        } catch (const kx::IOException& failure) {
            Tarnkit::log(QStringLiteral("App.CancelClose unable to write log data due to IOException ")
                         + Tarnkit::IOExceptionMessageMake(failure, target));
        }
    }

    diagnostics.reset();
    TWWindowRestoration::storeOpenWindows(false);
    kx::ui::Application::Event_CancelClose();
    return false;
}
