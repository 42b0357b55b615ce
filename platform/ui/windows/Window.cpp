#include "platform/ui/windows/Window.h"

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

Window::Window(Type type) : m_type(type)
{
    native::registerClasses();
    auto* widget = new WindowWidget(this);
    m_widget = widget;
    m_handle = kx::ns::Handle(quintptr(widget));
    kx::ns::NativeHandles::add(m_handle, native::windowClass());
    windowsByHandle().insert(m_handle, this);
    m_controller = new WindowController(this, widget);
    m_controllerHandle = m_controller->handle();
    kx::ns::NativeHandles::add(m_controllerHandle, native::windowControllerClass());
    m_input = new InputDispatch<Window>(this, widget->content());
    MenuResponderChain::bind(widget, this);
    m_left = 100;
    m_top = 100;
    applyFlags();
    applyGeometry();
}

Window::~Window()
{
    removeFromList();
    windowsByHandle().remove(m_handle);
    for (Window* child : m_childWindows)
        child->m_parentWindow = nullptr;
    if (m_parentWindow)
        m_parentWindow->m_childWindows.removeAll(this);
    m_controlOrder.clear();
    m_controls.clear();
    kx::ns::NativeHandles::remove(m_handle);
    kx::ns::NativeHandles::remove(m_controllerHandle);
    if (m_widget) {
        delete m_input;
        MenuResponderChain::bind(m_widget, nullptr);
        m_widget->detachWindow();
        m_widget->hide();
        m_widget->deleteLater();
    }
    m_lifetime.reset();
}

QWidget* Window::widget() const
{
    return m_widget;
}

QWidget* Window::contentWidget() const
{
    return m_widget ? m_widget->content() : nullptr;
}

kx::ns::Handle Window::handle() const
{
    return m_widget ? m_handle : 0;
}

kx::ns::Handle Window::controllerHandle() const
{
    return m_widget ? m_controllerHandle : 0;
}

// ---- controls ----

void Window::adopt(std::unique_ptr<Control> control)
{
    Control* raw = control.get();
    raw->setOwner(nullptr, this);
    m_controls.push_back(std::move(control));
    m_controlOrder.push_back(raw);
    if (contentWidget())
        raw->place(contentWidget());
    if (isOpen())
        raw->openTree();
}

std::unique_ptr<Control> Window::release(Control* control)
{
    return Control::takeChild(m_controls, m_controlOrder, control);
}

Control* Window::findControl(const QString& name, int index) const
{
    for (Control* control : m_controlOrder) {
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
    walk(m_controlOrder);
    return all;
}

Control* Window::focusedControl() const
{
    QWidget* focus = m_widget ? m_widget->focusWidget() : nullptr;
    Control* best = nullptr;
    for (Control* control : allControls())
        if (control->widget() && focus && (control->widget() == focus || control->widget()->isAncestorOf(focus)))
            best = control; // the deepest one holding the focus comes last
    return best;
}

// ---- design ----

void Window::setType(Type type)
{
    m_type = type;
    applyFlags();
}

void Window::setTitle(const QString& title)
{
    m_title = title;
    applyTitleBarText();
}

void Window::applyTitleBarText()
{
    // A subtitle shows beside the title in the title bar; Title stays the title.
    if (m_widget)
        m_widget->setWindowTitle(m_subtitle.isEmpty() ? m_title : m_title + QStringLiteral(" \u2014 ") + m_subtitle);
}

void Window::setLeft(double left) { setBounds(left, m_top, m_width, m_height); }
void Window::setTop(double top) { setBounds(m_left, top, m_width, m_height); }
void Window::setWidth(double width) { setBounds(m_left, m_top, width, m_height); }
void Window::setHeight(double height) { setBounds(m_left, m_top, m_width, height); }

void Window::setBounds(double left, double top, double width, double height)
{
    const int w = std::clamp(wholePoints(width), m_minWidth, std::max(m_minWidth, m_maxWidth));
    const int h = std::clamp(wholePoints(height), m_minHeight, std::max(m_minHeight, m_maxHeight));
    const int dw = w - m_width, dh = h - m_height;
    m_left = wholePoints(left);
    m_top = wholePoints(top);
    m_width = w;
    m_height = h;
    if (dw || dh)
        contentResized(dw, dh);
    applyGeometry();
    // A resize by code is done at once: one Resized.
    if ((dw || dh) && isOpen())
        Event_Resized();
}

void Window::setMinimumSize(int width, int height)
{
    m_minWidth = std::max(0, width);
    m_minHeight = std::max(0, height);
    if (m_widget)
        m_widget->content()->setMinimumSize(m_minWidth, m_minHeight);
    if (m_width < m_minWidth || m_height < m_minHeight)
        setBounds(m_left, m_top, std::max(m_width, m_minWidth), std::max(m_height, m_minHeight));
}

void Window::setMaximumSize(int width, int height)
{
    m_maxWidth = std::max(m_minWidth, width);
    m_maxHeight = std::max(m_minHeight, height);
    if (m_widget)
        m_widget->content()->setMaximumSize(m_maxWidth, m_maxHeight);
    if (m_width > m_maxWidth || m_height > m_maxHeight)
        setBounds(m_left, m_top, std::min(m_width, m_maxWidth), std::min(m_height, m_maxHeight));
}

void Window::setResizeable(bool resizeable)
{
    m_resizeable = resizeable;
    applyFlags();
}

void Window::setCloseButton(bool shown)
{
    m_closeButton = shown;
    applyFlags();
}

void Window::setMinimizeButton(bool shown)
{
    m_minimizeButton = shown;
    applyFlags();
}

void Window::setFullScreenButton(bool shown)
{
    m_fullScreenButton = shown;
    applyFlags();
}

void Window::setMaximizeButton(bool shown)
{
    m_maximizeButton = shown;
    applyFlags();
}

void Window::setMenuBarVisible(bool visible)
{
    m_menuBarVisible = visible;
    if (QMenuBar* bar = m_widget ? m_widget->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr) {
        // The content keeps its size; the widget follows the bar.
        m_barsChanging = true;
        bar->setVisible(visible);
        applyGeometry();
        m_barsChanging = false;
    }
}

void Window::applyFlags()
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

void Window::applyGeometry()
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
}

void Window::contentResized(int dx, int dy)
{
    // One repaint for the whole move of every locked control, not one each.
    QWidget* content = contentWidget();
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
    if (m_contentsChanged == changed)
        return;
    m_contentsChanged = changed;
    Event_ContentsChanged();
}

bool Window::visible() const
{
    return m_widget && m_widget->isVisible();
}

// ---- showing and closing ----

void Window::openTree()
{
    if (m_opened)
        return;
    m_opened = true;
    // Controls first, in creation order, each after what it holds; then the window.
    for (Control* control : std::vector<Control*>(m_controlOrder))
        control->openTree();
    Event_Open();
}

void Window::Show()
{
    if (m_closed || !m_widget)
        return;
    if (!m_keepAlive)
        m_keepAlive = weak_from_this().lock();
    const bool first = !m_opened;
    openTree();
    if (m_closed || !m_widget)
        return; // the Open handler closed it
    if (first) {
        switch (m_placement) {
        case 1:
            if (Window* parent = frontmost(); parent && parent != this) {
                const QRectF over = parent->frameRect();
                setBounds(over.x() + (over.width() - m_width) / 2, over.y() + (over.height() - m_height) / 3, m_width, m_height);
            }
            break;
        case 2:
            Center();
            break;
        case 3: {
            // The screen of the parent (frontmost) window, else this one's.
            Window* parent = frontmost();
            const QRectF over = parent && parent != this ? parent->frameRect() : frameRect();
            centerOn(Screens::at(Screens::indexFor(over.toRect())).availableFrame);
            break;
        }
        default:
            break;
        }
        showMenuBar(nullptr);
    }
    m_widget->show();
    m_widget->raise();
    m_widget->activateWindow();
    bringToFront();
    if (first && m_wantsFullScreen && !isFullScreen())
        toggleFullScreen();
}

void Window::openWithoutShowing()
{
    if (m_closed)
        return;
    // Called again once the window is owned by a shared pointer, it keeps itself alive.
    if (!m_keepAlive)
        m_keepAlive = weak_from_this().lock();
    if (!windowList().contains(this))
        windowList().append(this);
    openTree();
}

void Window::ShowModal()
{
    if (m_closed || !m_widget)
        return;
    m_widget->setWindowModality(Qt::ApplicationModal);
    showAndRunModal();
}

void Window::ShowModalWithin(Window& parent)
{
    if (m_closed || !m_widget || &parent == this)
        return;
    m_sheetParent = &parent;
    applyFlags();
    m_widget->setWindowModality(Qt::WindowModal);
    openTree();
    if (m_closed || !m_widget)
        return;
    sheetPlacement();
    showAndRunModal();
}

void Window::showAndRunModal()
{
    Show();
    if (m_closed || !m_widget)
        return;
    // The interaction service runs the loop, so tests script it instead of waiting.
    ++m_modalDepth;
    Application::runModal([this] { Interaction::current()->runModal(m_widget); });
    --m_modalDepth;
}

void Window::sheetPlacement()
{
    Window& parent = *m_sheetParent;
    // The sheet hangs from the top edge of the parent's content, centred;
    // the controller may give another rectangle (content coordinates, top
    // left origin), and the sheet then hangs from that one's bottom edge.
    const QRectF proposed(0, 0, parent.width(), 0);
    const QVariant answer = parent.m_controller->send("window:willPositionSheet:usingRect:",
        {QVariant::fromValue(parent.handle()), QVariant::fromValue(handle()), proposed});
    QRectF rect = proposed;
    if (answer.isValid() && answer.canConvert<QRectF>())
        rect = answer.toRectF();
    setBounds(parent.left() + rect.x() + (rect.width() - m_width) / 2, parent.top() + rect.y() + rect.height(), m_width, m_height);
}

bool Window::Close()
{
    if (m_closed || m_closing)
        return true;
    // A window that never opened has nothing to keep: it is not asked.
    if (m_opened && Event_CancelClose(false))
        return false;
    closeNow();
    return true;
}

void Window::closeNow()
{
    if (m_closed || m_closing)
        return;
    m_closing = true;
    // The window's Close first, then its controls'; nothing goes before the
    // last one. A handler's exception does not leave the window half closed:
    // the close goes on and the first exception reaches the caller at the end.
    const std::exception_ptr failure = Control::closeInOrder([this] { if (m_opened) Event_Close(); }, m_controlOrder);
    m_closed = true;
    for (Control* control : m_controlOrder)
        control->destroyWidget();
    for (Window* child : QList<Window*>(m_childWindows))
        removeChildWindow(child);
    if (m_parentWindow)
        m_parentWindow->removeChildWindow(this);
    removeFromList();
    windowsByHandle().remove(m_handle);
    // The next use of an implicit instance makes a new window; this one goes
    // from the loop like any closed window.
    for (auto it = implicitInstances().begin(); it != implicitInstances().end(); ++it)
        if (it->second.get() == this) {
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
    if (m_keepAlive)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [keep = std::move(m_keepAlive)]() mutable { keep.reset(); }, Qt::QueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void Window::Hide()
{
    if (m_widget)
        m_widget->hide();
}

void Window::Minimize()
{
    if (m_widget)
        m_widget->setWindowState(m_widget->windowState() | Qt::WindowMinimized);
}

void Window::Restore()
{
    if (!m_widget)
        return;
    m_widget->setWindowState(m_widget->windowState() & ~Qt::WindowMinimized);
    if (m_zoomed)
        Maximize();
}

bool Window::isMinimized() const
{
    return m_widget && (m_widget->windowState() & Qt::WindowMinimized);
}

void Window::Maximize()
{
    if (!m_widget)
        return;
    if (m_zoomed) {
        m_zoomed = false;
        setBounds(m_unzoomedGeometry.x(), m_unzoomedGeometry.y(), m_unzoomedGeometry.width(), m_unzoomedGeometry.height());
        return;
    }
    m_unzoomedGeometry = QRect(m_left, m_top, m_width, m_height);
    m_zoomed = true;
    const QRect area = Screens::at(Screens::indexFor(frameRect().toRect())).availableFrame;
    const double bar = fullSizeContent() || !hasTitleBar(m_type) ? 0 : kTitleBarHeight;
    setBounds(area.x(), area.y() + bar, area.width(), area.height() - bar);
}

void Window::Center()
{
    // The screen the window is on (most of it), else the main one.
    centerOn(Screens::at(Screens::indexFor(frameRect().toRect())).availableFrame);
}

void Window::centerOn(const QRect& area)
{
    const QRectF frame = frameRect();
    const double frameLeft = area.x() + (area.width() - frame.width()) / 2;
    const double frameTop = area.y() + (area.height() - frame.height()) / 3;
    setBounds(frameLeft, frameTop + (contentRect().top() - frame.top()), m_width, m_height);
}

void Window::performWindowDrag()
{
    ++m_windowDrags;
    if (m_widget && m_movable && m_widget->windowHandle())
        m_widget->windowHandle()->startSystemMove();
}

void Window::Refresh()
{
    if (m_widget)
        m_widget->content()->update();
}

// ---- the window list ----

void Window::bringToFront()
{
    windowList().removeAll(this);
    windowList().prepend(this);
}

void Window::removeFromList()
{
    windowList().removeAll(this);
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

void Window::setRepresentedFile(const QString& path)
{
    m_representedFile = path;
    if (m_widget)
        m_widget->setWindowFilePath(path);
}

void Window::setSubtitle(const QString& subtitle)
{
    m_subtitle = subtitle;
    applyTitleBarText();
}

QString Window::appearanceName() const
{
    return Theme::appearance(m_widget);
}

void Window::setAppearanceName(const QString& name)
{
    // The theme keeps it on the widget, where what the window holds draws by it.
    if (!m_widget || appearanceName() == name)
        return;
    Theme& theme = Theme::instance();
    const QString before = theme.effectiveAppearance(m_widget);
    theme.setAppearance(m_widget, name);
    // The canvases hear of it when what they draw in changed.
    if (theme.effectiveAppearance(m_widget) != before)
        appearanceChangedForCanvases();
}

void Window::appearanceChangedForCanvases()
{
    for (Control* control : allControls()) {
        if (CanvasView* view = canvasViewOf(control))
            view->appearanceChanged();
        else if (auto* list = dynamic_cast<ListBox*>(control))
            list->appearanceChanged();
    }
}

void Window::screenChanged()
{
    if (m_controller)
        m_controller->screenChanged();
    for (Control* control : allControls())
        if (CanvasView* view = canvasViewOf(control); view && control->widget())
            view->scaleChanged(control->widget()->devicePixelRatioF());
}

void Window::activationChanged(bool active)
{
    if (active)
        Event_Activate();
    else
        Event_Deactivate();
    // The controls hear of it after the window; one that closes the window stops it.
    for (Control* control : allControls()) {
        if (m_closed)
            break;
        control->windowActivationChanged(active);
    }
}

void Window::liveResizeEnded()
{
    if (m_closed)
        return;
    Event_Resized();
    for (Control* control : allControls())
        if (auto* container = dynamic_cast<ContainerControl*>(control))
            container->liveResizeEnded();
}

bool Window::inLiveResize() const
{
    return m_controller && m_controller->liveResizing();
}

Window* Window::fromHandle(kx::ns::Handle handle)
{
    return handle ? windowsByHandle().value(handle) : nullptr;
}

void Window::addChildWindow(Window* child)
{
    if (!child || child == this || m_childWindows.contains(child))
        return;
    if (child->m_parentWindow)
        child->m_parentWindow->removeChildWindow(child);
    m_childWindows << child;
    child->m_parentWindow = this;
}

void Window::removeChildWindow(Window* child)
{
    if (m_childWindows.removeAll(child) && child)
        child->m_parentWindow = nullptr;
}

double Window::titleBarHeight() const
{
    return hasTitleBar(m_type) ? kTitleBarHeight : 0;
}

QRectF Window::contentRect() const
{
    return QRectF(m_left, m_top, m_width, m_height);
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
    if (!animate || !m_widget || !m_widget->isVisible() || Clock::isManual()) {
        setBounds(content.x(), content.y(), content.width(), content.height());
        return;
    }
    // The stored values take the end at once; the widget gets there over time.
    const QRect from = m_widget->geometry();
    setBounds(content.x(), content.y(), content.width(), content.height());
    const QRect to = m_widget->geometry();
    auto* animation = new QPropertyAnimation(m_widget, "geometry", m_widget);
    animation->setDuration(200);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Window::setStyleMask(quint64 mask)
{
    m_styleMask = mask;
}

void Window::setBackgroundColor(std::optional<kx::Color> color)
{
    m_backgroundColor = color;
    Refresh();
}

bool Window::isFullScreen() const
{
    return m_widget && (m_widget->windowState() & Qt::WindowFullScreen);
}

bool Window::fullScreen() const
{
    return m_widget && m_widget->isVisible() ? isFullScreen() : m_wantsFullScreen;
}

void Window::setFullScreen(bool fullScreen)
{
    m_wantsFullScreen = fullScreen;
    if (m_widget && m_widget->isVisible() && isFullScreen() != fullScreen)
        toggleFullScreen();
}

void Window::toggleFullScreen()
{
    if (!m_widget)
        return;
    // The controller hears of it here, before the state changes, not again
    // from the state change.
    m_fullScreenToggling = true;
    if (isFullScreen()) {
        m_controller->willExitFullScreen();
        m_widget->setWindowState(m_widget->windowState() & ~Qt::WindowFullScreen);
    } else {
        m_controller->willEnterFullScreen();
        m_widget->setWindowState(m_widget->windowState() | Qt::WindowFullScreen);
    }
    m_fullScreenToggling = false;
}

// ---- the menu bar ----

void Window::setMenuBar(std::shared_ptr<MenuBar> bar)
{
    if (m_ownMenuBar == bar)
        return;
    const std::shared_ptr<MenuBar> previous = std::exchange(m_ownMenuBar, std::move(bar));
    showMenuBar(previous.get());
}

MenuBar* Window::menuBar() const
{
    return m_widget ? menuBarOf(m_widget) : nullptr;
}

void Window::showMenuBar(const MenuBar* replaced)
{
    if (!m_widget)
        return;
    MenuBar* wanted = m_ownMenuBar.get();
    if (!wanted && m_type == Type::Document && isOpen()) {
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
    if (!m_acceptedFileTypes.contains(typeName))
        m_acceptedFileTypes << typeName;
    if (m_widget)
        m_widget->content()->setAcceptDrops(true);
}

bool Window::acceptsDrag(const DragItem& item) const
{
    for (const QString& path : item.filePaths())
        if (fileMatchesTypes(path, m_acceptedFileTypes))
            return true;
    return false;
}

} // namespace kx::ui
