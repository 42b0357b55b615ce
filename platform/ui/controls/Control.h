// The base of every framework control: a stored frame in window (or enclosing
// container) coordinates, locks to the parent's edges, a widget made when the
// control is placed, its native handle, and the events every control raises.
//
// How a control class is written on this base:
// - Design values live in members and are applied to the widget when it is
//   made; a control that is not placed yet has no widget and a handle of 0.
//   Override createWidget() to make the widget (return nullptr for a control
//   without one), nativeClassName() for the class its handle is registered
//   under, and widgetCreated() to apply the class's stored design.
// - A value set by code: `if (!changeValue(m_value, value)) return;` (no
//   event when nothing changed), then the widget inside updateWidget() (the
//   Qt signals it makes reach no fromUser handler), then the change event
//   raised directly, so a handler's exception reaches the code that set it.
// - A change the user makes arrives as a Qt signal: connect it to a lambda
//   that stores the value and raises the event inside fromUser(), which runs
//   it at the event boundary (an exception goes to the application's
//   UnhandledException, never through Qt).
//   tests/platform/ui/ControlExtensionTest.cpp shows a whole control.
// - Events are Event<R(Control&, …)> slots raised by a virtual Event_<Name>;
//   a class that handles one itself overrides Event_<Name> and seals the slot
//   in its constructor.
//
// Properties read as name() and are set with setName(); the framework's
// methods keep their names (SetFocus, Refresh, Close, AcceptFileDrop).
#pragma once

#include "platform/foundation/Runtime.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/Event.h"
#include "platform/ui/menus/MenuResponder.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace kx::ui {

class ContainerControl;
class MenuItem;

class Window;

class Control : public EventSource, public MenuResponder {
public:
    Control();
    ~Control() override;

    // ---- identity ----
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    // The index in its control set, -1 for a control outside a set.
    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    // The address of the widget, registered with its native class; 0 until placed.
    kx::ns::Handle handle() const;
    QWidget* widget() const { return m_widget; }
    bool isPlaced() const { return m_placed; }

    // ---- hierarchy ----
    // The control that holds it, or nullptr when it sits in a window's content.
    Control* parent() const { return m_parent; }
    // The window it ends up in (through containers), or nullptr.
    Window* window() const;
    Window* trueWindow() const { return window(); }
    // The nearest enclosing ContainerControl, whose coordinates Left/Top are in;
    // nullptr for window coordinates.
    ContainerControl* container() const;
    // Moves the control (with its widget and children) to another parent at run
    // time; its stored frame keeps its place in the coordinates of the new space.
    void setParent(Control* parent);
    void setParent(Window* window);

    // Controls it holds, in creation order.
    const std::vector<Control*>& controls() const { return m_childOrder; }
    // Adds and places a child. The frame given is in the control's coordinate
    // space (window or container) unless parentRelative, which a design table
    // may use; the parent owns the child.
    template <typename T>
    T* addControl(std::unique_ptr<T> child, bool parentRelative = false)
    {
        T* raw = child.get();
        adopt(std::unique_ptr<Control>(std::move(child)), parentRelative);
        return raw;
    }
    // The first child (deep) with that name and index (-1: any).
    Control* findControl(const QString& name, int index = -1) const;

    // Makes a new member of this control's set: the class's design and this
    // member's handlers copied, the next free index, placed beside it. Needs
    // makeEmpty(); throws when the class has none.
    Control* newMember();

    // ---- frame (whole points; a fraction is cut toward zero) ----
    int left() const { return m_left; }
    int top() const { return m_top; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    void setLeft(double left);
    void setTop(double top);
    void setWidth(double width);
    void setHeight(double height);
    void setFrame(double left, double top, double width, double height);
    QRect frame() const { return QRect(m_left, m_top, m_width, m_height); }

    bool lockLeft() const { return m_lockLeft; }
    bool lockTop() const { return m_lockTop; }
    bool lockRight() const { return m_lockRight; }
    bool lockBottom() const { return m_lockBottom; }
    void setLockLeft(bool lock) { m_lockLeft = lock; }
    void setLockTop(bool lock) { m_lockTop = lock; }
    void setLockRight(bool lock) { m_lockRight = lock; }
    void setLockBottom(bool lock) { m_lockBottom = lock; }
    void setLocks(bool left, bool top, bool right, bool bottom);

    // ---- state ----
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    QString helpTag() const { return m_helpTag; }
    void setHelpTag(const QString& text);
    bool hasFocus() const;
    void SetFocus();
    // Whether the window it is in is the active one.
    bool active() const;
    // Redraws now (Refresh) or when the loop comes round (Invalidate).
    void Refresh(bool eraseBackground = true);
    void Invalidate(bool eraseBackground = true);

    // Closes the control: its Close, its children's, then the widgets go. The
    // parent drops (and deletes) it later, from the loop.
    void Close();
    bool isOpen() const { return m_opened && !m_closed; }
    bool isClosed() const { return m_closed; }

    // ---- drops ----
    // Accepts dropped files of a type name ("????", a type identifier or a
    // registered file-type name, resolved through TypeNames).
    // Virtual: a container passes it on to the control that takes its drops.
    virtual void AcceptFileDrop(const QString& typeName);
    void AcceptTextDrop();
    void AcceptRawDataDrop(const QString& mimeType);
    const QStringList& acceptedFileTypes() const { return m_acceptedFileTypes; }
    // Whether a drag carries something this control accepts.
    bool acceptsDrag(const DragItem& item) const;

    // A guarded reference: the control while it lives, null once it is gone.
    std::weak_ptr<Control> guard() const { return std::shared_ptr<Control>(m_lifetime, const_cast<Control*>(this)); }

    // ---- events ----
    Event<void(Control&)> Open{this, "Open"};
    // "Close" (the framework also calls it Closing); the member name leaves Close() to the method.
    Event<void(Control&)> Closing{this, "Close"};
    Event<void(Control&)> GotFocus{this, "GotFocus"};
    Event<void(Control&)> LostFocus{this, "LostFocus"};
    // True claims the press: MouseDrag and MouseUp follow, the widget sees none of it.
    Event<bool(Control&, int x, int y)> MouseDown{this, "MouseDown"};
    Event<void(Control&, int x, int y)> MouseUp{this, "MouseUp"};
    Event<void(Control&, int x, int y)> MouseDrag{this, "MouseDrag"};
    Event<void(Control&)> MouseEnter{this, "MouseEnter"};
    Event<void(Control&)> MouseExit{this, "MouseExit"};
    Event<void(Control&, int x, int y)> MouseMove{this, "MouseMove"};
    // Deltas in lines, positive down and right; true consumes the wheel.
    Event<bool(Control&, int x, int y, int deltaX, int deltaY)> MouseWheel{this, "MouseWheel"};
    // The key as text: the typed character or a control character (keyText()).
    Event<bool(Control&, const QString& key)> KeyDown{this, "KeyDown"};
    Event<void(Control&, const QString& key)> KeyUp{this, "KeyUp"};
    // Fill the base item and answer true to show it; the chosen item goes to
    // ContextualMenuAction, and when that answers false to the menu commands.
    Event<bool(Control&, MenuItem& base, int x, int y)> ConstructContextualMenu{this, "ConstructContextualMenu"};
    Event<bool(Control&, MenuItem& hitItem)> ContextualMenuAction{this, "ContextualMenuAction"};
    // True refuses the drag.
    Event<bool(Control&, DragItem& item, int action)> DragEnter{this, "DragEnter"};
    Event<bool(Control&, DragItem& item, int action)> DragOver{this, "DragOver"};
    Event<void(Control&, DragItem& item, int action)> DragExit{this, "DragExit"};
    Event<void(Control&, DragItem& item, int action)> DropObject{this, "DropObject"};
    // Before a menu shows or a key equivalent is matched while the control has the focus.
    Event<void(Control&)> EnableMenuItems{this, "EnableMenuItems"};

    virtual void Event_Open() { Open.raise(*this); }
    virtual void Event_Close() { Closing.raise(*this); }
    virtual void Event_GotFocus() { GotFocus.raise(*this); }
    virtual void Event_LostFocus() { LostFocus.raise(*this); }
    virtual bool Event_MouseDown(int x, int y) { return MouseDown.raise(*this, x, y); }
    virtual void Event_MouseUp(int x, int y) { MouseUp.raise(*this, x, y); }
    virtual void Event_MouseDrag(int x, int y) { MouseDrag.raise(*this, x, y); }
    virtual void Event_MouseEnter() { MouseEnter.raise(*this); }
    virtual void Event_MouseExit() { MouseExit.raise(*this); }
    virtual void Event_MouseMove(int x, int y) { MouseMove.raise(*this, x, y); }
    virtual bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) { return MouseWheel.raise(*this, x, y, deltaX, deltaY); }
    virtual bool Event_KeyDown(const QString& key) { return KeyDown.raise(*this, key); }
    virtual void Event_KeyUp(const QString& key) { KeyUp.raise(*this, key); }
    virtual bool Event_ConstructContextualMenu(MenuItem& base, int x, int y) { return ConstructContextualMenu.raise(*this, base, x, y); }
    virtual bool Event_ContextualMenuAction(MenuItem& hitItem) { return ContextualMenuAction.raise(*this, hitItem); }
    virtual bool Event_DragEnter(DragItem& item, int action) { return DragEnter.raise(*this, item, action); }
    virtual bool Event_DragOver(DragItem& item, int action) { return DragOver.raise(*this, item, action); }
    virtual void Event_DragExit(DragItem& item, int action) { DragExit.raise(*this, item, action); }
    virtual void Event_DropObject(DragItem& item, int action) { DropObject.raise(*this, item, action); }
    virtual void Event_EnableMenuItems() { EnableMenuItems.raise(*this); }

    // ---- menu commands ----
    // Handlers of menu items by name (letter case ignored): while the control
    // has the focus it is the first the command goes to.
    MenuHandlers& menuHandlers() { return m_menuHandlers; }
    bool handlesMenu(const QString& name) const override { return m_menuHandlers.handles(name); }
    bool menuAction(MenuItem& item) override { return m_menuHandlers.invoke(item); }
    void enableMenuItems() override { Event_EnableMenuItems(); }

protected:
    // ---- extension points ----
    // Makes the control's widget as a child of `parent` (the parent's child
    // area). The default is a plain QWidget; nullptr: a control without one.
    virtual QWidget* createWidget(QWidget* parent);
    // The native class the handle is registered under.
    virtual QString nativeClassName() const;
    // After the widget is made and the base design applied; children are placed after it.
    virtual void widgetCreated() {}
    // Before the widget goes (after every Close).
    virtual void widgetDestroying() {}
    // The widget children are placed in; the widget itself by default.
    virtual QWidget* childArea() const { return m_widget; }
    // The widget one child's widget goes in: the child area, unless the
    // control keeps children apart (a panel puts each on its page). It must
    // lie at the child area's origin with the child area's size.
    virtual QWidget* childAreaFor(const Control& child) const
    {
        Q_UNUSED(child)
        return childArea();
    }
    // Where the child area's top-left lies in this control's coordinates
    // (a group box's frame and title).
    QPoint childAreaOffset() const;
    // A ContainerControl starts a coordinate space of its own.
    virtual bool startsCoordinateSpace() const { return false; }
    // An empty instance of the class, for control sets (newMember).
    virtual std::unique_ptr<Control> makeEmpty() const { return nullptr; }
    // Copies the class's design values from another member; call the base.
    virtual void copyDesignFrom(const Control& other);
    // The stored frame was applied to the widget or its size changed.
    virtual void frameChanged() {}
    // A double click on the widget (after its MouseDown), for classes that raise one.
    virtual void doubleClicked(int x, int y)
    {
        Q_UNUSED(x)
        Q_UNUSED(y)
    }
    // The window it is in became (stopped being) the active one.
    virtual void windowActivationChanged(bool active) { Q_UNUSED(active) }

    // Stores a value and answers whether it changed; the caller raises its
    // change event when it did (raised by code: no boundary).
    template <typename T, typename U>
    static bool changeValue(T& member, U&& value)
    {
        if (member == value)
            return false;
        member = std::forward<U>(value);
        return true;
    }
    // Runs a call that comes from the user through a Qt signal: at the event
    // boundary, and skipped while the control updates its own widget.
    void fromUser(const std::function<void()>& call);
    // True while the control updates its widget from code (see fromUser).
    bool updatingWidget() const { return m_updatingWidget > 0; }
    // Runs a widget update from code; Qt signals it makes reach no fromUser.
    void updateWidget(const std::function<void()>& update);

    // Places the widget at the stored frame (in the parent's child area).
    void applyFrame();

private:
    friend class ContainerControl;
    friend class Window;
    template <typename>
    friend class InputDispatch;

    void adopt(std::unique_ptr<Control> child, bool parentRelative);
    std::unique_ptr<Control> release(Control* child);
    // Makes the widget (and the children's) under this parent widget.
    void place(QWidget* parentWidget);
    void unplace();
    // The origin of the parent's child area in this control's coordinate space.
    QPoint parentOrigin() const;
    // Where the control's own child area's origin lies in its children's space.
    QPoint childOrigin() const;
    // Moves the stored frames of the children that share this control's space.
    void shiftChildren(int dx, int dy);
    // The parent's child area grew by dx, dy: locks keep the distances.
    void parentResized(int dx, int dy);
    void childrenResized(int dx, int dy);
    void setFrameValues(int left, int top, int width, int height);
    void openTree();
    void closeTree();
    // Runs the owner's Close, then closes each child's tree, all of them even
    // when one throws; answers the first exception for the caller to raise
    // once nothing is left half closed.
    static std::exception_ptr closeInOrder(const std::function<void()>& ownClose, const std::vector<Control*>& children);
    // Takes a child out of an owner's lists (its own, or a window's);
    // nullptr when the owner does not hold it.
    static std::unique_ptr<Control> takeChild(std::vector<std::unique_ptr<Control>>& owned, std::vector<Control*>& order, Control* child);
    void destroyWidget();
    void setOwner(Control* parent, Window* window);

    QString m_name;
    int m_index = -1;
    int m_left = 0, m_top = 0, m_width = 100, m_height = 20;
    bool m_lockLeft = true, m_lockTop = true, m_lockRight = false, m_lockBottom = false;
    bool m_enabled = true;
    bool m_visible = true;
    QString m_helpTag;
    MenuHandlers m_menuHandlers;
    QStringList m_acceptedFileTypes;
    QStringList m_acceptedMimeTypes;
    bool m_acceptsText = false;

    Control* m_parent = nullptr;
    Window* m_window = nullptr;   // set on the controls that sit directly in a window
    std::vector<std::unique_ptr<Control>> m_children;
    std::vector<Control*> m_childOrder;
    QPointer<QWidget> m_widget;
    QObject* m_input = nullptr;
    kx::ns::Handle m_handle = 0;
    bool m_placed = false;
    bool m_opened = false;
    bool m_closed = false;
    int m_updatingWidget = 0;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

// A control without a widget (timers, delegates, helpers placed in a layout).
class NonVisualControl : public Control {
protected:
    QWidget* createWidget(QWidget*) override { return nullptr; }
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<NonVisualControl>(); }
};

} // namespace kx::ui
