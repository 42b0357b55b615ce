#include "platform/ui/kernel/Application.h"

#include "platform/core/EventBoundary.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/art/Look.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuHost.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/windows/WindowPrivate.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace kx::ui {

namespace {

Application* s_instance = nullptr;
// While program code runs through fromCode: where an exception raised in an
// event Qt delivers at once is kept for that code.
std::exception_ptr* s_capture = nullptr;
bool s_running = false;

Application::Terminate& terminateHook()
{
    static Application::Terminate hook;
    return hook;
}

void report(const kx::RuntimeException& error)
{
    bool handled = false;
    if (s_instance) {
        try {
            handled = s_instance->Event_UnhandledException(error);
        } catch (...) {
            handled = false; // a failing handler handles nothing
        }
    }
    if (handled)
        return;
    std::fprintf(stderr, "Unhandled %s: %s\n", qPrintable(error.className()), qPrintable(error.message()));
    std::fflush(stderr);
    if (terminateHook())
        terminateHook()(1);
    else
        std::exit(1);
}

// A drag started by code goes through the interaction service (scripted in
// tests), as a modal loop of its own. The drag's action is the one offered;
// the default offers every action and lets the target choose.
DragItem::Action runDrag(DragItem& drag)
{
    const Qt::DropActions everything = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const Qt::DropAction offered = DragItem::actionToQt(drag.action());
    const Qt::DropActions allowed = offered == Qt::IgnoreAction ? everything : Qt::DropActions(offered);
    const Qt::DropAction preferred = offered == Qt::IgnoreAction ? Qt::CopyAction : offered;
    std::unique_ptr<QMimeData> data = drag.toMimeData();
    Qt::DropAction taken = Qt::IgnoreAction;
    Application::runModal([&] {
        taken = Interaction::current()->startDrag(drag.source(), data.release(), allowed, preferred,
                                                  QPixmap::fromImage(drag.dragPicture()), drag.hotSpot());
    });
    return DragItem::actionFromQt(taken);
}

// Where menu commands go: the focused control and the controls holding it
// when it is in the frontmost window, that window, then the application. The
// window list says which window is frontmost, so a window shown by code takes
// commands before the window system has activated it.
QList<MenuResponder*> menuChain()
{
    Window* front = nullptr;
    for (Window* window : Window::windowsFrontToBack()) {
        if (window->isOpen() && window->visible()) {
            front = window;
            break;
        }
    }
    QWidget* start = QApplication::focusWidget();
    if (!start)
        start = QApplication::activeWindow();
    if (front && (!start || start->window() != front->widget()))
        start = front->widget();
    QList<MenuResponder*> chain = MenuResponderChain::boundTo(start);
    if (MenuResponder* application = MenuResponderChain::applicationResponder(); application && !chain.contains(application))
        chain.append(application);
    return chain;
}

// The windows menu's list: the open windows that show, front to back.
QList<WindowListEntry> openWindowEntries()
{
    QList<WindowListEntry> entries;
    for (Window* window : Window::windowsFrontToBack()) {
        if (!window->isOpen() || !window->visible())
            continue;
        const std::weak_ptr<Window> guarded = window->guard();
        entries.append({window->title(), entries.isEmpty(), [guarded] {
                            if (const std::shared_ptr<Window> chosen = guarded.lock())
                                chosen->Show();
                        }});
    }
    return entries;
}

} // namespace

Application::Application()
{
    s_instance = this;
    native::registerClasses();
    if (auto* widgets = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        installLook(*widgets);
        // The last window's close goes through the program's quit, by any
        // road (its title bar, a menu command, code); the toolkit's own quit
        // would end the loop without it.
        widgets->setQuitOnLastWindowClosed(false);
    }
    InputState::install();
    MenuResponderChain::setApplicationResponder(this);
    kx::setEventBoundary([](const std::function<void()>& call) { Application::atBoundary(call); });
    // Menus read Option from the input state, so scripted keys swap alternates
    // as real ones do; their handlers' exceptions meet the same boundary as
    // every other call from the event loop.
    MenuItem::setModifierSource(&InputState::keyboardModifiers);
    MenuItem::setExceptionHandler([](std::exception_ptr error) {
        atBoundary([&] { std::rethrow_exception(error); });
    });
    MenuBar::setWindowListProvider(&openWindowEntries);
    MenuResponderChain::setProvider(&menuChain);
    DragItem::setRunner(&runDrag);
    m_themeConnection = QObject::connect(&Theme::instance(), &Theme::appearanceChanged, &Theme::instance(),
                                         [this] { atBoundary([this] { appearanceChanged(); }); });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_active = gui->applicationState() == Qt::ApplicationActive;
        m_stateConnection = QObject::connect(gui, &QGuiApplication::applicationStateChanged, gui, [this](Qt::ApplicationState state) {
            const bool active = state == Qt::ApplicationActive;
            if (active == m_active)
                return;
            m_active = active;
            atBoundary([&] {
                if (active)
                    Event_Activate();
                else
                    Event_Deactivate();
            });
        });
    }
}

Application::~Application()
{
    QObject::disconnect(m_stateConnection);
    QObject::disconnect(m_themeConnection);
    if (s_instance == this) {
        MenuItem::setModifierSource({});
        MenuItem::setExceptionHandler({});
        MenuBar::setWindowListProvider({});
        MenuResponderChain::setProvider({});
        DragItem::setRunner({});
    }
    setMenuBar(nullptr);
    if (MenuResponderChain::applicationResponder() == this)
        MenuResponderChain::setApplicationResponder(nullptr);
    if (s_instance == this) {
        s_instance = nullptr;
        kx::setEventBoundary(nullptr);
    }
}

Application* Application::instance()
{
    return s_instance;
}

void Application::openDocument(const kx::FileItem& file)
{
    Event_OpenDocument(file);
}

void Application::handleArguments(const QStringList& arguments)
{
    bool opened = false;
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        opened = true;
        atBoundary([&] { openDocument(kx::FileItem(argument)); });
    }
    if (!opened)
        atBoundary([&] { Event_NewDocument(); });
}

int Application::run(const QStringList& arguments)
{
    atBoundary([&] { Event_Open(); });
    // A quit that start-up saw through (a signal under one of its alerts)
    // opens nothing more.
    if (!m_quitting)
        handleArguments(arguments);
    if (m_quitting) {
        releaseClosedWindows();
        return 0;
    }
    s_running = true;
    const int code = QApplication::exec();
    s_running = false;
    releaseClosedWindows();
    return code;
}

void Application::releaseClosedWindows()
{
    // The windows the quit closed wait for the loop to let them go, and the
    // loop has ended: they go now, while everything they reach still exists,
    // and so do the widgets they gave up.
    Window::Private::releaseClosedWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool Application::quit()
{
    if (m_quitting)
        return true;
    // Every way out of here leaves the flag as the quit's outcome says: a
    // quit that a window, the application or a failure stopped is over, and
    // the next one starts afresh.
    bool finished = false;
    // Quitting from the first question on: a window the application's
    // CancelClose closes is told so, as the windows closed after it are.
    m_quitting = true;
    try {
        if (Event_CancelClose()) {
            m_quitting = false;
            Event_QuitStopped();
            return false;
        }
        // Front to back; a window that cancels stops the quit there. A
        // window's question runs a loop of its own, in which other windows
        // may close and go (a document closes the windows it owns): each is
        // held by its guard and passed over once it is gone; the one asked
        // is held by its owner's reference while it is asked.
        QList<std::weak_ptr<Window>> windows;
        for (Window* window : Window::windowsFrontToBack())
            windows.append(window->guard());
        for (const std::weak_ptr<Window>& guarded : windows) {
            if (guarded.expired())
                continue;
            Window* window = guarded.lock().get();
            const std::shared_ptr<Window> held = window->weak_from_this().lock();
            if (window->isClosed())
                continue;
            if (window->Event_CancelClose(true)) {
                m_quitting = false;
                Event_QuitStopped();
                return false;
            }
            if (guarded.expired())
                continue;
            Window::Private::of(*window).closeNow();
        }
        Event_QuitFinished();
        finished = true;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        m_quitting = false;
        // The stop is announced even when the failure came from there: the
        // program is told the quit is over, then the failure is reported.
        try {
            Event_QuitStopped();
        } catch (...) {
        }
        handleException(failure);
        return false;
    }
    if (finished && s_running)
        QCoreApplication::exit(0);
    return finished;
}

void Application::windowClosed()
{
    Application* app = s_instance;
    if (!app || !s_running || app->m_quitting || app->m_lastWindowCheck)
        return;
    // Looked at once the close and whatever it set off (a window that gives
    // way to another) are done.
    app->m_lastWindowCheck = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
        Application* current = s_instance;
        if (!current)
            return;
        current->m_lastWindowCheck = false;
        if (!s_running || current->m_quitting)
            return;
        for (Window* window : Window::windowsFrontToBack())
            if (!window->isClosed())
                return;
        atBoundary([current] { current->Event_LastWindowClosed(); });
    }, Qt::QueuedConnection);
}

void Application::setMenuBar(std::shared_ptr<MenuBar> bar)
{
    if (m_menuBar == bar)
        return;
    const std::shared_ptr<MenuBar> previous = std::exchange(m_menuBar, std::move(bar));
    for (Window* window : Window::windowsFrontToBack()) {
        if (window->isOpen())
            Window::Private::of(*window).showMenuBar(previous.get());
    }
}

std::shared_ptr<MenuItem> Application::barItemCopy(const QString& name, const QString& caption)
{
    Application* app = instance();
    if (app && app->menuBar()) {
        if (MenuItem* item = app->menuBar()->findByName(name))
            return item->clone();
    }
    auto item = MenuItem::create(caption);
    item->setName(name);
    return item;
}

void Application::appearanceChanged()
{
    Event_AppearanceChanged();
    for (Window* window : Window::windowsFrontToBack())
        if (window->appearanceName().isEmpty())
            Window::Private::of(*window).appearanceChangedForCanvases();
}

// ---- the event boundary ----

void Application::atBoundary(const std::function<void()>& call)
{
    try {
        call();
    } catch (...) {
        if (s_capture) {
            if (!*s_capture)
                *s_capture = std::current_exception();
            return;
        }
        handleException(std::current_exception());
    }
}

void Application::fromCode(const std::function<void()>& call)
{
    std::exception_ptr captured;
    std::exception_ptr* previous = s_capture;
    s_capture = &captured;
    try {
        call();
    } catch (...) {
        s_capture = previous;
        throw;
    }
    s_capture = previous;
    if (captured)
        std::rethrow_exception(captured);
}

void Application::runModalLoop(QEventLoop& loop)
{
    runModal([&loop] { loop.exec(QEventLoop::DialogExec); });
}

void Application::runModal(const std::function<void()>& run)
{
    std::exception_ptr* outer = s_capture;
    s_capture = nullptr;
    run();
    s_capture = outer;
}

void Application::handleException(std::exception_ptr exception)
{
    if (!exception)
        return;
    try {
        std::rethrow_exception(exception);
    } catch (const kx::RuntimeException& error) {
        report(error);
    } catch (const std::exception& error) {
        report(kx::RuntimeException(QString::fromUtf8(error.what())));
    } catch (...) {
        report(kx::RuntimeException(QStringLiteral("An exception of an unknown kind.")));
    }
}

void Application::setTerminateHook(Terminate hook)
{
    terminateHook() = std::move(hook);
}

} // namespace kx::ui
