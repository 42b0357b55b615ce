#include "platform/ui/Application.h"

#include "platform/core/EventBoundary.h"
#include "platform/ui/NativeClasses.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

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

} // namespace

Application::Application()
{
    s_instance = this;
    native::registerClasses();
    MenuResponderChain::setApplicationResponder(this);
    kx::setEventBoundary([](const std::function<void()>& call) { Application::atBoundary(call); });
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
    handleArguments(arguments);
    if (m_quitting)
        return 0;
    s_running = true;
    const int code = QApplication::exec();
    s_running = false;
    return code;
}

bool Application::quit()
{
    if (m_quitting)
        return true;
    if (Event_CancelClose())
        return false;
    m_quitting = true;
    // Front to back; a window that cancels stops the quit there.
    for (Window* window : Window::windowsFrontToBack()) {
        if (window->isClosed())
            continue;
        if (window->Event_CancelClose(true)) {
            m_quitting = false;
            return false;
        }
        window->closeNow();
    }
    if (s_running)
        QCoreApplication::exit(0);
    return true;
}

void Application::appearanceChanged()
{
    Event_AppearanceChanged();
    for (Window* window : Window::windowsFrontToBack())
        if (window->appearanceName().isEmpty())
            window->appearanceChangedForCanvases();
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
