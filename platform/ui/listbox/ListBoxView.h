// The list box's widget: a table view over the list's model whose horizontal
// header is the heading. It draws the cells through ListBoxPainter, turns
// the pointer over its rows into the list's clicks, drags and events in the
// list's coordinates (the heading included), scrolls by whole rows, and asks
// the native side at its moments (see ListBox).
#pragma once

#include "platform/foundation/Class.h"
#include "platform/ui/listbox/ListBoxPainter.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QTableView>

namespace kx::ui {

class ListBox;
class NativeScroller;

class ListBoxView : public QTableView {
public:
    ListBoxView(ListBox* list, QWidget* parent);
    ~ListBoxView() override;

    // The view behind a live list view's handle; nullptr for anything else.
    static ListBoxView* ofHandle(kx::ns::Handle handle);
    // Whether the view fills its background: a list does unless it is transparent.
    bool opaque() const;

    void detach() { m_list = nullptr; }
    ListBoxPainter& painter() { return m_painter; }
    // Where the viewport's top-left lies in the list's coordinates.
    QPoint viewportOffset() const;
    NativeScroller* verticalScroller() const { return m_vertical; }
    NativeScroller* horizontalScroller() const { return m_horizontal; }
    // Floating scroll bars lie over the rows; the view's own are hidden then.
    void setFloatingScrollbars(bool floating);
    void placeFloatingScrollbars();
    // Lays the rows out now (scroll ranges included), not when the loop comes round.
    void layoutNow() { updateGeometries(); }
    // Opens the cell's editor; false when it cannot be edited.
    bool startEdit(const QModelIndex& index) { return edit(index, QAbstractItemView::AllEditTriggers, nullptr); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    QPoint toList(QPointF viewportPoint) const;
    // Whether the wheel finds something to scroll in its direction.
    bool scrollsToward(const QWheelEvent& event) const;
    // Hands the wheel to the enclosing widgets, nearest first.
    void passWheelOn(const QWheelEvent& event);
    // Whether no enclosing widget cuts the view off.
    bool showsWhole() const;

    ListBox* m_list;
    ListBoxPainter m_painter;
    NativeScroller* m_vertical;
    NativeScroller* m_horizontal;
    QPointer<NativeScroller> m_floatVertical;
    QPointer<NativeScroller> m_floatHorizontal;
    // A press on a row that may become a drag of it.
    QPoint m_pressAt;
    int m_pressRow = -1;
    bool m_pressTracked = false;
    bool m_dragEntered = false;
    bool m_wasHidden = false;
    // The focus ring of the last mask: the mask is asked at every paint, the
    // ring made again only when it changed.
    QImage m_ringMask;
    QColor m_ringColour;
    QImage m_ring;
};

} // namespace kx::ui
