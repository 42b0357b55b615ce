// The one scroll bar behind every framework scroll bar, list box and text
// area ("RDOScroller"). Its groove is the native scroller's knob slot: each
// paint asks `drawKnobSlotInRect:highlight:` of the scroller's class; when a
// method answers (any value), the slot is its business and only the knob is
// drawn here; with no answer the style draws the groove as usual.
#pragma once

#include "platform/foundation/Runtime.h"

#include <QScrollBar>

namespace kx::ui {

class NativeScroller : public QScrollBar {
public:
    explicit NativeScroller(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~NativeScroller() override;

    kx::ns::Handle handle() const { return kx::ns::Handle(quintptr(this)); }
    // The rectangle of the groove (knob slot) in the scroller.
    QRect knobSlotRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kx::ui
