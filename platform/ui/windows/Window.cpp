#include "platform/ui/windows/Window.h"
#include "platform/ui/windows/WindowPrivate.h"

#include "platform/core/Clock.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/CanvasView.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/kernel/InputDispatch.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuHost.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/kernel/NativeMessages.h"
#include "platform/ui/kernel/Points.h"
#include "platform/ui/windows/Screens.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/WindowWidget.h"

#include <QApplication>

#include <exception>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHash>
#include <QLayout>
#include <QMenuBar>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace kx::ui {

namespace {

// Open windows, front to back.
QList<Window*>& windowList()
{
    static QList<Window*> windows;
    return windows;
}

// Windows by handle, from construction until they close.
QHash<kx::ns::Handle, Window*>& windowsByHandle()
{
    static QHash<kx::ns::Handle, Window*> windows;
    return windows;
}

std::map<std::type_index, std::shared_ptr<Window>>& implicitInstances()
{
    static std::map<std::type_index, std::shared_ptr<Window>> instances;
    return instances;
}

// Closed windows whose last reference waits for the loop, by ticket. The
// queued call that lets one go holds only its ticket: a call still queued
// when the application object goes is destroyed inside Qt's teardown, with
// the lock of the posted events held, where destroying a window (its widgets
// take their own posted events away) would wait on that lock for good.
std::map<quint64, std::shared_ptr<Window>>& closedWindows()
{
    static std::map<quint64, std::shared_ptr<Window>> windows;
    return windows;
}

void releaseClosed(quint64 ticket)
{
    const auto it = closedWindows().find(ticket);
    if (it == closedWindows().end())
        return;
    // Out of the map first: the window's destruction may close others.
    const std::shared_ptr<Window> last = std::move(it->second);
    closedWindows().erase(it);
}

bool hasTitleBar(Window::Type type)
{
    switch (type) {
    case Window::Type::Document:
    case Window::Type::MovableModal:
    case Window::Type::Floating:
    case Window::Type::GlobalFloating:
    case Window::Type::ModelessDialog:
        return true;
    default:
        return false;
    }
}

// The title bar of a titled window, in points.
constexpr double kTitleBarHeight = 28;

} // namespace

Window::Window(Type type) : d(std::make_unique<Private>(*this, type))
{
    native::registerClasses();
    auto* widget = new WindowWidget(this);
    d->m_widget = widget;
    d->m_handle = kx::ns::Handle(quintptr(widget));
    kx::ns::NativeHandles::add(d->m_handle, native::windowClass());
    windowsByHandle().insert(d->m_handle, this);
    d->m_controller = new WindowController(this, widget);
    d->m_controllerHandle = d->m_controller->handle();
    kx::ns::NativeHandles::add(d->m_controllerHandle, native::windowControllerClass());
    d->m_input = new InputDispatch<Window>(this, widget->content());
    MenuResponderChain::bind(widget, this);
    d->m_left = 100;
    d->m_top = 100;
    d->applyFlags();
    d->applyGeometry();
}

Window::~Window()
{
    d->removeFromList();
    windowsByHandle().remove(d->m_handle);
    for (Window* child : d->m_childWindows)
        child->d->m_parentWindow = nullptr;
    if (d->m_parentWindow)
        d->m_parentWindow->d->m_childWindows.removeAll(this);
    d->m_controlOrder.clear();
    d->m_controls.clear();
    kx::ns::NativeHandles::remove(d->m_handle);
    kx::ns::NativeHandles::remove(d->m_controllerHandle);
    if (d->m_widget) {
        delete d->m_input;
        MenuResponderChain::bind(d->m_widget, nullptr);
        d->m_widget->detachWindow();
        d->m_widget->hide();
        d->m_widget->deleteLater();
    }
    d->m_lifetime.reset();
}

QWidget* Window::widget() const
{
    return d->m_widget;
}

QWidget* Window::contentWidget() const
{
    return d->m_widget ? d->m_widget->content() : nullptr;
}

kx::ns::Handle Window::handle() const
{
    return d->m_widget ? d->m_handle : 0;
}

kx::ns::Handle Window::controllerHandle() const
{
    return d->m_widget ? d->m_controllerHandle : 0;
}

// ---- controls ----

void Window::adopt(std::unique_ptr<Control> control)
{
    Control* raw = control.get();
    raw->setOwner(nullptr, this);
    d->m_controls.push_back(std::move(control));
    d->m_controlOrder.push_back(raw);
    if (contentWidget())
        raw->place(contentWidget());
    if (isOpen())
        raw->openTree();
}

std::unique_ptr<Control> Window::Private::release(Control* control)
{
    return Control::takeChild(m_controls, m_controlOrder, control);
}

const std::vector<Control*>& Window::controls() const
{
    return d->m_controlOrder;
}

Control* Window::findControl(const QString& name, int index) const
{
    for (Control* control : d->m_controlOrder) {
        if (control->name().compare(name, Qt::CaseInsensitive) == 0 && (index < 0 || control->index() == index))
            return control;
        if (Control* deep = control->findControl(name, index))
            return deep;
    }
    return nullptr;
}

std::vector<Control*> Window::allControls() const
{
    std::vector<Control*> all;
    std::function<void(const std::vector<Control*>&)> walk = [&](const std::vector<Control*>& level) {
        for (Control* control : level) {
            all.push_back(control);
            walk(control->controls());
        }
    };
    walk(d->m_controlOrder);
    return all;
}

Control* Window::focusedControl() const
{
    QWidget* focus = d->m_widget ? d->m_widget->focusWidget() : nullptr;
    Control* best = nullptr;
    for (Control* control : allControls())
        if (control->widget() && focus && (control->widget() == focus || control->widget()->isAncestorOf(focus)))
            best = control; // the deepest one holding the focus comes last
    return best;
}

// ---- design ----

Window::Type Window::type() const { return d->m_type; }
QString Window::title() const { return d->m_title; }
int Window::left() const { return d->m_left; }
int Window::top() const { return d->m_top; }
int Window::width() const { return d->m_width; }
int Window::height() const { return d->m_height; }
int Window::minimumWidth() const { return d->m_minWidth; }
int Window::minimumHeight() const { return d->m_minHeight; }
int Window::maximumWidth() const { return d->m_maxWidth; }
int Window::maximumHeight() const { return d->m_maxHeight; }
bool Window::resizeable() const { return d->m_resizeable; }
bool Window::closeButton() const { return d->m_closeButton; }
bool Window::minimizeButton() const { return d->m_minimizeButton; }
bool Window::fullScreenButton() const { return d->m_fullScreenButton; }
bool Window::maximizeButton() const { return d->m_maximizeButton; }
bool Window::composite() const { return d->m_composite; }
void Window::setComposite(bool composite) { d->m_composite = composite; }
int Window::macProcID() const { return d->m_macProcID; }
void Window::setMacProcID(int id) { d->m_macProcID = id; }
bool Window::menuBarVisible() const { return d->m_menuBarVisible; }
int Window::placement() const { return d->m_placement; }
void Window::setPlacement(int placement) { d->m_placement = placement; }
bool Window::contentsChanged() const { return d->m_contentsChanged; }
bool Window::isOpen() const { return d->m_opened && !d->m_closed; }
bool Window::isClosed() const { return d->m_closed; }

void Window::setType(Type type)
{
    d->m_type = type;
    d->applyFlags();
}

void Window::setTitle(const QString& title)
{
    d->m_title = title;
    d->applyTitleBarText();
}

void Window::Private::applyTitleBarText()
{
    // A subtitle shows beside the title in the title bar; Title stays the
    // title. Changed contents show there too, as the edited mark: the window
    // system here has no dot in the close button to show it with.
    if (!m_widget)
        return;
    QString text = m_subtitle.isEmpty() ? m_title : m_title + QStringLiteral(" \u2014 ") + m_subtitle;
    if (m_contentsChanged)
        text += QString::fromUtf8(kEditedMark);
    // Qt's own modified flag is left alone: it wants a "[*]" in the title and
    // warns on standard error without one, and our mark is already there.
    m_widget->setWindowTitle(text);
}

void Window::setLeft(double left) { setBounds(left, d->m_top, d->m_width, d->m_height); }
void Window::setTop(double top) { setBounds(d->m_left, top, d->m_width, d->m_height); }
void Window::setWidth(double width) { setBounds(d->m_left, d->m_top, width, d->m_height); }
void Window::setHeight(double height) { setBounds(d->m_left, d->m_top, d->m_width, height); }

void Window::setBounds(double left, double top, double width, double height)
{
    const int w = std::clamp(wholePoints(width), d->m_minWidth, std::max(d->m_minWidth, d->m_maxWidth));
    const int h = std::clamp(wholePoints(height), d->m_minHeight, std::max(d->m_minHeight, d->m_maxHeight));
    const int dw = w - d->m_width, dh = h - d->m_height;
    d->m_left = wholePoints(left);
    d->m_top = wholePoints(top);
    d->m_width = w;
    d->m_height = h;
    if (dw || dh)
        d->contentResized(dw, dh);
    d->applyGeometry();
    // A resize by code is done at once: one Resized.
    if ((dw || dh) && isOpen())
        Event_Resized();
}

void Window::setMinimumSize(int width, int height)
{
    d->m_minWidth = std::max(0, width);
    d->m_minHeight = std::max(0, height);
    if (d->m_widget)
        d->m_widget->content()->setMinimumSize(d->m_minWidth, d->m_minHeight);
    if (d->m_width < d->m_minWidth || d->m_height < d->m_minHeight)
        setBounds(d->m_left, d->m_top, std::max(d->m_width, d->m_minWidth), std::max(d->m_height, d->m_minHeight));
}

void Window::setMaximumSize(int width, int height)
{
    d->m_maxWidth = std::max(d->m_minWidth, width);
    d->m_maxHeight = std::max(d->m_minHeight, height);
    if (d->m_widget)
        d->m_widget->content()->setMaximumSize(d->m_maxWidth, d->m_maxHeight);
    if (d->m_width > d->m_maxWidth || d->m_height > d->m_maxHeight)
        setBounds(d->m_left, d->m_top, std::min(d->m_width, d->m_maxWidth), std::min(d->m_height, d->m_maxHeight));
}

void Window::setResizeable(bool resizeable)
{
    d->m_resizeable = resizeable;
    d->applyFlags();
}

void Window::setCloseButton(bool shown)
{
    d->m_closeButton = shown;
    d->applyFlags();
}

void Window::setMinimizeButton(bool shown)
{
    d->m_minimizeButton = shown;
    d->applyFlags();
}

void Window::setFullScreenButton(bool shown)
{
    d->m_fullScreenButton = shown;
    d->applyFlags();
}

void Window::setMaximizeButton(bool shown)
{
    d->m_maximizeButton = shown;
    d->applyFlags();
}

void Window::setMenuBarVisible(bool visible)
{
    d->m_menuBarVisible = visible;
    if (QMenuBar* bar = d->m_widget ? d->m_widget->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr) {
        // The content keeps its size; the widget follows the bar.
        d->m_barsChanging = true;
        bar->setVisible(visible);
        d->applyGeometry();
        d->m_barsChanging = false;
    }
}

void Window::Private::applyFlags()
{
    if (!m_widget)
        return;
    Qt::WindowFlags flags = Qt::Window;
    switch (m_type) {
    case Type::Floating:
    case Type::GlobalFloating:
        flags = Qt::Tool | Qt::WindowStaysOnTopHint;
        break;
    case Type::PlainBox:
    case Type::ShadowedBox:
    case Type::Rounded:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
    case Type::ModalDialog:
    case Type::Sheet:
        flags = Qt::Dialog | Qt::FramelessWindowHint;
        break;
    case Type::MovableModal:
    case Type::ModelessDialog:
        flags = Qt::Dialog;
        break;
    case Type::Document:
        break;
    }
    if (!(flags & Qt::FramelessWindowHint)) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (m_closeButton)
            flags |= Qt::WindowCloseButtonHint;
        if (m_minimizeButton && m_type == Type::Document)
            flags |= Qt::WindowMinimizeButtonHint;
        if (m_maximizeButton && m_resizeable && (m_type == Type::Document || m_fullScreenButton))
            flags |= Qt::WindowMaximizeButtonHint;
    }
    const bool wasVisible = m_widget->isVisible();
    QWidget* parent = m_sheetParent && m_sheetParent->widget() ? m_sheetParent->widget() : m_widget->parentWidget();
    m_widget->setParent(parent, flags);
    if (wasVisible)
        m_widget->show();
}

void Window::Private::applyGeometry()
{
    if (!m_widget)
        return;
    // The bars (menu, toolbar) sit above the content: the widget is that much taller.
    // Qt lays out a hidden widget again only when it shows, so the content's
    // geometry may still be that of an earlier size: lay the bars and the
    // content out at the widget's present size before measuring them.
    if (QLayout* layout = m_widget->layout()) {
        layout->invalidate();
        layout->activate();
    }
    const int extraTop = m_widget->content()->geometry().top();
    const int extraHeight = std::max(0, m_widget->height() - m_widget->content()->height());
    m_widget->setGeometry(m_left, m_top - extraTop, std::max(1, m_width), std::max(1, m_height + extraHeight));
    // As asked: a shown window on a display server learns its size later.
    m_frameSize = QSize(std::max(1, m_width), std::max(1, m_height + extraHeight));
}

void Window::Private::contentResized(int dx, int dy)
{
    // One repaint for the whole move of every locked control, not one each.
    QWidget* content = q.contentWidget();
    const bool repaint = content && content->updatesEnabled();
    if (repaint)
        content->setUpdatesEnabled(false);
    for (Control* control : std::vector<Control*>(m_controlOrder))
        control->parentResized(dx, dy);
    if (repaint)
        content->setUpdatesEnabled(true);
}

void Window::setContentsChanged(bool changed)
{
    if (d->m_contentsChanged == changed)
        return;
    d->m_contentsChanged = changed;
    d->applyTitleBarText();
    Event_ContentsChanged();
}

bool Window::visible() const
{
    return d->m_widget && d->m_widget->isVisible();
}

// ---- showing and closing ----

bool Window::isZoomed() const { return d->m_zoomed; }
int Window::windowDragCount() const { return d->m_windowDrags; }
Window* Window::sheetParent() const { return d->m_sheetParent; }
bool Window::isModal() const { return d->m_modalDepth > 0; }

void Window::Private::openTree()
{
    if (m_opened)
        return;
    m_opened = true;
    // A hidden widget's content keeps the geometry of an earlier size until
    // it shows: the Open handlers measure native frames, so lay it out now.
    if (QLayout* layout = m_widget ? m_widget->layout() : nullptr) {
        layout->invalidate();
        layout->activate();
    }
    // Controls first, in creation order, each after what it holds; then the window.
    for (Control* control : std::vector<Control*>(m_controlOrder))
        control->openTree();
    q.Event_Open();
    // A frame given before the window opened (a stored one coming back) is
    // the frame it opens with, whatever its Open handlers did to the chrome
    // (a content view that now runs under the title bar); when they moved or
    // sized the window themselves, theirs stands.
    if (const std::optional<QRectF> frame = std::exchange(m_frameBeforeOpen, std::nullopt)) {
        m_framedByCode = true;
        if (!m_closed && m_widget && q.contentRect() == m_contentOfFrameBeforeOpen && q.frameRect() != *frame)
            q.setFrameRect(*frame);
    }
}

void Window::Show()
{
    if (d->m_closed || !d->m_widget)
        return;
    if (!d->m_keepAlive)
        d->m_keepAlive = weak_from_this().lock();
    // The first showing places the window and gives it its menu bar, also
    // for a window that opened earlier without showing (a log viewer made
    // for its opener).
    const bool first = !d->m_shown;
    d->m_shown = true;
    d->openTree();
    if (d->m_closed || !d->m_widget)
        return; // the Open handler closed it
    // A window whose frame code gave before it opened is where that frame puts it.
    if (first && !d->m_framedByCode) {
        switch (d->m_placement) {
        case 1:
            if (Window* parent = frontmost(); parent && parent != this) {
                const QRectF over = parent->frameRect();
                setBounds(over.x() + (over.width() - d->m_width) / 2, over.y() + (over.height() - d->m_height) / 3, d->m_width, d->m_height);
            } else {
                // No window to stand over: centred on its screen, not left in
                // the corner its design frame names.
                d->centerOn(Screens::at(Screens::indexFor(frameRect().toRect())).availableFrame);
            }
            break;
        case 2:
            Center();
            if (d->m_type == Type::Document)
                d->cascadeFromOthers();
            break;
        case 3: {
            // The screen of the parent (frontmost) window, else this one's.
            Window* parent = frontmost();
            const QRectF over = parent && parent != this ? parent->frameRect() : frameRect();
            d->centerOn(Screens::at(Screens::indexFor(over.toRect())).availableFrame);
            // A second window of a tool centred there would hide the first.
            if (d->m_type == Type::Document)
                d->cascadeFromOthers();
            break;
        }
        default:
            break;
        }
    }
    if (first)
        d->showMenuBar(nullptr);
    if (!d->m_widget->isVisible() && !d->m_wantsFullScreen && !isFullScreen())
        d->fitOnScreen();
    d->m_widget->show();
    // An application-modal alert (an offer at start-up) keeps the keyboard and
    // its place in front: a window shown while it is up comes up behind it.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->windowModality() == Qt::ApplicationModal && modal->window() != static_cast<QWidget*>(d->m_widget.data())) {
        d->bringToFront();
        modal->raise();
        modal->activateWindow();
    } else {
        d->m_widget->raise();
        d->m_widget->activateWindow();
        d->bringToFront();
    }
    if (first && d->m_wantsFullScreen && !isFullScreen())
        toggleFullScreen();
}

void Window::openWithoutShowing()
{
    if (d->m_closed)
        return;
    // Called again once the window is owned by a shared pointer, it keeps itself alive.
    if (!d->m_keepAlive)
        d->m_keepAlive = weak_from_this().lock();
    if (!windowList().contains(this))
        windowList().append(this);
    d->openTree();
}

void Window::ShowModal()
{
    if (d->m_closed || !d->m_widget)
        return;
    d->m_widget->setWindowModality(Qt::ApplicationModal);
    d->showAndRunModal();
}

void Window::ShowModalWithin(Window& parent)
{
    if (d->m_closed || !d->m_widget || &parent == this)
        return;
    d->m_sheetParent = &parent;
    d->applyFlags();
    d->m_widget->setWindowModality(Qt::WindowModal);
    d->openTree();
    if (d->m_closed || !d->m_widget)
        return;
    d->sheetPlacement();
    d->showAndRunModal();
}

void Window::ShowWithin(Window& parent)
{
    if (d->m_closed || !d->m_widget || &parent == this)
        return;
    d->m_sheetParent = &parent;
    d->applyFlags();
    d->m_widget->setWindowModality(Qt::WindowModal);
    d->openTree();
    if (d->m_closed || !d->m_widget)
        return;
    d->sheetPlacement();
    Show();
}

void Window::Private::showAndRunModal()
{
    q.Show();
    if (m_closed || !m_widget)
        return;
    // The interaction service runs the loop, so tests script it instead of waiting.
    ++m_modalDepth;
    Application::runModal([this] { Interaction::current()->runModal(m_widget); });
    --m_modalDepth;
}

void Window::Private::sheetPlacement()
{
    Window& parent = *m_sheetParent;
    // The sheet hangs from the top edge of the parent's content, centred;
    // the controller may give another rectangle (content coordinates, top
    // left origin), and the sheet then hangs from that one's bottom edge.
    const QRectF proposed(0, 0, parent.width(), 0);
    const QVariant answer = parent.d->m_controller->send("window:willPositionSheet:usingRect:",
        {QVariant::fromValue(parent.handle()), QVariant::fromValue(q.handle()), proposed});
    QRectF rect = proposed;
    if (answer.isValid() && answer.canConvert<QRectF>())
        rect = answer.toRectF();
    q.setBounds(parent.left() + rect.x() + (rect.width() - m_width) / 2, parent.top() + rect.y() + rect.height(), m_width, m_height);
}

bool Window::Close()
{
    if (d->m_closed || d->m_closing)
        return true;
    // A window that never opened has nothing to keep: it is not asked.
    // While the application quits, a window closed by code is told so too
    // (no fade, no question that only a single close asks).
    const Application* application = Application::instance();
    if (d->m_opened && Event_CancelClose(application && application->isQuitting()))
        return false;
    d->closeNow();
    return true;
}

void Window::Private::closeNow()
{
    if (m_closed || m_closing)
        return;
    m_closing = true;
    // The window's Close first, then its controls'; nothing goes before the
    // last one. A handler's exception does not leave the window half closed:
    // the close goes on and the first exception reaches the caller at the end.
    const std::exception_ptr failure = Control::closeInOrder([this] { if (m_opened) q.Event_Close(); }, m_controlOrder);
    m_closed = true;
    for (Control* control : m_controlOrder)
        control->destroyWidget();
    for (Window* child : QList<Window*>(m_childWindows))
        q.removeChildWindow(child);
    if (m_parentWindow)
        m_parentWindow->removeChildWindow(&q);
    removeFromList();
    windowsByHandle().remove(m_handle);
    // The next use of an implicit instance makes a new window; this one goes
    // from the loop like any closed window.
    for (auto it = implicitInstances().begin(); it != implicitInstances().end(); ++it)
        if (it->second.get() == &q) {
            if (!m_keepAlive)
                m_keepAlive = std::move(it->second);
            implicitInstances().erase(it);
            break;
        }
    kx::ns::NativeHandles::remove(m_handle);
    kx::ns::NativeHandles::remove(m_controllerHandle);
    if (m_widget) {
        WindowWidget* widget = m_widget;
        m_widget.clear();
        if (widget->modalLoop)
            widget->modalLoop->quit();
        delete m_input;
        m_input = nullptr;
        MenuResponderChain::bind(widget, nullptr);
        widget->detachWindow();
        widget->hide();
        widget->deleteLater();
    }
    m_controller = nullptr;
    m_sheetParent = nullptr;
    // Let go from the loop: the closing code may be running inside this window.
    if (m_keepAlive) {
        static quint64 lastTicket = 0;
        const quint64 ticket = ++lastTicket;
        closedWindows().emplace(ticket, std::move(m_keepAlive));
        QMetaObject::invokeMethod(QCoreApplication::instance(), [ticket] { releaseClosed(ticket); }, Qt::QueuedConnection);
    }
    Application::windowClosed();
    if (failure)
        std::rethrow_exception(failure);
}

void Window::Hide()
{
    if (d->m_widget)
        d->m_widget->hide();
}

void Window::Minimize()
{
    if (d->m_widget)
        d->m_widget->setWindowState(d->m_widget->windowState() | Qt::WindowMinimized);
}

void Window::Restore()
{
    if (!d->m_widget)
        return;
    d->m_widget->setWindowState(d->m_widget->windowState() & ~Qt::WindowMinimized);
    if (d->m_zoomed)
        Maximize();
}

bool Window::isMinimized() const
{
    return d->m_widget && (d->m_widget->windowState() & Qt::WindowMinimized);
}

void Window::Maximize()
{
    if (!d->m_widget)
        return;
    if (d->m_zoomed) {
        d->m_zoomed = false;
        setBounds(d->m_unzoomedGeometry.x(), d->m_unzoomedGeometry.y(), d->m_unzoomedGeometry.width(), d->m_unzoomedGeometry.height());
        return;
    }
    d->m_unzoomedGeometry = QRect(d->m_left, d->m_top, d->m_width, d->m_height);
    d->m_zoomed = true;
    const QRect area = Screens::at(Screens::indexFor(frameRect().toRect())).availableFrame;
    const double bar = fullSizeContent() || !hasTitleBar(d->m_type) ? 0 : kTitleBarHeight;
    setBounds(area.x(), area.y() + bar, area.width(), area.height() - bar);
}

void Window::Center()
{
    // The screen the window is on (most of it), else the main one.
    d->centerOn(Screens::at(Screens::indexFor(frameRect().toRect())).availableFrame);
}

void Window::Private::centerOn(const QRect& area)
{
    const QRectF frame = q.frameRect();
    const double frameLeft = area.x() + (area.width() - frame.width()) / 2;
    const double frameTop = area.y() + (area.height() - frame.height()) / 3;
    q.setBounds(frameLeft, frameTop + (q.contentRect().top() - frame.top()), m_width, m_height);
}

void Window::Private::cascadeFromOthers()
{
    // A document window centred where another open document window stands
    // would hide it exactly: it steps down and right until its corner is
    // free. A step that would leave the available area starts again at the
    // area's top-left corner, as the platform's cascade does (once: a window
    // that cannot step from there either stays where it got to).
    constexpr double kStep = 20;
    const QRect area = Screens::at(Screens::indexFor(q.frameRect().toRect())).availableFrame;
    const auto taken = [this](const QPointF& corner) {
        for (Window* other : windowList()) {
            if (other == &q || other->d->m_type != Type::Document || !other->isOpen() || !other->visible())
                continue;
            const QPointF theirs = other->frameRect().topLeft();
            if (std::abs(theirs.x() - corner.x()) < 1 && std::abs(theirs.y() - corner.y()) < 1)
                return true;
        }
        return false;
    };
    const auto fits = [&area](const QRectF& frame) {
        return frame.right() <= area.x() + area.width() && frame.bottom() <= area.y() + area.height();
    };
    QRectF frame = q.frameRect();
    bool wrapped = false;
    while (taken(frame.topLeft())) {
        QRectF next = frame.translated(kStep, kStep);
        if (!fits(next)) {
            if (wrapped)
                return;
            wrapped = true;
            next.moveTopLeft(QPointF(area.x(), area.y()));
        }
        // Where it will stand: fitted inside the area with its real frame,
        // as it is when it shows, so that the next window sees its corner.
        q.setFrameRect(next);
        fitOnScreen();
        frame = q.frameRect();
    }
}

QMargins Window::Private::frameMargins(bool* guessed) const
{
    // Learned from the first window the window system framed: the others of
    // the run get the same frame before they have their own.
    static QMargins learned;
    if (guessed)
        *guessed = false;
    if (!m_widget || (m_widget->windowFlags() & Qt::FramelessWindowHint))
        return {};
    if (QWindow* handle = m_widget->windowHandle(); handle && m_widget->isVisible()) {
        const QMargins own = handle->frameMargins();
        if (!own.isNull()) {
            learned = own;
            return own;
        }
    }
    if (guessed)
        *guessed = true;
    if (learned.isNull()) {
        for (Window* other : windowList()) {
            QWidget* widget = other->widget();
            QWindow* handle = widget && widget->isVisible() ? widget->windowHandle() : nullptr;
            if (handle && !(widget->windowFlags() & Qt::FramelessWindowHint) && !handle->frameMargins().isNull()) {
                learned = handle->frameMargins();
                break;
            }
        }
    }
    if (!learned.isNull())
        return learned;
    // Nothing framed yet: a platform that draws windows itself frames none.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return {};
    return QMargins(0, int(kTitleBarHeight), 0, 0);
}

void Window::Private::fitOnScreen()
{
    if (!m_widget)
        return;
    // The bars take their shown heights once polished: measured with them.
    m_widget->ensurePolished();
    applyGeometry();
    bool guessed = false;
    const QMargins margins = frameMargins(&guessed);
    // A guess of no frame at all too: a platform said to frame none may
    // still frame the window once it shows (the offscreen one does).
    m_fitWhenFramed = guessed;
    const QRect outer = m_widget->geometry().marginsAdded(margins);
    const QRect area = Screens::at(Screens::indexFor(outer)).availableFrame;
    if (area.isEmpty())
        return;
    // Right and bottom edges in first, then the left and top ones, which win.
    int dx = 0, dy = 0;
    if (outer.x() + outer.width() > area.x() + area.width())
        dx = area.x() + area.width() - (outer.x() + outer.width());
    if (outer.x() + dx < area.x())
        dx = area.x() - outer.x();
    if (outer.y() + outer.height() > area.y() + area.height())
        dy = area.y() + area.height() - (outer.y() + outer.height());
    if (outer.y() + dy < area.y())
        dy = area.y() - outer.y();
    if (dx || dy)
        q.setBounds(m_left + dx, m_top + dy, m_width, m_height);
}

void Window::Private::framed()
{
    // The window system framed a window shown with a guessed frame: fitted
    // again with the real one, once.
    if (!m_fitWhenFramed || !m_widget || !m_widget->isVisible())
        return;
    bool guessed = false;
    if (frameMargins(&guessed).isNull() || guessed)
        return;
    m_fitWhenFramed = false;
    fitOnScreen();
}

void Window::performWindowDrag()
{
    ++d->m_windowDrags;
    if (d->m_widget && d->m_movable && d->m_widget->windowHandle())
        d->m_widget->windowHandle()->startSystemMove();
}

void Window::Refresh()
{
    if (d->m_widget)
        d->m_widget->content()->update();
}

// ---- the window list ----

void Window::Private::bringToFront()
{
    windowList().removeAll(&q);
    windowList().prepend(&q);
}

void Window::Private::removeFromList()
{
    windowList().removeAll(&q);
}

QList<Window*> Window::windowsFrontToBack()
{
    return windowList();
}

int Window::windowCount()
{
    return int(windowList().size());
}

Window* Window::windowAt(int index)
{
    return index >= 0 && index < windowList().size() ? windowList().at(index) : nullptr;
}

Window* Window::frontmost()
{
    return windowList().isEmpty() ? nullptr : windowList().first();
}

std::shared_ptr<Window> Window::implicitFor(std::type_index type)
{
    auto it = implicitInstances().find(type);
    return it == implicitInstances().end() ? nullptr : it->second;
}

void Window::registerImplicit(std::type_index type, std::shared_ptr<Window> window)
{
    // The instances go with the application object, while their widgets can still go.
    static const bool cleanupAdded = [] {
        qAddPostRoutine([] { implicitInstances().clear(); });
        return true;
    }();
    Q_UNUSED(cleanupAdded)
    implicitInstances()[type] = std::move(window);
}

// ---- native state ----

QString Window::identifier() const { return d->m_identifier; }
void Window::setIdentifier(const QString& identifier) { d->m_identifier = identifier; }
bool Window::restorable() const { return d->m_restorable; }
void Window::setRestorable(bool restorable) { d->m_restorable = restorable; }
QString Window::representedFile() const { return d->m_representedFile; }
QString Window::subtitle() const { return d->m_subtitle; }
const QList<Window*>& Window::childWindows() const { return d->m_childWindows; }
Window* Window::parentWindow() const { return d->m_parentWindow; }
quint64 Window::styleMask() const { return d->m_styleMask; }
bool Window::titlebarAppearsTransparent() const { return d->m_transparentTitlebar; }
void Window::setTitlebarAppearsTransparent(bool transparent) { d->m_transparentTitlebar = transparent; }
int Window::titleVisibility() const { return d->m_titleVisibility; }
void Window::setTitleVisibility(int visibility) { d->m_titleVisibility = visibility; }
int Window::toolbarStyle() const { return d->m_toolbarStyle; }
void Window::setToolbarStyle(int style) { d->m_toolbarStyle = style; }
bool Window::showsBaselineSeparator() const { return d->m_baselineSeparator; }
void Window::setShowsBaselineSeparator(bool shows) { d->m_baselineSeparator = shows; }
bool Window::movable() const { return d->m_movable; }
void Window::setMovable(bool movable) { d->m_movable = movable; }
bool Window::movableByBackground() const { return d->m_movableByBackground; }
void Window::setMovableByBackground(bool movable) { d->m_movableByBackground = movable; }
std::optional<kx::Color> Window::backgroundColor() const { return d->m_backgroundColor; }
QVariant Window::fullScreenPresentationOptions() const { return d->m_fullScreenOptions; }

void Window::Private::releaseClosedWindows()
{
    while (!closedWindows().empty())
        releaseClosed(closedWindows().begin()->first);
}

std::weak_ptr<Window> Window::guard() const
{
    return std::shared_ptr<Window>(d->m_lifetime, const_cast<Window*>(this));
}

void Window::setRepresentedFile(const QString& path)
{
    d->m_representedFile = path;
    if (d->m_widget)
        d->m_widget->setWindowFilePath(path);
}

void Window::setSubtitle(const QString& subtitle)
{
    d->m_subtitle = subtitle;
    d->applyTitleBarText();
}

QString Window::appearanceName() const
{
    return Theme::appearance(d->m_widget);
}

void Window::setAppearanceName(const QString& name)
{
    // The theme keeps it on the widget, where what the window holds draws by it.
    if (!d->m_widget || appearanceName() == name)
        return;
    Theme& theme = Theme::instance();
    const QString before = theme.effectiveAppearance(d->m_widget);
    theme.setAppearance(d->m_widget, name);
    // The canvases hear of it when what they draw in changed.
    if (theme.effectiveAppearance(d->m_widget) != before)
        d->appearanceChangedForCanvases();
}

void Window::Private::appearanceChangedForCanvases()
{
    for (Control* control : q.allControls()) {
        if (CanvasView* view = canvasViewOf(control))
            view->appearanceChanged();
        else if (auto* list = dynamic_cast<ListBox*>(control))
            list->appearanceChanged();
    }
}

void Window::Private::screenChanged()
{
    if (m_controller)
        m_controller->screenChanged();
    for (Control* control : q.allControls())
        if (CanvasView* view = canvasViewOf(control); view && control->widget())
            view->scaleChanged(control->widget()->devicePixelRatioF());
}

void Window::Private::activationChanged(bool active)
{
    if (active)
        q.Event_Activate();
    else
        q.Event_Deactivate();
    // The controls hear of it after the window; one that closes the window stops it.
    for (Control* control : q.allControls()) {
        if (m_closed)
            break;
        control->windowActivationChanged(active);
    }
}

void Window::Private::liveResizeEnded()
{
    if (m_closed)
        return;
    q.Event_Resized();
    for (Control* control : q.allControls())
        if (auto* container = dynamic_cast<ContainerControl*>(control))
            container->liveResizeEnded();
}

bool Window::inLiveResize() const
{
    return d->m_controller && d->m_controller->liveResizing();
}

Window* Window::fromHandle(kx::ns::Handle handle)
{
    return handle ? windowsByHandle().value(handle) : nullptr;
}

void Window::addChildWindow(Window* child)
{
    if (!child || child == this || d->m_childWindows.contains(child))
        return;
    if (child->d->m_parentWindow)
        child->d->m_parentWindow->removeChildWindow(child);
    d->m_childWindows << child;
    child->d->m_parentWindow = this;
}

void Window::removeChildWindow(Window* child)
{
    if (d->m_childWindows.removeAll(child) && child)
        child->d->m_parentWindow = nullptr;
}

double Window::titleBarHeight() const
{
    return hasTitleBar(d->m_type) ? kTitleBarHeight : 0;
}

QRectF Window::contentRect() const
{
    return QRectF(d->m_left, d->m_top, d->m_width, d->m_height);
}

QRectF Window::frameRect() const
{
    return frameRectForContentRect(contentRect());
}

QRectF Window::frameRectForContentRect(const QRectF& content) const
{
    // A full-size content view runs under the title bar: frame and content agree.
    const double bar = fullSizeContent() ? 0 : titleBarHeight();
    return QRectF(content.x(), content.y() - bar, content.width(), content.height() + bar);
}

QRectF Window::contentRectForFrameRect(const QRectF& frame) const
{
    const double bar = fullSizeContent() ? 0 : titleBarHeight();
    return QRectF(frame.x(), frame.y() + bar, frame.width(), frame.height() - bar);
}

void Window::setFrameRect(const QRectF& frame, bool animate)
{
    const QRectF content = contentRectForFrameRect(frame);
    if (!animate || !d->m_widget || !d->m_widget->isVisible() || Clock::isManual()) {
        setBounds(content.x(), content.y(), content.width(), content.height());
        if (!d->m_opened) {
            d->m_frameBeforeOpen = frameRect();
            d->m_contentOfFrameBeforeOpen = contentRect();
        }
        return;
    }
    // The stored values take the end at once; the widget gets there over time.
    const QRect from = d->m_widget->geometry();
    setBounds(content.x(), content.y(), content.width(), content.height());
    const QRect to = d->m_widget->geometry();
    auto* animation = new QPropertyAnimation(d->m_widget, "geometry", d->m_widget);
    animation->setDuration(200);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Window::setStyleMask(quint64 mask)
{
    d->m_styleMask = mask;
}

void Window::setBackgroundColor(std::optional<kx::Color> color)
{
    d->m_backgroundColor = color;
    Refresh();
}

bool Window::isFullScreen() const
{
    return d->m_widget && (d->m_widget->windowState() & Qt::WindowFullScreen);
}

bool Window::fullScreen() const
{
    return d->m_widget && d->m_widget->isVisible() ? isFullScreen() : d->m_wantsFullScreen;
}

void Window::setFullScreen(bool fullScreen)
{
    d->m_wantsFullScreen = fullScreen;
    if (d->m_widget && d->m_widget->isVisible() && isFullScreen() != fullScreen)
        toggleFullScreen();
}

void Window::toggleFullScreen()
{
    if (!d->m_widget)
        return;
    // The controller hears of it here, before the state changes, not again
    // from the state change.
    d->m_fullScreenToggling = true;
    if (isFullScreen()) {
        d->m_controller->willExitFullScreen();
        d->m_widget->setWindowState(d->m_widget->windowState() & ~Qt::WindowFullScreen);
    } else {
        d->m_controller->willEnterFullScreen();
        d->m_widget->setWindowState(d->m_widget->windowState() | Qt::WindowFullScreen);
    }
    d->m_fullScreenToggling = false;
}

// ---- the menu bar ----

MenuHandlers& Window::menuHandlers() { return d->m_menuHandlers; }
bool Window::handlesMenu(const QString& name) const { return d->m_menuHandlers.handles(name); }
bool Window::menuAction(MenuItem& item) { return d->m_menuHandlers.invoke(item); }

void Window::setMenuBar(std::shared_ptr<MenuBar> bar)
{
    if (d->m_ownMenuBar == bar)
        return;
    const std::shared_ptr<MenuBar> previous = std::exchange(d->m_ownMenuBar, std::move(bar));
    d->showMenuBar(previous.get());
}

MenuBar* Window::menuBar() const
{
    return d->m_widget ? menuBarOf(d->m_widget) : nullptr;
}

void Window::Private::showMenuBar(const MenuBar* replaced)
{
    if (!m_widget)
        return;
    MenuBar* wanted = m_ownMenuBar.get();
    if (!wanted && m_type == Type::Document && q.isOpen()) {
        if (Application* application = Application::instance())
            wanted = application->menuBar().get();
    }
    MenuBar* shown = menuBarOf(m_widget);
    if (shown == wanted)
        return;
    if (!wanted && !(shown && shown == replaced))
        return;
    // The bar sits above the content, which keeps its size: the widget grows
    // or shrinks by the bar, and the content's passing resize is no user's.
    m_barsChanging = true;
    if (wanted) {
        // Shown now, not when Qt gets round to it, so the geometry counts it.
        if (QMenuBar* view = attachMenuBar(static_cast<QMainWindow*>(m_widget.data()), *wanted))
            view->show();
    } else
        detachMenuBar(m_widget);
    applyGeometry();
    m_barsChanging = false;
}

// ---- drops ----

void Window::AcceptFileDrop(const QString& typeName)
{
    if (!d->m_acceptedFileTypes.contains(typeName))
        d->m_acceptedFileTypes << typeName;
    if (d->m_widget)
        d->m_widget->content()->setAcceptDrops(true);
}

bool Window::acceptsDrag(const DragItem& item) const
{
    for (const QString& path : item.filePaths())
        if (fileMatchesTypes(path, d->m_acceptedFileTypes))
            return true;
    return false;
}

} // namespace kx::ui
