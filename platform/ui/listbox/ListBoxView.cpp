/*
 * Shows the list in a QTableView that keeps Qt's scrolling, header and editor handling but leaves
 * painting, selection and clicks to the list. Input events are turned into list coordinates,
 * offered to the list's event hooks first, and handled by default only where a hook did not take
 * them. m_pressTracked and m_pressRow carry a press over to the moves and the release that follow
 * it. The methods test m_list before they use it, and calls that raise the list's events run
 * inside Application::atBoundary.
 */
#include "platform/ui/listbox/ListBoxView.h"

#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/CanvasView.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/listbox/ListBoxDelegate.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/kernel/NativeMessages.h"
#include "platform/ui/controls/NativeScroller.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

namespace kx::ui {

// Switches off the table features the list provides itself. Selection is kept in the model's rows
// and not in Qt's selection model, and with no edit triggers an editor opens only when code asks
// for it.
ListBoxView::ListBoxView(ListBox* list, QWidget* parent)
    : QTableView(parent), m_list(list), m_painter(*list),
      m_vertical(new NativeScroller(Qt::Vertical)), m_horizontal(new NativeScroller(Qt::Horizontal))
{
    setVerticalScrollBar(m_vertical);
    setHorizontalScrollBar(m_horizontal);
    setModel(&list->model());
    setItemDelegate(new ListBoxDelegate(list, this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The low minimums let the list set very small rows, and columns of width 0, without Qt
    // widening them.
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    // Scrolling per item makes the vertical bar count rows, while the horizontal one counts
    // pixels.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The cells are drawn into a layer of their own; the background is painted (or not) by paintEvent.
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (!m_list)
            return;
        ListBox* list = m_list;
        Application::atBoundary([&] {
            // A true answer means the handler has dealt with the click, so neither the direction
            // nor the order changes.
            if (list->Event_SortColumn(column))
                return;
            // Another click on the sorted column turns the order round (1 becomes -1); a click on
            // a different column keeps that column's sorting direction as it stands. The direction
            // is set before Sort so that the sort uses it.
            if (list->sortedColumn() == column)
                list->setColumnSortDirection(-list->columnSortDirection());
            list->setSortedColumn(column);
            list->Sort();
        });
    });
}

ListBoxView::~ListBoxView() = default;

ListBoxView* ListBoxView::ofHandle(kx::ns::Handle handle)
{
    // The class is tested before the handle is treated as a pointer: it is a plain number, and
    // only one of the list box view class may be read as a QWidget. Otherwise the answer is null.
    const kx::ns::Class* cls = kx::ns::NativeHandles::classOf(handle);
    if (!cls || !cls->isSubclassOf(native::listboxViewClass()))
        return nullptr;
    return dynamic_cast<ListBoxView*>(reinterpret_cast<QWidget*>(quintptr(handle)));
}

bool ListBoxView::opaque() const
{
    return m_list && !m_list->transparent();
}

QPoint ListBoxView::viewportOffset() const
{
    // The viewport starts below the column header, so with a header 24 high and no frame this is
    // (0, 24). toList adds it to a viewport point, and painting and the editor's placing subtract
    // it from list coordinates.
    return viewport()->geometry().topLeft();
}

QPoint ListBoxView::toList(QPointF viewportPoint) const
{
    return viewportPoint.toPoint() + viewportOffset();
}

void ListBoxView::setFloatingScrollbars(bool floating)
{
    // Turning floating off deletes both bars, and their connections go with them. Turning it on a
    // second time finds the bars there and only places them again.
    if (!floating) {
        delete m_floatVertical;
        delete m_floatHorizontal;
        return;
    }
    if (!m_floatVertical) {
        m_floatVertical = new NativeScroller(Qt::Vertical, this);
        m_floatHorizontal = new NativeScroller(Qt::Horizontal, this);
        // The hidden bars keep the range the table computes; the floating ones follow them both ways.
        for (auto [own, floater] : {std::pair{static_cast<QScrollBar*>(m_vertical), m_floatVertical.data()},
                                    std::pair{static_cast<QScrollBar*>(m_horizontal), m_floatHorizontal.data()}}) {
            // The floating bar starts from the state the hidden one has now, as signals report
            // only later changes. The range goes first because setValue is clamped to it.
            floater->setRange(own->minimum(), own->maximum());
            floater->setPageStep(own->pageStep());
            floater->setValue(own->value());
            connect(own, &QScrollBar::rangeChanged, floater, [this, own, floater](int min, int max) {
                floater->setRange(min, max);
                // A scroll bar has no signal for its page step, so it is copied whenever the range
                // changes.
                floater->setPageStep(own->pageStep());
                placeFloatingScrollbars();
            });
            // The two connections form no endless loop: a bar emits valueChanged only when its
            // value really changes.
            connect(own, &QScrollBar::valueChanged, floater, &QScrollBar::setValue);
            connect(floater, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
        }
    }
    placeFloatingScrollbars();
}

void ListBoxView::placeFloatingScrollbars()
{
    if (!m_floatVertical || !m_list)
        return;
    const QRect area = viewport()->geometry();
    const int thickness = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // QRect's right and bottom are inclusive, hence the + 1: an area from 0 with width 200 and
    // bars 16 thick puts the vertical bar at 184. The horizontal bar is shorter by one thickness,
    // leaving the corner to the vertical one.
    m_floatVertical->setGeometry(area.right() + 1 - thickness, area.top(), thickness, area.height());
    m_floatHorizontal->setGeometry(area.left(), area.bottom() + 1 - thickness, area.width() - thickness, thickness);
    // Shown only if the list wants the bar and there is something to scroll.
    m_floatVertical->setVisible(m_list->hasVerticalScrollbar() && m_vertical->maximum() > 0);
    m_floatHorizontal->setVisible(m_list->hasHorizontalScrollbar() && m_horizontal->maximum() > 0);
    // Raised above the viewport, which is a sibling widget and would cover them.
    m_floatVertical->raise();
    m_floatHorizontal->raise();
}

// Paints in layers: the background if the view is opaque, the cells of the dirty area, then the
// focus ring. Whether to fill is asked of the native view by message, and the list's own
// transparent setting decides when no valid answer comes back.
void ListBoxView::paintEvent(QPaintEvent* event)
{
    if (!m_list)
        return;
    ListBox* list = m_list;
    Application::atBoundary([&] {
        const kx::ns::Handle handle = list->handle();
        const QVariant opaque = sendNative(handle, "isOpaque");
        const bool fill = opaque.isValid() ? opaque.toBool() : !list->transparent();
        QPainter painter(viewport());
        if (fill)
            painter.fillRect(event->rect(), palette().color(QPalette::Base));
        const QImage& layer = m_painter.paint(viewport()->size(), devicePixelRatioF(), event->rect());
        // The layer holds just the dirty area, so it goes at its own origin and not at the
        // viewport's corner.
        painter.drawImage(m_painter.layerOrigin(), layer);
        // A view that shows only in part (a list as tall as its rows inside a
        // scroll view) gets no ring: its edges lie out of sight, and a mask of
        // its whole height would cost in proportion to it at every paint.
        if (hasFocus() && showsWhole()) {
            // What the view's mask fills is the ring's shape: the mask covers
            // the whole view, the ring is drawn where the rows are.
            const double ratio = devicePixelRatioF();
            QImage mask(size() * ratio, QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            {
                Graphics g(&mask, ratio);
                // From here until the exchange back, the mask drawing goes to this Graphics. The
                // previous one must come back on an exception too, or later drawing would be sent
                // to a Graphics that no longer exists.
                Graphics* outer = CanvasView::exchangeFocusRingMask(&g);
                try {
                    sendNative(handle, "drawFocusRingMask");
                } catch (...) {
                    CanvasView::exchangeFocusRingMask(outer);
                    throw;
                }
                CanvasView::exchangeFocusRingMask(outer);
                g.end();
            }
            const QColor colour = palette().highlight().color();
            // The ring is worked out from the mask again only when the mask or the colour differs
            // from last time. Its width is 3 points in device pixels, so 6 at a ratio of 2.
            if (mask != m_ringMask || colour != m_ringColour || m_ring.isNull()) {
                m_ringMask = mask;
                m_ringColour = colour;
                m_ring = CanvasView::ringFromMask(mask, colour, int(std::lround(3 * ratio)));
                m_ring.setDevicePixelRatio(ratio);
            }
            // The mask is as large as the whole view, header included, while the painter starts at
            // the viewport, so the ring is moved back by the offset.
            if (!m_ring.isNull())
                painter.drawImage(QPointF(-viewportOffset()), m_ring);
        }
    });
}

bool ListBoxView::showsWhole() const
{
    // The view's rectangle carried up through its ancestors, cut by each.
    QRect shown = rect();
    for (const QWidget* w = this; w->parentWidget() && !w->isWindow(); w = w->parentWidget())
        shown = shown.translated(w->pos()) & w->parentWidget()->rect();
    // Cutting can only shrink the rectangle, so an equal size means no ancestor hides a part. A
    // list 1000 high in a page that shows 300 of it comes out as 300 and fails.
    return shown.size() == size();
}

void ListBoxView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_list)
        return;
    ListBox* list = m_list;
    const QPoint p = toList(event->position());
    Application::atBoundary([&] {
        // A true answer makes this a tracked press: later moves go to MouseDrag and the release to
        // MouseUp, while focus, selection and row dragging are left out.
        if (list->Event_MouseDown(p.x(), p.y())) {
            m_pressTracked = true;
            return;
        }
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        const int row = list->RowFromXY(p.x(), p.y());
        const int column = list->ColumnFromXY(p.x(), p.y());
        // Remembered for mouseMoveEvent, which starts a row drag from here. A press below the rows
        // stores a negative row, which rules a drag out.
        m_pressRow = row;
        m_pressAt = p;
        if (row < 0 || column < 0) {
            // A press off the cells is still passed to the list, with -1 for row and column and
            // the point in list coordinates; for a cell the point is relative to the cell.
            list->userClick(-1, -1, p.x(), p.y(), event->modifiers(), false, false);
            return;
        }
        const QRect cell = list->cellRect(row, column);
        const QPoint local = p - cell.topLeft();
        const ListBoxPainter::CellLayout parts = m_painter.layout(row, column, cell.size());
        // Tested against the triangle as last painted, since the disclosure hook may have moved
        // it.
        const bool onTriangle = column == 0 && m_painter.triangleAt(row, cell.size()).contains(local);
        // The box takes clicks 2 points around it as well, so 14 by 14 becomes 18 by 18.
        const bool onCheckBox = !parts.checkBox.isEmpty() && parts.checkBox.adjusted(-2, -2, 2, 2).contains(local);
        list->userClick(row, column, local.x(), local.y(), event->modifiers(), onTriangle, onCheckBox);
    });
}

void ListBoxView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_list)
        return;
    ListBox* list = m_list;
    const QPoint p = toList(event->position());
    Application::atBoundary([&] {
        // Tested first, as a tracked press keeps its moves to itself, with no regard to buttons or
        // distance.
        if (m_pressTracked) {
            list->Event_MouseDrag(p.x(), p.y());
            return;
        }
        if (event->buttons() == Qt::NoButton) {
            list->Event_MouseMove(p.x(), p.y());
            return;
        }
        // The pointer must travel the platform's drag distance from the press, horizontal and
        // vertical added together, so a slightly shaky click does not become a drag.
        if (m_pressRow >= 0 && (p - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            const int row = m_pressRow;
            // Cleared before the handler runs, so one press starts at most one drag, even if
            // DragRow declines it.
            m_pressRow = -1;
            // The drag's rectangle spans the row from its first cell to its last.
            DragItem drag(this, list->cellRect(row, 0).united(list->cellRect(row, list->columnCount() - 1)));
            if (list->Event_DragRow(drag, row))
                drag.Drag();
        }
    });
}

void ListBoxView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Cleared for every release, so that a later move cannot drag a row from an old press.
    m_pressRow = -1;
    if (!m_list || !m_pressTracked)
        return;
    // Cleared before MouseUp is raised, so a handler that causes more mouse events finds the press
    // over.
    m_pressTracked = false;
    ListBox* list = m_list;
    const QPoint p = toList(event->position());
    Application::atBoundary([&] { list->Event_MouseUp(p.x(), p.y()); });
}

void ListBoxView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a click like the first, then the double click.
    mousePressEvent(event);
    // Tested after the press, whose handlers have just run. If MouseDown took the second press, it
    // is tracked and there is no double click.
    if (!m_list || m_pressTracked)
        return;
    ListBox* list = m_list;
    const QPoint p = toList(event->position());
    Application::atBoundary([&] {
        const int row = list->RowFromXY(p.x(), p.y());
        const int column = list->ColumnFromXY(p.x(), p.y());
        // Double clicking a text field cell opens its editor in place of raising DoubleClick;
        // other cells, and the area off the cells, raise the event.
        if (row >= 0 && column >= 0 && list->cellType(row, column) == ListBoxCellType::TextField) {
            // The second press may have opened the editor already.
            if (list->editingRow() != row || list->editingColumn() != column)
                list->EditCell(row, column);
            return;
        }
        list->Event_DoubleClick();
    });
}

void ListBoxView::wheelEvent(QWheelEvent* event)
{
    if (!m_list)
        return;
    ListBox* list = m_list;
    const QPoint p = toList(event->position());
    bool consumed = false;
    Application::atBoundary([&] {
        // Qt reports 120 per wheel notch, positive away from the user. The handler gets whole
        // notches with the sign turned, so 120 arrives as -1 and -240 as 2; a finer step such as
        // 60 divides to 0.
        consumed = list->Event_MouseWheel(p.x(), p.y(), -event->angleDelta().x() / 120, -event->angleDelta().y() / 120);
    });
    // Accepted whatever happens here: an ignored wheel would go on to the
    // view itself and raise MouseWheel again.
    event->accept();
    if (consumed)
        return;
    if (!scrollsToward(*event)) {
        // Nothing to scroll that way: the wheel is the enclosing view's (a
        // settings page the list lies in), as a native list hands it on.
        passWheelOn(*event);
        return;
    }
    QTableView::wheelEvent(event);
    // Accepted once more because the base class may have changed the flag.
    event->accept();
}

bool ListBoxView::scrollsToward(const QWheelEvent& event) const
{
    // Devices that report only pixels leave the angle empty; their pixel delta is used for the
    // direction instead.
    const QPoint delta = event.angleDelta().isNull() ? event.pixelDelta() : event.angleDelta();
    // The bar the table view would move: the wider delta's.
    const bool horizontal = std::abs(delta.x()) > std::abs(delta.y());
    const QScrollBar* bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
    const int toward = horizontal ? delta.x() : delta.y();
    // No bar, no movement or an empty range all mean that the wheel is passed on. At the end of
    // its range a bar also answers false for further turning that way, but true for the way back.
    if (!bar || toward == 0 || bar->minimum() >= bar->maximum())
        return false;
    // A positive delta goes toward the top (or the left).
    return toward > 0 ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
}

void ListBoxView::passWheelOn(const QWheelEvent& event)
{
    // Each enclosing widget in turn until one takes it, as the application
    // hands on a wheel nobody took; a copy sent is handed on by nobody else.
    QWidget* from = viewport();
    QPointF at = event.position();
    for (QWidget* to = parentWidget(); to; to = to->parentWidget()) {
        // The point is carried along step by step, as each receiver expects it in its own
        // coordinates.
        at = from->mapTo(to, at);
        from = to;
        QWheelEvent passed(at, event.globalPosition(), event.pixelDelta(), event.angleDelta(), event.buttons(),
                           event.modifiers(), event.phase(), event.inverted(), event.source(), event.pointingDevice());
        passed.setTimestamp(event.timestamp());
        if (QCoreApplication::sendEvent(to, &passed) && passed.isAccepted())
            return;
        // Stops at the window, or at a widget that keeps mouse events from its parents, even if
        // nobody took the wheel.
        if (to->isWindow() || to->testAttribute(Qt::WA_NoMousePropagation))
            return;
    }
}

void ListBoxView::keyPressEvent(QKeyEvent* event)
{
    // KeyDown ran in the control's input filter already; what it left is ours.
    if (!m_list) {
        event->ignore();
        return;
    }
    ListBox* list = m_list;
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const int current = list->listIndex();
    const int last = list->listCount() - 1;
    // One row less than a page keeps a row of the old page in sight: 10 visible rows move by 9. It
    // is never less than 1, so the keys work in a very low list.
    const int page = std::max(1, list->visibleRowCount() - 1);
    // -2 stands for a key that does not move the selection; -1 will not do, as it is what an empty
    // list gives for `last`.
    int target = -2;
    switch (event->key()) {
    // With nothing selected, Up starts at the last row and Down at the first. Otherwise both stop
    // at the ends and do not wrap.
    case Qt::Key_Up: target = current < 0 ? last : std::max(0, current - 1); break;
    case Qt::Key_Down: target = current < 0 ? 0 : std::min(last, current + 1); break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = last; break;
    case Qt::Key_PageUp: target = std::max(0, (current < 0 ? 0 : current) - page); break;
    case Qt::Key_PageDown: target = std::min(last, (current < 0 ? 0 : current) + page); break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Right expands a folder and Left collapses it. On a plain row, or with no selection, the
        // target stays -2 and the key is ignored below.
        if (current >= 0 && list->rowIsFolder(current)) {
            Application::atBoundary([&] { list->setExpanded(current, event->key() == Qt::Key_Right); });
            event->accept();
            return;
        }
        break;
    default: break;
    }
    if (target == -2 || last < 0) {
        // Ignoring the event lets Qt offer the key to the parent widget; this also happens to the
        // arrow keys in an empty list.
        event->ignore();
        return;
    }
    Application::atBoundary([&] { list->userMoveSelection(target, extend); });
    event->accept();
}

void ListBoxView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    if (!m_list)
        return;
    ListBox* list = m_list;
    // The point in the list's coordinates, the view being the list's own widget.
    const QPoint p = event->pos() + viewportOffset();
    Application::atBoundary([&] {
        // Both callbacks go to the list: the first fills the menu, the second receives the chosen
        // item.
        ContextualMenu::run(
            this, p, [list](MenuItem& base, int x, int y) { return list->Event_ConstructContextualMenu(base, x, y); },
            [list](MenuItem& item) { return list->Event_ContextualMenuAction(item); });
    });
}

void ListBoxView::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    // Sent only if hideEvent has set the flag, so the two messages come in turn and a repeated
    // show sends nothing. The flag changes before the message, so a handler that hides the view
    // again finds it up to date.
    if (m_list && m_wasHidden) {
        m_wasHidden = false;
        const kx::ns::Handle handle = m_list->handle();
        Application::atBoundary([&] { sendNative(handle, "viewDidUnhide"); });
    }
}

void ListBoxView::hideEvent(QHideEvent* event)
{
    QTableView::hideEvent(event);
    if (m_list && !m_wasHidden) {
        m_wasHidden = true;
        const kx::ns::Handle handle = m_list->handle();
        Application::atBoundary([&] { sendNative(handle, "viewDidHide"); });
    }
}

void ListBoxView::resizeEvent(QResizeEvent* event)
{
    // The scroll area forwards its viewport's resizes here.
    QTableView::resizeEvent(event);
    if (!m_list)
        return;
    // Percentages and shares depend on the list's width, so the columns are worked out again, and
    // then the floating bars follow the new viewport.
    m_list->applyColumnWidths();
    placeFloatingScrollbars();
}

void ListBoxView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (m_list && event->type() == QEvent::EnabledChange)
        viewport()->update();
}

void ListBoxView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The base class closes the editor first, then the list learns that the edit is over. This
    // runs for a cancel as well as after a commit, where setModelData has already handed over the
    // text, so no text is given here.
    QTableView::closeEditor(editor, hint);
    if (!m_list)
        return;
    ListBox* list = m_list;
    Application::atBoundary([&] { list->editEnded(false, {}); });
}

void ListBoxView::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The layer is drawn whole from the first visible row, not shifted.
    viewport()->update();
}

bool ListBoxView::viewportEvent(QEvent* event)
{
    if (m_list && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPoint p = toList(help->pos());
        const int row = m_list->RowFromXY(p.x(), p.y());
        const int column = m_list->ColumnFromXY(p.x(), p.y());
        // A point off the cells gives an empty tip, which hides one still showing from another
        // cell.
        const QString tip = row >= 0 && column >= 0 ? m_list->cellHelpTag(row, column) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // Reported as handled, so the table does not go on to show a tip of its own.
        return true;
    }
    return QTableView::viewportEvent(event);
}

} // namespace kx::ui
