/*
 * Paints a scroll bar in two parts, so that a method of the native class can take over the groove.
 * The object registers its own address as its handle for as long as it lives, and ofHandle() turns
 * such a handle back into the object. paintEvent() lends its painter through m_painter while the
 * message is sent, which is what lets drawKnobSlot() draw into the same paint.
 */
#include "platform/ui/controls/NativeScroller.h"

#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/kernel/NativeMessages.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace kx::ui {

NativeScroller::NativeScroller(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
    kx::ns::NativeHandles::add(handle(), native::scrollerClass());
}

NativeScroller::~NativeScroller()
{
    kx::ns::NativeHandles::remove(handle());
}

QRect NativeScroller::knobSlotRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
}

NativeScroller* NativeScroller::ofHandle(kx::ns::Handle handle)
{
    const kx::ns::Class* cls = kx::ns::NativeHandles::classOf(handle);
    if (!cls || !cls->isSubclassOf(native::scrollerClass()))
        return nullptr;
    // The cast holds because a scroller's handle is its own address; the class check above keeps
    // out handles of other classes.
    return reinterpret_cast<NativeScroller*>(quintptr(handle));
}

void NativeScroller::drawKnobSlot(const QRectF&, bool)
{
    if (!m_painter)
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SubControls(QStyle::SC_All) & ~QStyle::SubControls(QStyle::SC_ScrollBarSlider);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, m_painter, this);
}

void NativeScroller::paintEvent(QPaintEvent*)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    // QScrollBar's own option names no parts: its paint adds them, as here.
    option.subControls = QStyle::SC_All;
    const QRect slot = knobSlotRect();
    const bool highlight = underMouse();
    QPainter painter(this);
    QVariant answer;
    // The painter is a local of this call, so the pointer is cleared right after the message and
    // must not be kept.
    m_painter = &painter;
    Application::atBoundary([&] { answer = sendNative(handle(), "drawKnobSlotInRect:highlight:", {QRectF(slot), highlight}); });
    m_painter = nullptr;
    // Validity is tested, not truth: an answer of false still leaves the groove to the method.
    if (answer.isValid()) {
        // The slot is the method's: only the knob is drawn here.
        option.subControls = QStyle::SC_ScrollBarSlider;
    }
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
}

} // namespace kx::ui
