// Input that reaches a control's or window's widget, turned into the
// framework's events: an event filter on the widget, so any widget class (a
// line edit, a button, a plain area) raises them without being subclassed.
// Every event enters program code at the event boundary. Internal to the layer.
#pragma once

#include "platform/ui/kernel/Application.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/kernel/KeyText.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWheelEvent>
#include <QWidget>

namespace kx::ui {

// The drag action as the framework numbers it.
inline int frameworkDragAction(Qt::DropAction action)
{
    // Any action other than these three, Qt::IgnoreAction included, becomes ActionDefault.
    switch (action) {
    case Qt::CopyAction: return DragItem::ActionCopy;
    case Qt::MoveAction: return DragItem::ActionMove;
    case Qt::LinkAction: return DragItem::ActionLink;
    default: return DragItem::ActionDefault;
    }
}

// The filter is a child of the widget and is deleted with it, while the target is a plain pointer
// that must stay valid as long as the widget gets events. Answering true from the filter stops Qt
// from handing the event to the widget, so each case of dispatch() also decides whether the
// widget's own behaviour still happens.
template <typename Target>
class InputDispatch final : public QObject {
public:
    InputDispatch(Target* target, QWidget* widget) : QObject(widget), m_target(target), m_widget(widget)
    {
        widget->installEventFilter(this);
        // Without tracking Qt sends moves only while a button is down, and Event_MouseMove is
        // raised only when none is.
        widget->setMouseTracking(true);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Moves, resizes and paints of thousands of children pass through
        // here: only input enters the boundary, which costs an allocation.
        if (watched != m_widget || !isInput(event->type()))
            return false;
        bool consumed = false;
        Application::atBoundary([&] { consumed = dispatch(event); });
        return consumed;
    }

private:
    // The events dispatch() turns into framework events; keep the two lists alike.
    static bool isInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

    bool dispatch(QEvent* event)
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint p = mouse->position().toPoint();
            // A double click also counts as a mouse down, so the target gets Event_MouseDown for
            // it before doubleClicked, whatever the first answers. The requires test leaves the
            // call out for targets that have no doubleClicked.
            const bool claimed = m_target->Event_MouseDown(p.x(), p.y());
            if constexpr (requires { m_target->doubleClicked(0, 0); })
                if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton)
                    m_target->doubleClicked(p.x(), p.y());
            if (claimed) {
                // Claiming the press is what routes the following moves to Event_MouseDrag and the
                // release to Event_MouseUp. After an unclaimed press neither is raised and the
                // widget handles the mouse itself.
                m_tracking = true;
                // A contextual click the control took for itself is not also
                // its contextual-menu request: the menu that Qt asks for
                // right after the press does not open.
                m_contextualClaimed = event->type() == QEvent::MouseButtonPress && InputState::isContextualClick();
                return true;
            }
            // Clears an older claim, so that it cannot suppress the menu that belongs to this
            // press.
            m_contextualClaimed = false;
            return false;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint p = mouse->position().toPoint();
            if (m_tracking) {
                m_target->Event_MouseDrag(p.x(), p.y());
                return true;
            }
            // With a button held but the press not claimed, the move raises nothing: it is neither
            // a drag nor a plain move.
            if (mouse->buttons() == Qt::NoButton)
                m_target->Event_MouseMove(p.x(), p.y());
            return false;
        }
        case QEvent::MouseButtonRelease: {
            if (!m_tracking)
                return false;
            // Cleared before the handler runs, so moves that arrive while Event_MouseUp is still
            // busy are no longer taken for drags.
            m_tracking = false;
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            m_target->Event_MouseUp(p.x(), p.y());
            return true;
        }
        case QEvent::Enter:
            m_target->Event_MouseEnter();
            return false;
        case QEvent::Leave:
            m_target->Event_MouseExit();
            return false;
        case QEvent::Wheel: {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint p = wheel->position().toPoint();
            // Lines, positive toward the end of the document (down, right).
            const int dx = -wheel->angleDelta().x() / 120;
            // Qt reports a notch toward the user as -120, so an angle of -240 gives dy = 2, two
            // lines down.
            const int dy = -wheel->angleDelta().y() / 120;
            // A true answer keeps the wheel from scrolling the widget as well.
            return m_target->Event_MouseWheel(p.x(), p.y(), dx, dy);
        }
        case QEvent::KeyPress: {
            const QString key = keyText(*static_cast<QKeyEvent*>(event));
            // A key without text for the framework raises nothing and goes on to the widget. When
            // the handler answers true, the widget never sees the key; a line edit, for example,
            // does not insert it.
            return !key.isEmpty() && m_target->Event_KeyDown(key);
        }
        case QEvent::KeyRelease: {
            const QString key = keyText(*static_cast<QKeyEvent*>(event));
            if (!key.isEmpty())
                m_target->Event_KeyUp(key);
            return false;
        }
        case QEvent::FocusIn:
            if constexpr (requires { m_target->Event_GotFocus(); })
                m_target->Event_GotFocus();
            return false;
        case QEvent::FocusOut:
            if constexpr (requires { m_target->Event_LostFocus(); })
                m_target->Event_LostFocus();
            return false;
        case QEvent::ContextMenu:
            // Only a request made with the mouse is dropped, and only once. One made from the
            // keyboard still opens the menu after a claimed click.
            if (m_contextualClaimed && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse) {
                m_contextualClaimed = false;
                return true;
            }
            if constexpr (requires { m_target->Event_ConstructContextualMenu(std::declval<MenuItem&>(), 0, 0); }) {
                const auto* request = static_cast<QContextMenuEvent*>(event);
                // The callbacks capture the target instead of this filter, so they do not depend
                // on the filter while the menu is open.
                Target* target = m_target;
                return ContextualMenu::run(
                    m_widget, request->pos(),
                    [target](MenuItem& base, int x, int y) { return target->Event_ConstructContextualMenu(base, x, y); },
                    [target](MenuItem& item) { return target->Event_ContextualMenuAction(item); });
            }
            return false;
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            DragItem item(drag->mimeData(), drag->position().toPoint());
            // Event_DragEnter answers true to refuse the drag, hence the negation. It is not
            // raised at all when acceptsDrag already says no. The result holds until the drag
            // leaves or drops.
            m_dragEntered = m_target->acceptsDrag(item) && !m_target->Event_DragEnter(item, frameworkDragAction(drag->proposedAction()));
            if (m_dragEntered)
                drag->acceptProposedAction();
            else
                drag->ignore();
            // Consumed whether accepted or refused, so a widget with drop handling of its own does
            // not act on the drag too.
            return true;
        }
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!m_dragEntered) {
                drag->ignore();
                return true;
            }
            DragItem item(drag->mimeData(), drag->position().toPoint());
            // True refuses the drop at this position only. m_dragEntered stays set, so the next
            // move asks again.
            if (m_target->Event_DragOver(item, frameworkDragAction(drag->proposedAction())))
                drag->ignore();
            else
                drag->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave: {
            if (m_dragEntered) {
                m_dragEntered = false;
                // Qt's leave event carries neither data nor a position, so the handler gets an
                // empty item.
                DragItem item(nullptr, QPoint());
                m_target->Event_DragExit(item, DragItem::ActionDefault);
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!m_dragEntered) {
                drop->ignore();
                return true;
            }
            // A drop ends the drag without a leave event; left set, the flag would outlive the
            // drag it describes.
            m_dragEntered = false;
            DragItem item(drop->mimeData(), drop->position().toPoint());
            drop->acceptProposedAction();
            m_target->Event_DropObject(item, frameworkDragAction(drop->proposedAction()));
            return true;
        }
        default:
            return false;
        }
    }

    Target* m_target;
    QWidget* m_widget;
    // True from a claimed press until the next release.
    bool m_tracking = false;
    // The last press was a contextual click that the target claimed; the next mouse request for a
    // menu is swallowed.
    bool m_contextualClaimed = false;
    // The current drag was accepted on entry; while false, moves and drops are refused without
    // asking the target.
    bool m_dragEntered = false;
};

} // namespace kx::ui
