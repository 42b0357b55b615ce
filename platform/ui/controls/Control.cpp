#include "platform/ui/controls/Control.h"

#include "platform/system/UniformTypes.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/kernel/InputDispatch.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/kernel/Points.h"
#include "platform/ui/kernel/TypeNames.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/windows/WindowPrivate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <exception>

namespace kx::ui {

Control::Control()
{
    native::registerClasses();
}

Control::~Control()
{
    // Children first: their handles go before the widget that holds theirs.
    m_childOrder.clear();
    m_children.clear();
    destroyWidget();
    m_lifetime.reset();
}

kx::ns::Handle Control::handle() const
{
    return m_widget ? m_handle : 0;
}

Window* Control::window() const
{
    const Control* top = this;
    while (top->m_parent)
        top = top->m_parent;
    return top->m_window;
}

ContainerControl* Control::container() const
{
    for (Control* up = m_parent; up; up = up->m_parent)
        if (up->startsCoordinateSpace())
            return static_cast<ContainerControl*>(up);
    return nullptr;
}

Control* Control::findControl(const QString& name, int index) const
{
    for (Control* child : m_childOrder) {
        if (child->m_name.compare(name, Qt::CaseInsensitive) == 0 && (index < 0 || child->m_index == index))
            return child;
        if (Control* deep = child->findControl(name, index))
            return deep;
    }
    return nullptr;
}

// ---- hierarchy ----

void Control::adopt(std::unique_ptr<Control> child, bool parentRelative)
{
    Control* raw = child.get();
    raw->setOwner(this, nullptr);
    if (parentRelative) {
        const QPoint origin = raw->parentOrigin();
        raw->m_left += origin.x();
        raw->m_top += origin.y();
    }
    m_children.push_back(std::move(child));
    m_childOrder.push_back(raw);
    if (m_placed && childArea())
        raw->place(childAreaFor(*raw));
    if (isOpen())
        raw->openTree();
}

std::unique_ptr<Control> Control::release(Control* child)
{
    return takeChild(m_children, m_childOrder, child);
}

std::unique_ptr<Control> Control::takeChild(std::vector<std::unique_ptr<Control>>& owned, std::vector<Control*>& order, Control* child)
{
    auto it = std::find_if(owned.begin(), owned.end(), [child](const auto& held) { return held.get() == child; });
    if (it == owned.end())
        return nullptr;
    std::unique_ptr<Control> taken = std::move(*it);
    owned.erase(it);
    order.erase(std::find(order.begin(), order.end(), child));
    return taken;
}

void Control::setOwner(Control* parent, Window* window)
{
    m_parent = parent;
    m_window = window;
}

void Control::setParent(Control* parent)
{
    if (!parent || parent == m_parent || parent == this)
        return;
    for (Control* up = parent; up; up = up->m_parent)
        if (up == this)
            return; // a control cannot go inside itself
    std::unique_ptr<Control> self = m_parent ? m_parent->release(this) : (m_window ? Window::Private::of(*m_window).release(this) : nullptr);
    if (!self)
        return;
    setOwner(parent, nullptr);
    parent->m_children.push_back(std::move(self));
    parent->m_childOrder.push_back(this);
    if (m_widget && parent->childArea()) {
        m_widget->setParent(parent->childAreaFor(*this));
        applyFrame();
        m_widget->setVisible(m_visible);
        m_widget->raise();
    } else if (!m_placed && parent->m_placed && parent->childArea()) {
        place(parent->childAreaFor(*this));
    }
    if (parent->isOpen() && !m_opened)
        openTree();
}

void Control::setParent(Window* window)
{
    if (!window || (!m_parent && m_window == window))
        return;
    std::unique_ptr<Control> self = m_parent ? m_parent->release(this) : (m_window ? Window::Private::of(*m_window).release(this) : nullptr);
    if (!self)
        return;
    Window::Private& owner = Window::Private::of(*window);
    owner.m_controls.push_back(std::move(self));
    owner.m_controlOrder.push_back(this);
    setOwner(nullptr, window);
    if (m_widget) {
        m_widget->setParent(window->contentWidget());
        applyFrame();
        m_widget->setVisible(m_visible);
        m_widget->raise();
    } else if (!m_placed) {
        place(window->contentWidget());
    }
    if (window->isOpen() && !m_opened)
        openTree();
}

Control* Control::newMember()
{
    std::unique_ptr<Control> member = makeEmpty();
    if (!member)
        throw kx::UnsupportedFormatException(QStringLiteral("This control class cannot make members of a control set."));
    member->copyDesignFrom(*this);
    // Member 0's handlers serve every member; they tell them apart by index.
    // The member is of this class, so its slots normally stand in the same
    // order under the same names; the search by name is the fallback.
    const QList<EventSlot*>& own = events();
    const QList<EventSlot*>& theirs = member->events();
    for (qsizetype i = 0; i < own.size(); ++i) {
        EventSlot* slot = own[i];
        EventSlot* copy = i < theirs.size() && theirs[i]->name() == slot->name() ? theirs[i]
                                                                                 : member->eventNamed(slot->name());
        if (copy)
            copy->copyHandlerFrom(*slot);
    }
    // The next free index of the set, beside the existing members.
    int next = 0;
    // Read in place: a set of thousands of members is not copied per member.
    static const std::vector<Control*> none;
    const std::vector<Control*>& siblings = m_parent ? m_parent->m_childOrder : m_window ? m_window->controls() : none;
    // Only a sibling that would raise the index is compared by name, exact
    // spelling first: a set of thousands of members grows one by one.
    for (Control* sibling : siblings)
        if (sibling->m_index + 1 > next
            && (sibling->m_name == m_name || sibling->m_name.compare(m_name, Qt::CaseInsensitive) == 0))
            next = sibling->m_index + 1;
    member->m_index = next;
    if (m_parent)
        return m_parent->addControl(std::move(member));
    if (m_window)
        return m_window->addControl(std::move(member));
    return member.release(); // a set without a place: the caller owns the member
}

void Control::copyDesignFrom(const Control& other)
{
    m_name = other.m_name;
    m_index = other.m_index;
    m_left = other.m_left;
    m_top = other.m_top;
    m_width = other.m_width;
    m_height = other.m_height;
    m_lockLeft = other.m_lockLeft;
    m_lockTop = other.m_lockTop;
    m_lockRight = other.m_lockRight;
    m_lockBottom = other.m_lockBottom;
    m_enabled = other.m_enabled;
    m_visible = other.m_visible;
    m_helpTag = other.m_helpTag;
    m_acceptedFileTypes = other.m_acceptedFileTypes;
    m_acceptedMimeTypes = other.m_acceptedMimeTypes;
    m_acceptsText = other.m_acceptsText;
}

// ---- placing ----

QWidget* Control::createWidget(QWidget* parent)
{
    return new QWidget(parent);
}

QString Control::nativeClassName() const
{
    return native::viewClass()->name();
}

void Control::place(QWidget* parentWidget)
{
    if (m_placed)
        return;
    m_placed = true;
    if (QWidget* made = createWidget(parentWidget)) {
        if (made->parentWidget() != parentWidget)
            made->setParent(parentWidget);
        m_widget = made;
        m_handle = kx::ns::Handle(quintptr(made));
        const QString className = nativeClassName();
        const kx::ns::Class* cls = kx::ns::Class::named(className);
        if (!cls)
            cls = kx::ns::Class::registerClass(className, native::viewClass());
        kx::ns::NativeHandles::add(m_handle, cls);
        // A widget that goes with its parent's takes its handle along.
        QObject::connect(made, &QObject::destroyed, [handle = m_handle] { kx::ns::NativeHandles::remove(handle); });
        m_input = new InputDispatch<Control>(this, made);
        MenuResponderChain::bind(made, this);
        made->setEnabled(m_enabled);
        made->setToolTip(m_helpTag);
        if (!m_acceptedFileTypes.isEmpty() || !m_acceptedMimeTypes.isEmpty() || m_acceptsText)
            made->setAcceptDrops(true);
        applyFrame();
        made->raise(); // later controls lie on top
    }
    widgetCreated();
    if (childArea())
        for (Control* child : m_childOrder)
            child->place(childAreaFor(*child));
    // Shown once its children are in it, so they show with it in one step:
    // Qt hit-tests each widget shown on its own against the pointer, a walk
    // over every sibling that costs a long list of controls most of its time.
    if (m_widget)
        m_widget->setVisible(m_visible);
}

void Control::destroyWidget()
{
    for (Control* child : m_childOrder)
        child->destroyWidget();
    if (m_handle)
        kx::ns::NativeHandles::remove(m_handle);
    if (m_widget) {
        widgetDestroying();
        MenuResponderChain::bind(m_widget, nullptr);
        // No framework event from a widget on its way out (hiding it sends some).
        delete m_input;
        QWidget* gone = m_widget;
        m_widget.clear();
        gone->hide();
        // Later: the widget may be the one whose event is running now.
        gone->deleteLater();
    }
    m_handle = 0;
    m_input = nullptr;
}


void Control::unplace()
{
    destroyWidget();
    m_placed = false;
    for (Control* child : m_childOrder)
        child->m_placed = false;
}

QPoint Control::childAreaOffset() const
{
    QWidget* area = childArea();
    if (!m_widget || !area || area == m_widget)
        return {};
    return area->mapTo(m_widget, QPoint(0, 0));
}

QPoint Control::childOrigin() const
{
    const QPoint offset = childAreaOffset();
    if (startsCoordinateSpace())
        return offset;
    return QPoint(m_left, m_top) + offset;
}

QPoint Control::parentOrigin() const
{
    return m_parent ? m_parent->childOrigin() : QPoint();
}

void Control::applyFrame()
{
    if (!m_widget)
        return;
    const QPoint origin = parentOrigin();
    m_widget->setGeometry(m_left - origin.x(), m_top - origin.y(), std::max(0, m_width), std::max(0, m_height));
}

// ---- frame ----

void Control::setLeft(double left) { setFrameValues(wholePoints(left), m_top, m_width, m_height); }
void Control::setTop(double top) { setFrameValues(m_left, wholePoints(top), m_width, m_height); }
void Control::setWidth(double width) { setFrameValues(m_left, m_top, wholePoints(width), m_height); }
void Control::setHeight(double height) { setFrameValues(m_left, m_top, m_width, wholePoints(height)); }

void Control::setFrame(double left, double top, double width, double height)
{
    setFrameValues(wholePoints(left), wholePoints(top), wholePoints(width), wholePoints(height));
}

void Control::setLocks(bool left, bool top, bool right, bool bottom)
{
    m_lockLeft = left;
    m_lockTop = top;
    m_lockRight = right;
    m_lockBottom = bottom;
}

void Control::setFrameValues(int left, int top, int width, int height)
{
    const int dx = left - m_left, dy = top - m_top;
    const int dw = width - m_width, dh = height - m_height;
    if (!dx && !dy && !dw && !dh)
        return;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    // Children's frames are in the same space: they move with their parent.
    if ((dx || dy) && !startsCoordinateSpace())
        shiftChildren(dx, dy);
    applyFrame();
    if (dw || dh)
        childrenResized(dw, dh);
    frameChanged();
}

void Control::shiftChildren(int dx, int dy)
{
    for (Control* child : m_childOrder) {
        child->m_left += dx;
        child->m_top += dy;
        if (!child->startsCoordinateSpace())
            child->shiftChildren(dx, dy);
    }
}

void Control::childrenResized(int dx, int dy)
{
    for (Control* child : m_childOrder)
        child->parentResized(dx, dy);
}

void Control::parentResized(int dx, int dy)
{
    int left = m_left, top = m_top, width = m_width, height = m_height;
    if (m_lockRight) {
        if (m_lockLeft)
            width += dx;
        else
            left += dx;
    }
    if (m_lockBottom) {
        if (m_lockTop)
            height += dy;
        else
            top += dy;
    }
    setFrameValues(left, top, width, height);
}

// ---- state ----

void Control::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (m_widget)
        m_widget->setEnabled(enabled);
}

void Control::setVisible(bool visible)
{
    m_visible = visible;
    if (m_widget)
        m_widget->setVisible(visible);
}

void Control::setHelpTag(const QString& text)
{
    m_helpTag = text;
    if (m_widget)
        m_widget->setToolTip(text);
}

bool Control::hasFocus() const
{
    return m_widget && m_widget->hasFocus();
}

bool Control::active() const
{
    const Window* w = window();
    return w && w->widget() && w->widget()->isActiveWindow();
}

void Control::SetFocus()
{
    if (!m_widget)
        return;
    QWidget* target = m_widget;
    Application::fromCode([target] { target->setFocus(Qt::OtherFocusReason); });
}

void Control::Refresh(bool)
{
    if (m_widget)
        m_widget->repaint();
}

void Control::Invalidate(bool)
{
    if (m_widget)
        m_widget->update();
}

// ---- open and close ----

void Control::openTree()
{
    if (m_opened)
        return;
    // Children first, in creation order; then the control that holds them.
    for (Control* child : std::vector<Control*>(m_childOrder))
        child->openTree();
    m_opened = true;
    Event_Open();
}

void Control::closeTree()
{
    if (m_closed)
        return;
    m_closed = true;
    // Every control of the tree closes; the first exception goes on afterwards.
    if (const std::exception_ptr failure = closeInOrder([this] { if (m_opened) Event_Close(); }, m_childOrder))
        std::rethrow_exception(failure);
}

std::exception_ptr Control::closeInOrder(const std::function<void()>& ownClose, const std::vector<Control*>& children)
{
    std::exception_ptr failure;
    try {
        ownClose();
    } catch (...) {
        failure = std::current_exception();
    }
    // A copy: a Close handler may change the list.
    for (Control* child : std::vector<Control*>(children)) {
        try {
            child->closeTree();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    return failure;
}

void Control::Close()
{
    if (m_closed)
        return;
    std::exception_ptr failure;
    try {
        closeTree();
    } catch (...) {
        failure = std::current_exception();
    }
    destroyWidget();
    // The parent lets go of it from the loop, never under a running handler.
    std::weak_ptr<Control> self = guard();
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self] {
        if (auto control = self.lock()) {
            Control* raw = control.get();
            control.reset();
            std::unique_ptr<Control> owned = raw->m_parent ? raw->m_parent->release(raw) : (raw->m_window ? Window::Private::of(*raw->m_window).release(raw) : nullptr);
        }
    }, Qt::QueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

// ---- user changes ----

void Control::fromUser(const std::function<void()>& call)
{
    // A widget on its way out (the control closed) reports nothing more.
    if (m_updatingWidget > 0 || !m_widget)
        return;
    Application::atBoundary(call);
}

void Control::updateWidget(const std::function<void()>& update)
{
    ++m_updatingWidget;
    struct Restore {
        int& depth;
        ~Restore() { --depth; }
    } restore{m_updatingWidget};
    Application::fromCode(update);
}

// ---- drops ----

void Control::AcceptFileDrop(const QString& typeName)
{
    if (!m_acceptedFileTypes.contains(typeName))
        m_acceptedFileTypes << typeName;
    if (m_widget)
        m_widget->setAcceptDrops(true);
}

void Control::AcceptTextDrop()
{
    m_acceptsText = true;
    if (m_widget)
        m_widget->setAcceptDrops(true);
}

void Control::AcceptRawDataDrop(const QString& mimeType)
{
    if (!m_acceptedMimeTypes.contains(mimeType))
        m_acceptedMimeTypes << mimeType;
    if (m_widget)
        m_widget->setAcceptDrops(true);
}

bool Control::acceptsDrag(const DragItem& item) const
{
    if (!item.mimeData())
        return false;
    if (m_acceptsText && item.textAvailable())
        return true;
    for (const QString& mime : m_acceptedMimeTypes)
        if (item.rawDataAvailable(mime))
            return true;
    if (m_acceptedFileTypes.isEmpty())
        return false;
    for (const QString& path : item.filePaths())
        if (fileMatchesTypes(path, m_acceptedFileTypes))
            return true;
    return false;
}

} // namespace kx::ui
