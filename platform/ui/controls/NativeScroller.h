// The one scroll bar behind every framework scroll bar, list box and text
// area ("RDOScroller"). Its groove is the native scroller's knob slot: each
// paint asks `drawKnobSlotInRect:highlight:` of the scroller's class; when a
// method answers (any value), the slot is its business and only the knob is
// drawn here; with no answer the style draws the groove as usual.
//
// The class's own method for that selector is the style's groove drawing
// (drawKnobSlot below), so a patch that replaces it can keep it reachable
// under another name and call it; it draws only while the scroller paints.
#pragma once

#include "platform/foundation/Runtime.h"

#include <QScrollBar>

class QPainter;

namespace kx::ui {

class NativeScroller : public QScrollBar {
public:
    explicit NativeScroller(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~NativeScroller() override;

    kx::ns::Handle handle() const { return kx::ns::Handle(quintptr(this)); }
    // The rectangle of the groove (knob slot) in the scroller.
    QRect knobSlotRect() const;
    // Draws the groove (track and arrows) into the paint under way; outside
    // a paint it does nothing.
    void drawKnobSlot(const QRectF& rect, bool highlight);
    // The scroller behind a live handle of the scroller class, else nullptr.
    static NativeScroller* ofHandle(kx::ns::Handle handle);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainter* m_painter = nullptr;
};

} // namespace kx::ui
