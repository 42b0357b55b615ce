// NSPopover and NSViewController. A popover shows its view controller's view
// in a frameless tool window of its own with an arrow pointing at an anchor
// rectangle of a view, never in the view's window. It is not a Qt popup: a
// click outside a popup closes it whatever the program answers, while a
// popover asks its delegate ("popoverShouldClose:") first.
//
// The anchor comes in the positioning view's coordinates, bottom-up as every
// view's are; the preferred edge is the rectangle's edge the popover stands
// on: maxYEdge (3) puts it above the anchor, minYEdge (1) below, minXEdge (0)
// left and maxXEdge (2) right. When the screen has no room on that side it
// goes to the opposite one.
//
// Behaviours: applicationDefined (0) closes only when told; transient (1)
// asks to close on a press outside the popover or when the application goes
// inactive; semitransient (2) asks only on a press inside the anchor view's
// window. "close" closes without asking. With animates the window fades in
// and out on the animation context, and "popoverDidClose:" comes after the
// fade. The view goes back to its own parent when the popover has closed.
//
// Keys: Return, Enter and Escape reach the content's default and cancel
// buttons first, as key equivalents do; every other key is sent to the
// popover as "keyDown:" with a key event.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QWidget>

namespace kx::ui::appkit {

class NSViewController : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();
    static NSViewController* fromHandle(kx::ns::Handle handle);
    QWidget* view() const { return m_view; }
    void setView(QWidget* view) { m_view = view; }

private:
    friend struct PopoverClasses;
    explicit NSViewController(const kx::ns::Class* cls) : NativeObject(cls) {}
    QPointer<QWidget> m_view;
};

class PopoverWindow;

class NSPopover : public kx::ns::NativeObject {
public:
    enum Behavior { ApplicationDefined = 0, Transient = 1, Semitransient = 2 };
    enum Edge { MinXEdge = 0, MinYEdge = 1, MaxXEdge = 2, MaxYEdge = 3 };
    static constexpr int kArrowSize = 10;

    static const kx::ns::Class* objectClass();
    static NSPopover* fromHandle(kx::ns::Handle handle);

    int behavior() const { return m_behavior; }
    void setBehavior(int behavior) { m_behavior = behavior; }
    bool animates() const { return m_animates; }
    void setAnimates(bool animates) { m_animates = animates; }
    // Not retained, as the platform keeps delegates.
    kx::ns::Handle delegate() const { return m_delegate; }
    void setDelegate(kx::ns::Handle delegate) { m_delegate = delegate; }
    NSViewController* contentViewController() const { return m_controller.get(); }
    void setContentViewController(NSViewController* controller) { m_controller = kx::ns::Ref<NSViewController>(controller); }

    void showRelativeToRect(const QRectF& rect, QWidget* view, int preferredEdge);
    // Closes without asking the delegate.
    void close();
    // Asks the delegate; closes when it allows. Answers whether it closed.
    bool performClose();
    bool isShown() const { return m_shown; }

    // The popover's window while it exists; the edge it stands on after the
    // last show, and the anchor on the screen (top-down).
    QWidget* window() const;
    int shownEdge() const { return m_edge; }
    QRect anchorOnScreen() const { return m_anchor; }
    // A press on a widget while shown: asks to close when the behaviour says so.
    bool outsidePress(QWidget* target);

protected:
    explicit NSPopover(const kx::ns::Class* cls);
    ~NSPopover() override;

private:
    friend struct PopoverClasses;
    friend class PopoverWindow;
    void finishClose();
    void giveViewBack();
    void keyFromWindow(int key, const QString& text);

    int m_behavior = ApplicationDefined;
    bool m_animates = true;
    bool m_shown = false;
    bool m_closing = false;
    int m_edge = MaxYEdge;
    QRect m_anchor;
    kx::ns::Handle m_delegate = 0;
    kx::ns::Ref<NSViewController> m_controller;
    QPointer<PopoverWindow> m_window;
    QPointer<QWidget> m_anchorWindow;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_viewParent;
    QRect m_viewGeometry;
    QObject* m_filter = nullptr;
};

void installPopoverMessages();

} // namespace kx::ui::appkit
