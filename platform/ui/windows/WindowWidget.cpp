#include "platform/ui/windows/WindowWidget.h"

#include "platform/foundation/NotificationCenter.h"

#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/NativeMessages.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/windows/WindowPrivate.h"

#include "platform/core/RecordLine.h"

#include <QCloseEvent>
#include <QJsonObject>
#include <QMouseEvent>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace kx::ui {

namespace {

// The quiet time that ends a burst of moves or resizes.
constexpr int kBurstQuietMs = 250;

// The platform's occlusion state bit for a visible window.
constexpr int kOcclusionVisible = 1 << 1;

// Windows shown and titles changed on screen, one JSON line each in the file
// KX_WINDOW_RECORD names, so whoever started the program (its tests, with no
// screen to look at) sees which windows it showed.
void record(const char* event, const QWidget& widget, const Window* window)
{
    if (qEnvironmentVariableIsEmpty("KX_WINDOW_RECORD"))
        return;
    QJsonObject object{{QStringLiteral("event"), QString::fromLatin1(event)}};
    if (window) {
        object.insert(QStringLiteral("title"), window->title());
        object.insert(QStringLiteral("subtitle"), window->subtitle());
        if (window->contentsChanged())
            object.insert(QStringLiteral("edited"), true);
    } else {
        object.insert(QStringLiteral("title"), widget.windowTitle());
    }
    appendRecordLine("KX_WINDOW_RECORD", object);
}

} // namespace

// ---- controller ----

WindowController::WindowController(Window* window, QObject* parent) : QObject(parent), m_window(window)
{
    m_moveQuiet.setPeriod(kBurstQuietMs);
    m_moveQuiet.setAction([this] { m_moving = false; });
    m_resizeQuiet.setPeriod(kBurstQuietMs);
    m_resizeQuiet.setAction([this] {
        m_resizing = false;
        // A window that closed meanwhile is not told.
        Window* window = m_window;
        if (Window::fromHandle(kx::ns::Handle(quintptr(this->parent()))) == window)
            Application::atBoundary([window] { Window::Private::of(*window).liveResizeEnded(); });
    });
}

QVariant WindowController::send(const char* selector, const QVariantList& arguments)
{
    return sendNative(handle(), selector, arguments);
}

QVariantMap WindowController::notification(const QString& name) const
{
    return QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("object"), QVariant::fromValue(m_window->handle())}};
}

void WindowController::occlusionChanged()
{
    const bool visible = m_window->widget() && m_window->widget()->isVisible() && !m_window->isMinimized();
    const int state = visible ? kOcclusionVisible : 0;
    if (state == m_lastOcclusion)
        return;
    m_lastOcclusion = state;
    QVariantMap note = notification(QStringLiteral("NSWindowDidChangeOcclusionStateNotification"));
    note.insert(QStringLiteral("occlusionState"), state);
    send("windowDidChangeOcclusionState:", {note});
}

void WindowController::screenChanged()
{
    send("windowDidChangeScreen:", {notification(QStringLiteral("NSWindowDidChangeScreenNotification"))});
}

void WindowController::willEnterFullScreen()
{
    send("windowWillEnterFullScreen:", {notification(QStringLiteral("NSWindowWillEnterFullScreenNotification"))});
    // The answer is kept for whoever reads it; Qt applies no presentation options.
    Window::Private::of(*m_window).m_fullScreenOptions = send("window:willUseFullScreenPresentationOptions:", {QVariant::fromValue(m_window->handle()), 0});
}

void WindowController::willExitFullScreen()
{
    send("windowWillExitFullScreen:", {notification(QStringLiteral("NSWindowWillExitFullScreenNotification"))});
}

void WindowController::moved()
{
    if (!m_moving) {
        m_moving = true;
        send("windowWillMove:", {notification(QStringLiteral("NSWindowWillMoveNotification"))});
    }
    m_moveQuiet.setMode(kx::Timer::Mode::Single);
}

void WindowController::resized()
{
    if (!m_resizing) {
        m_resizing = true;
        send("windowWillStartLiveResize:", {notification(QStringLiteral("NSWindowWillStartLiveResizeNotification"))});
    }
    m_resizeQuiet.setMode(kx::Timer::Mode::Single);
}

// ---- content ----

WindowContent::WindowContent(Window* window, QWidget* parent) : QWidget(parent), m_window(window)
{
    setObjectName(QStringLiteral("windowContent"));
    setAutoFillBackground(false);
}

void WindowContent::paintEvent(QPaintEvent* event)
{
    auto* top = dynamic_cast<WindowWidget*>(window()); // none while the content is shown elsewhere (a popover)
    Window* owner = top ? top->window() : nullptr;
    QPainter painter(this);
    const std::optional<kx::Color> color = owner ? owner->backgroundColor() : std::nullopt;
    if (color)
        painter.fillRect(event->rect(), toQColor(*color));
    else
        painter.fillRect(event->rect(), palette().window());
    if (!owner)
        return;
    Application::atBoundary([&] {
        Graphics g(this, event->rect(), &painter);
        owner->Event_Paint(g, {event->rect()});
        g.end();
    });
}

void WindowContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    auto* top = dynamic_cast<WindowWidget*>(window()); // none while the content is shown elsewhere (a popover)
    Window* owner = top ? top->window() : nullptr;
    if (!owner || Window::Private::of(*owner).m_barsChanging)
        return;
    // A resize the user (or the system) made: the stored size follows and
    // the locks keep their distances.
    Window::Private& state = Window::Private::of(*owner);
    const int dw = width() - state.m_width, dh = height() - state.m_height;
    if (!dw && !dh)
        return;
    // The frame kept its size: a bar above the content grew or shrank (the
    // toolbar band laid out anew once its items have their views). As with
    // the menu bar, the content keeps its size and the frame follows, so
    // what is laid out to the content's bottom edge stays in the window.
    // The frame grows where it stands: where it is placed is not this one's to say.
    if (!dw && top->size() == state.m_frameSize) {
        const QSize frame(top->width(), top->height() - dh);
        state.m_barsChanging = true;
        top->resize(frame);
        state.m_frameSize = frame;
        state.m_barsChanging = false;
        return;
    }
    state.m_frameSize = top->size();
    state.m_width = width();
    state.m_height = height();
    Application::atBoundary([&] {
        if (state.m_controller)
            state.m_controller->resized();
        state.contentResized(dw, dh);
        owner->Event_Resizing();
    });
}

void WindowContent::mousePressEvent(QMouseEvent* event)
{
    // A press on the bare background of a window movable by its background
    // drags the window (one the window's MouseDown claimed never gets here).
    auto* top = dynamic_cast<WindowWidget*>(window()); // none while the content is shown elsewhere (a popover)
    Window* owner = top ? top->window() : nullptr;
    if (owner && owner->movableByBackground() && event->button() == Qt::LeftButton) {
        Application::atBoundary([owner] { owner->performWindowDrag(); });
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// ---- top-level widget ----

WindowWidget::WindowWidget(Window* window) : m_window(window)
{
    m_content = new WindowContent(window, this);
    setCentralWidget(m_content);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void WindowWidget::closeEvent(QCloseEvent* event)
{
    if (!m_window) {
        event->accept();
        return;
    }
    bool closed = true;
    Window* owner = m_window;
    Application::atBoundary([&] { closed = owner->Close(); });
    if (closed)
        event->accept();
    else
        event->ignore();
}

void WindowWidget::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange && isVisible())
        record("title", *this, m_window);
    if (!m_window)
        return;
    Window* owner = m_window;
    if (event->type() == QEvent::ActivationChange) {
        Application::atBoundary([&] {
            // The active window is both the main and the key window.
            auto* center = kx::ns::NotificationCenter::defaultCenter();
            const kx::ns::Handle window = owner->handle();
            if (isActiveWindow()) {
                Window::Private::of(*owner).framed();
                center->post(QStringLiteral("NSWindowDidBecomeMainNotification"), window);
                center->post(QStringLiteral("NSWindowDidBecomeKeyNotification"), window);
                Window::Private::of(*owner).bringToFront();
                Window::Private::of(*owner).activationChanged(true);
            } else {
                center->post(QStringLiteral("NSWindowDidResignKeyNotification"), window);
                center->post(QStringLiteral("NSWindowDidResignMainNotification"), window);
                Window::Private::of(*owner).activationChanged(false);
            }
        });
    } else if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool wasFull = change->oldState() & Qt::WindowFullScreen;
        const bool isFull = windowState() & Qt::WindowFullScreen;
        Application::atBoundary([&] {
            const Window::Private& state = Window::Private::of(*owner);
            if (state.m_controller) {
                state.m_controller->occlusionChanged();
                if (wasFull != isFull && !state.m_fullScreenToggling) {
                    if (isFull)
                        state.m_controller->willEnterFullScreen();
                    else
                        state.m_controller->willExitFullScreen();
                }
            }
        });
    }
}

void WindowWidget::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    shownOnce = true;
    record("shown", *this, m_window);
    if (!m_window)
        return;
    Window* owner = m_window;
    if (!m_screenConnected && windowHandle()) {
        m_screenConnected = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] {
            if (Window* w = m_window)
                Application::atBoundary([w] { Window::Private::of(*w).screenChanged(); });
        });
    }
    Application::atBoundary([&] {
        if (WindowController* controller = Window::Private::of(*owner).m_controller)
            controller->occlusionChanged();
    });
    // A window system that frames at once has framed it now.
    if (m_window == owner)
        Application::atBoundary([&] { Window::Private::of(*owner).framed(); });
}

void WindowWidget::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (Window* owner = m_window)
        Application::atBoundary([&] {
            if (WindowController* controller = Window::Private::of(*owner).m_controller)
                controller->occlusionChanged();
        });
}

void WindowWidget::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (!m_window || !shownOnce)
        return;
    Window* owner = m_window;
    const QPoint content = m_content->mapTo(this, QPoint(0, 0)) + geometry().topLeft();
    Window::Private& state = Window::Private::of(*owner);
    if (content.x() != state.m_left || content.y() != state.m_top) {
        state.m_left = content.x();
        state.m_top = content.y();
        Application::atBoundary([&] {
            if (state.m_controller)
                state.m_controller->moved();
            owner->Event_Moved();
        });
    }
    // After the stored place follows this move: fitting moves the widget again.
    if (m_window == owner)
        Application::atBoundary([&] { state.framed(); });
}

} // namespace kx::ui
