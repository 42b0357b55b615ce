// The list as a drop target: a drag is offered to the list as it enters,
// and only a drag the list took is shown over it, left or dropped.
#include "platform/ui/listbox/ListBoxView.h"

#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/InputDispatch.h"
#include "platform/ui/listbox/ListBox.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace kx::ui {

// The list's answer is kept in m_dragEntered, which gates the move, leave and drop handlers below,
// so a drag refused here reaches none of the list's later drag events.
void ListBoxView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_list) {
        event->ignore();
        return;
    }
    ListBox* list = m_list;
    DragItem item(event->mimeData(), toList(event->position()));
    Application::atBoundary([&] {
        // Event_DragEnter answers true to refuse, hence the negation; it is not called for a drag
        // that acceptsDrag turns down.
        m_dragEntered = list->acceptsDrag(item) && !list->Event_DragEnter(item, frameworkDragAction(event->proposedAction()));
    });
    if (m_dragEntered)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ListBoxView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!m_list || !m_dragEntered) {
        event->ignore();
        return;
    }
    ListBox* list = m_list;
    DragItem item(event->mimeData(), toList(event->position()));
    // A refusal holds for this move alone: m_dragEntered stays set, so the next move asks the list
    // again.
    bool refused = false;
    Application::atBoundary([&] { refused = list->Event_DragOver(item, frameworkDragAction(event->proposedAction())); });
    if (refused)
        event->ignore();
    else
        event->acceptProposedAction();
}

void ListBoxView::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
    if (!m_list || !m_dragEntered)
        return;
    // Cleared before the list is told, so the drag already counts as over while its handler runs.
    m_dragEntered = false;
    ListBox* list = m_list;
    // A leave event carries neither data nor position, so the item is built without them.
    DragItem item(nullptr, QPoint());
    Application::atBoundary([&] { list->Event_DragExit(item, DragItem::ActionDefault); });
}

void ListBoxView::dropEvent(QDropEvent* event)
{
    if (!m_list || !m_dragEntered) {
        event->ignore();
        return;
    }
    m_dragEntered = false;
    ListBox* list = m_list;
    DragItem item(event->mimeData(), toList(event->position()));
    // Accepted before the list's handler runs, so the handler has no say in the answer.
    event->acceptProposedAction();
    Application::atBoundary([&] { list->Event_DropObject(item, frameworkDragAction(event->proposedAction())); });
}

} // namespace kx::ui
