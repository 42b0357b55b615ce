/*
 * Shows a view controller's view in a frameless window with an arrow that points at an anchor
 * rectangle, and closes it on request, on an outside press or when the application loses focus.
 * Showing borrows the view from its parent, picks a side, places and masks the window, and
 * installs an application-wide event filter. Closing removes the filter, fades if asked to, then
 * hides the window, returns the view and tells the delegate. The runtime classes at the end map
 * messages onto these methods. The window and the filter both point back at the popover, which
 * deletes them.
 */
#include "platform/ui/appkit/NSPopover.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/NativeEvent.h"
#include "platform/ui/appkit/AnimationContext.h"
#include "platform/ui/appkit/NativeView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

// The frameless window a popover shows its view in, with the arrow on the
// side that faces the anchor.
class PopoverWindow : public QWidget {
public:
    explicit PopoverWindow(NSPopover* popover)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_popover(popover)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(QStringLiteral("NSPopoverWindow"));
    }
    // Called before the popover deletes the window, so that a key event arriving during the
    // teardown finds no popover to call.
    void detach() { m_popover = nullptr; }

    int edge = NSPopover::MaxYEdge;
    int arrowAt = 0; // along the arrow's side, from the window's left or top

    // Where the content lies inside the window for the edge.
    QPoint contentOffset() const
    {
        // Only an arrow on the top or left side pushes the content along. With the arrow at the
        // bottom or right, the content starts at the window's corner and the spare strip lies
        // beyond it.
        switch (edge) {
        case NSPopover::MinYEdge: return QPoint(0, NSPopover::kArrowSize);
        case NSPopover::MaxXEdge: return QPoint(NSPopover::kArrowSize, 0);
        default: return QPoint(0, 0);
        }
    }

    // The body with its rounded corners and the arrow, in the window.
    QPainterPath outline() const
    {
        // The window's rectangle includes the arrow's strip, so each case first cuts the strip off
        // the body and then builds a triangle in it, 2a wide at the base and a high, with its tip
        // at arrowAt.
        const int a = NSPopover::kArrowSize;
        QRectF body = rect();
        QPolygonF arrow;
        switch (edge) {
        case NSPopover::MaxYEdge: // above the anchor: the arrow points down
            body.adjust(0, 0, 0, -a);
            arrow << QPointF(arrowAt - a, body.bottom()) << QPointF(arrowAt, body.bottom() + a) << QPointF(arrowAt + a, body.bottom());
            break;
        case NSPopover::MinYEdge:
            body.adjust(0, a, 0, 0);
            arrow << QPointF(arrowAt - a, body.top()) << QPointF(arrowAt, body.top() - a) << QPointF(arrowAt + a, body.top());
            break;
        case NSPopover::MinXEdge:
            body.adjust(0, 0, -a, 0);
            arrow << QPointF(body.right(), arrowAt - a) << QPointF(body.right() + a, arrowAt) << QPointF(body.right(), arrowAt + a);
            break;
        default:
            body.adjust(a, 0, 0, 0);
            arrow << QPointF(body.left(), arrowAt - a) << QPointF(body.left() - a, arrowAt) << QPointF(body.left(), arrowAt + a);
            break;
        }
        QPainterPath path;
        // The half-pixel inset centres the one-pixel border of paintEvent() on whole pixels; on
        // the window's very edge half of it would be cut off.
        path.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        QPainterPath tip;
        tip.addPolygon(arrow);
        tip.closeSubpath();
        return path.united(tip);
    }
    // The content draws its own background: the shape is kept by a mask.
    void applyShape() { setMask(QRegion(outline().toFillPolygon().toPolygon())); }

protected:
    // The background is translucent, so whatever lies outside the outline stays see-through.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = outline();
        p.fillPath(path, palette().window());
        p.setPen(QPen(palette().mid().color(), 1));
        p.drawPath(path);
    }

    // Receives the keys that the focused widget inside the content left unhandled.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_popover)
            m_popover->keyFromWindow(event->key(), event->text());
    }

private:
    NSPopover* m_popover;
};

namespace {

// Watches events for the whole application while the popover is up. It returns false on every
// path, so a press that closes the popover still reaches the widget under it.
class PressFilter : public QObject {
public:
    explicit PressFilter(NSPopover* popover) : m_popover(popover) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationStateChange) {
            // Losing the application's focus closes a transient popover only; a semitransient one
            // stays.
            const auto state = static_cast<const QApplicationStateChangeEvent*>(event)->applicationState();
            if (state != Qt::ApplicationActive && m_popover->behavior() == NSPopover::Transient)
                m_popover->performClose();
            return false;
        }
        // Windows that are not widgets see presses too; skipping them also makes the cast to
        // QWidget below valid.
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
            return false;
        // A press bubbles up through the widgets under it as copies of one
        // event: one answer per press.
        const auto* press = static_cast<const QMouseEvent*>(event);
        // A press on a label inside a panel can arrive twice, with the same time and the same
        // screen point. The second has an equal key and is dropped, so the delegate is not asked
        // twice.
        const std::pair<quint64, QPointF> key(press->timestamp(), press->globalPosition());
        if (key == m_last)
            return false;
        // Stored before the popover is asked: outsidePress() can end in close(), which deletes
        // this filter, so no member may be touched after that call.
        m_last = key;
        if (m_popover->isShown())
            m_popover->outsidePress(static_cast<QWidget*>(watched));
        return false;
    }

private:
    NSPopover* m_popover;
    // The largest timestamp stands for no press yet, so even a first press at time 0 and point (0,
    // 0) counts.
    std::pair<quint64, QPointF> m_last{~quint64(0), QPointF()};
};

} // namespace

struct PopoverClasses {
    static NSPopover* makePopover(const kx::ns::Class* cls) { return new NSPopover(cls); }
    static NSViewController* makeController(const kx::ns::Class* cls) { return new NSViewController(cls); }
};

NSPopover::NSPopover(const kx::ns::Class* cls) : NativeObject(cls) {}

// The order matters. The filter goes first so that no press reaches a popover being destroyed, and
// the view leaves before the window is deleted, since a QWidget deletes its children.
NSPopover::~NSPopover()
{
    delete m_filter;
    giveViewBack();
    if (m_window) {
        m_window->detach();
        delete m_window.data();
    }
}

NSPopover* NSPopover::fromHandle(Handle handle)
{
    return dynamic_cast<NSPopover*>(kx::ns::NativeHandles::objectOf(handle));
}

NSViewController* NSViewController::fromHandle(Handle handle)
{
    return dynamic_cast<NSViewController*>(kx::ns::NativeHandles::objectOf(handle));
}

QWidget* NSPopover::window() const
{
    return m_window;
}

// Does nothing without an anchor view or a content view. On a popover that is already up it only
// works out the place again and moves the window, with no second fade.
void NSPopover::showRelativeToRect(const QRectF& rect, QWidget* view, int preferredEdge)
{
    QWidget* content = m_controller ? m_controller->view() : nullptr;
    if (!view || !content)
        return;
    if (!m_window)
        m_window = new PopoverWindow(this);
    // The parent and geometry are read before setParent(), which would make them the popover's
    // own, and only when the content changes, so showing again keeps the first record. setParent()
    // hides a widget, hence the show().
    if (m_view != content) {
        giveViewBack();
        m_view = content;
        m_viewParent = content->parentWidget();
        m_viewGeometry = content->geometry();
        const QSize size = content->size();
        content->setParent(m_window);
        content->resize(size);
        content->show();
    }
    m_anchorWindow = view->window();

    // The anchor comes bottom-up in the view; the screen is top-down.
    const QRectF topDown(rect.x(), view->height() - (rect.y() + rect.height()), rect.width(), rect.height());
    // In a view 100 high, a rectangle at y 10 with height 20 has its top edge at 100 - (10 + 20) =
    // 70 from the view's top.
    const QPoint origin = view->mapToGlobal(topDown.topLeft().toPoint());
    m_anchor = QRect(origin, topDown.size().toSize());

    const QSize body = m_view->size();
    const int a = kArrowSize;
    QScreen* screen = view->screen() ? view->screen() : QGuiApplication::primaryScreen();
    // Without a screen the room is made so large that any side fits.
    const QRect room = screen ? screen->availableGeometry() : QRect(-100000, -100000, 200000, 200000);
    const bool vertical = preferredEdge == MaxYEdge || preferredEdge == MinYEdge;
    const QSize total = vertical ? QSize(body.width(), body.height() + a) : QSize(body.width() + a, body.height());
    int edge = preferredEdge;
    // QRect's right() and bottom() are one less than position plus size, hence the + 1. In a room
    // from 0 with height 800, bottom() is 799; an anchor at 700 with height 20 and a popover 80
    // high end at 800, which still fits.
    auto fits = [&](int e) {
        switch (e) {
        case MaxYEdge: return m_anchor.top() - total.height() >= room.top();
        case MinYEdge: return m_anchor.top() + m_anchor.height() + total.height() <= room.bottom() + 1;
        case MinXEdge: return m_anchor.left() - total.width() >= room.left();
        default: return m_anchor.left() + m_anchor.width() + total.width() <= room.right() + 1;
        }
    };
    // Indexed by the edge's number, so it relies on the order MinX, MinY, MaxX, MaxY from 0.
    static constexpr int kOpposite[] = {MaxXEdge, MaxYEdge, MinXEdge, MinYEdge};
    if (edge < 0 || edge > 3)
        edge = MaxYEdge;
    // Flips only when the other side has the space; when neither has, the preferred side stays.
    // The opposite edge lies on the same axis, so the total size still holds.
    if (!fits(edge) && fits(kOpposite[edge]))
        edge = kOpposite[edge];
    m_edge = edge;

    QPoint topLeft;
    const QPoint centre(m_anchor.left() + m_anchor.width() / 2, m_anchor.top() + m_anchor.height() / 2);
    if (vertical) {
        // Centred on the anchor, then pushed back onto the screen. With a room from 0 to 999, a
        // width of 300 and a centre at 950, x is 800 and becomes 1000 - 300 = 700. The inner max
        // keeps the upper bound from falling below the lower one when the popover is wider than
        // the room, which std::clamp does not allow.
        const int x = std::clamp(centre.x() - total.width() / 2, room.left(), std::max(room.left(), room.right() + 1 - total.width()));
        topLeft = QPoint(x, edge == MaxYEdge ? m_anchor.top() - total.height() : m_anchor.top() + m_anchor.height());
    } else {
        const int y = std::clamp(centre.y() - total.height() / 2, room.top(), std::max(room.top(), room.bottom() + 1 - total.height()));
        topLeft = QPoint(edge == MinXEdge ? m_anchor.left() - total.width() : m_anchor.left() + m_anchor.width(), y);
    }
    m_window->edge = edge;
    // The arrow follows the anchor although the window was shifted: in the example above it lies
    // at 950 - 700 = 250 from the left.
    const int along = vertical ? centre.x() - topLeft.x() : centre.y() - topLeft.y();
    const int length = vertical ? total.width() : total.height();
    // Half the arrow's base plus the corner radius of 8 is kept free at both ends, so the base
    // never runs into a rounded corner.
    m_window->arrowAt = std::clamp(along, a + 8, std::max(a + 8, length - a - 8));
    // The size, edge and arrow position must all be set before applyShape(), which builds the mask
    // from them; contentOffset() reads the edge too.
    m_window->setGeometry(QRect(topLeft, total));
    m_window->applyShape();
    m_view->move(m_window->contentOffset());

    const bool wasShown = m_shown;
    m_shown = true;
    m_closing = false;
    // close() deletes the filter, so each new showing installs a fresh one, while a repeated show
    // keeps the one it has.
    if (!m_filter) {
        m_filter = new PressFilter(this);
        qApp->installEventFilter(m_filter);
    }
    if (wasShown)
        return;
    // Made transparent before show(), or the window would flash at full strength before fading in.
    if (m_animates)
        setViewAlpha(m_window, 0.0);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (m_animates) {
        AnimationContext::beginGrouping();
        AnimationContext::animate(m_window, AnimationContext::Property::Alpha, 1.0);
        AnimationContext::endGrouping();
    }
}

// Answers whether the press started a close. A transient popover reacts to a press in any window
// but its own, a semitransient one only to a press in the window that holds its anchor; other
// behaviours ignore presses.
bool NSPopover::outsidePress(QWidget* target)
{
    QWidget* top = target ? target->window() : nullptr;
    bool asks = false;
    if (m_behavior == Transient)
        asks = top != m_window.data();
    else if (m_behavior == Semitransient)
        asks = top && top == m_anchorWindow.data();
    return asks && performClose();
}

// The polite way to close: a delegate that answers popoverShouldClose: with false stops it, and
// one without that method counts as agreeing. True means that closing has begun, not that the
// window has gone, as a fade may still be running.
bool NSPopover::performClose()
{
    if (!m_shown || m_closing)
        return false;
    if (m_delegate && kx::ns::respondsToSelector(m_delegate, QByteArrayLiteral("popoverShouldClose:"))
        && !kx::ns::sendMessage(m_delegate, "popoverShouldClose:", {kx::ns::handleValue(handle())}).toBool())
        return false;
    close();
    return true;
}

// Closes without asking the delegate. During the fade m_shown stays true and m_closing marks the
// state, so a second call returns at once.
void NSPopover::close()
{
    if (!m_shown || m_closing)
        return;
    m_closing = true;
    delete m_filter;
    m_filter = nullptr;
    if (m_animates && m_window && m_window->isVisible()) {
        // The handler holds a reference, so the popover outlives the fade even if its last other
        // owner lets go meanwhile.
        kx::ns::Ref<NSPopover> keep(this);
        AnimationContext::beginGrouping();
        AnimationContext::setCompletionHandler([keep] { keep->finishClose(); });
        AnimationContext::animate(m_window, AnimationContext::Property::Alpha, 0.0);
        AnimationContext::endGrouping();
        return;
    }
    finishClose();
}

// Ends a close, at once or after the fade. The m_shown test lets the delegate hear of it once per
// showing.
void NSPopover::finishClose()
{
    if (!m_shown)
        return;
    m_shown = false;
    m_closing = false;
    if (m_window)
        m_window->hide();
    // The flags are cleared and the view returned before the delegate is told, so popoverDidClose:
    // finds a closed popover and may show it again.
    giveViewBack();
    if (m_delegate && kx::ns::respondsToSelector(m_delegate, QByteArrayLiteral("popoverDidClose:"))) {
        QVariantMap notification;
        notification.insert(QStringLiteral("name"), QStringLiteral("NSPopoverDidCloseNotification"));
        notification.insert(QStringLiteral("object"), kx::ns::handleValue(handle()));
        notification.insert(QStringLiteral("userInfo"), QVariantMap());
        kx::ns::sendMessage(m_delegate, "popoverDidClose:", {notification});
    }
}

// Undoes the borrowing done by showRelativeToRect(). A view that had no parent, or whose parent
// has been destroyed, stays a child of the popover's window.
void NSPopover::giveViewBack()
{
    if (!m_view)
        return;
    QWidget* view = m_view;
    m_view = nullptr;
    if (!m_viewParent)
        return;
    // A main window's content goes back as its central widget.
    auto* main = qobject_cast<QMainWindow*>(m_viewParent.data());
    // setCentralWidget() deletes the widget it replaces, so a main window that has got another one
    // meanwhile takes the view as a plain child with its old geometry.
    if (main && !main->centralWidget()) {
        main->setCentralWidget(view);
    } else {
        view->setParent(m_viewParent);
        view->setGeometry(m_viewGeometry);
        view->show();
    }
}

void NSPopover::keyFromWindow(int key, const QString& text)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        // The content's default and cancel buttons take these first.
        const QKeySequence sequence(key);
        if (m_view) {
            // The match is exact: Escape fires a shortcut set to Escape, while Return and Enter
            // are different keys. Shortcuts whose owner is hidden or disabled are passed over, and
            // the first match ends the search.
            for (QShortcut* shortcut : m_view->findChildren<QShortcut*>()) {
                QWidget* owner = qobject_cast<QWidget*>(shortcut->parent());
                if (shortcut->key() == sequence && shortcut->isEnabled() && owner && owner->isVisible() && owner->isEnabled()) {
                    Q_EMIT shortcut->activated();
                    return;
                }
            }
        }
    }
    NativeEvent::Fields fields;
    fields.type = NativeEvent::KeyDown;
    fields.characters = text;
    fields.charactersIgnoringModifiers = text;
    fields.window = handleOfView(m_window);
    kx::ns::Ref<NativeEvent> event = NativeEvent::make(fields);
    // Sent as a message rather than called directly, so that a runtime subclass of the popover can
    // answer keyDown: itself.
    kx::ns::sendMessage(handle(), "keyDown:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(event.get()))});
}

const kx::ns::Class* NSViewController::objectClass()
{
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* c = kx::ns::Class::registerClass(QStringLiteral("NSViewController"), kx::ns::Class::NSObject());
        c->metaclass()->addMethod("alloc", [](Handle, const QByteArray&, Args) -> QVariant {
            // alloc sent to a subclass has to make an object of that subclass, so the class comes
            // from the lookup in progress, with the plain class as the fallback.
            const kx::ns::Class* made = kx::ns::currentLookupClass() ? kx::ns::currentLookupClass()->instanceClass() : nullptr;
            return kx::ns::handleValue(kx::ns::handleOf(PopoverClasses::makeController(made ? made : NSViewController::objectClass())));
        }, "@@:");
        c->addMethod("view", [](Handle self, const QByteArray&, Args) -> QVariant {
            NSViewController* controller = NSViewController::fromHandle(self);
            return controller && controller->view() ? kx::ns::handleValue(handleOfView(controller->view())) : QVariant();
        }, "@@:");
        c->addMethod("setView:", [](Handle self, const QByteArray&, Args a) -> QVariant {
            if (NSViewController* controller = NSViewController::fromHandle(self))
                controller->setView(viewOfHandle(kx::ns::handleFromValue(a.value(0))));
            return {};
        }, "v@:@");
        return c;
    }();
    return cls;
}

const kx::ns::Class* NSPopover::objectClass()
{
    static const kx::ns::Class* const cls = [] {
        const kx::ns::Class* c = kx::ns::Class::registerClass(QStringLiteral("NSPopover"), kx::ns::Class::NSObject());
        c->metaclass()->addMethod("alloc", [](Handle, const QByteArray&, Args) -> QVariant {
            const kx::ns::Class* made = kx::ns::currentLookupClass() ? kx::ns::currentLookupClass()->instanceClass() : nullptr;
            return kx::ns::handleValue(kx::ns::handleOf(PopoverClasses::makePopover(made ? made : NSPopover::objectClass())));
        }, "@@:");
        // Wraps a handler so that it gets the popover itself; a handle that is not a popover's
        // answers an empty variant and the handler does not run.
        auto on = [](auto fn) {
            return [fn](Handle self, const QByteArray&, Args a) -> QVariant {
                NSPopover* popover = NSPopover::fromHandle(self);
                return popover ? fn(*popover, a) : QVariant();
            };
        };
        // The last string is the Objective-C type encoding: result, receiver, selector, then
        // arguments. It has to agree with what the handler reads and returns.
        c->addMethod("behavior", on([](NSPopover& p, Args) -> QVariant { return p.behavior(); }), "q@:");
        c->addMethod("setBehavior:", on([](NSPopover& p, Args a) -> QVariant { p.setBehavior(a.value(0).toInt()); return {}; }), "v@:q");
        c->addMethod("animates", on([](NSPopover& p, Args) -> QVariant { return p.animates(); }), "c@:");
        c->addMethod("setAnimates:", on([](NSPopover& p, Args a) -> QVariant { p.setAnimates(a.value(0).toBool()); return {}; }), "v@:c");
        c->addMethod("delegate", on([](NSPopover& p, Args) -> QVariant { return kx::ns::handleValue(p.delegate()); }), "@@:");
        c->addMethod("setDelegate:", on([](NSPopover& p, Args a) -> QVariant { p.setDelegate(kx::ns::handleFromValue(a.value(0))); return {}; }), "v@:@");
        c->addMethod("contentViewController", on([](NSPopover& p, Args) -> QVariant {
            return kx::ns::handleValue(p.contentViewController() ? p.contentViewController()->handle() : 0);
        }), "@@:");
        c->addMethod("setContentViewController:", on([](NSPopover& p, Args a) -> QVariant {
            // An argument that is not a view controller arrives here as null.
            p.setContentViewController(NSViewController::fromHandle(kx::ns::handleFromValue(a.value(0))));
            return {};
        }), "v@:@");
        c->addMethod("isShown", on([](NSPopover& p, Args) -> QVariant { return p.isShown(); }), "c@:");
        c->addMethod("showRelativeToRect:ofView:preferredEdge:", on([](NSPopover& p, Args a) -> QVariant {
            p.showRelativeToRect(a.value(0).toRectF(), viewOfHandle(kx::ns::handleFromValue(a.value(1))), a.value(2).toInt());
            return {};
        }), "v@:{CGRect={CGPoint=dd}{CGSize=dd}}@Q");
        c->addMethod("close", on([](NSPopover& p, Args) -> QVariant { p.close(); return {}; }), "v@:");
        c->addMethod("performClose:", on([](NSPopover& p, Args) -> QVariant { p.performClose(); return {}; }), "v@:@");
        // A responder: keys nobody handles end here.
        c->addMethod("keyDown:", [](Handle, const QByteArray&, Args) -> QVariant { return {}; }, "v@:@");
        return c;
    }();
    return cls;
}

void installPopoverMessages()
{
    // Each call registers its class and messages through a function-local static, so installing
    // again adds nothing.
    NSPopover::objectClass();
    NSViewController::objectClass();
}

} // namespace kx::ui::appkit
