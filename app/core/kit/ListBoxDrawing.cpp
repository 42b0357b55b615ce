#include "app/core/kit/ListBoxDrawing.h"

#include "shared/kit/AppKit.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/kernel/NativeEvent.h"
#include "platform/ui/appkit/NSGraphicsContext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

namespace Tarnkit {

namespace {

// The system's alternating row colours; the selector is chosen on the first call.
kx::ns::Ref<kx::ns::Object> alternatingColor(std::uint64_t index)
{
    const kx::ns::Class* color = kx::ns::Class::named(QStringLiteral("NSColor"));
    static const char* const selector = kx::ns::respondsToSelector(color, "alternatingContentBackgroundColors")
                                            ? "alternatingContentBackgroundColors"
                                            : "controlAlternatingRowBackgroundColors";
    // The answer may be the array's only owner: keep it while reading it.
    const QVariant answer = kx::ns::sendMessage(color, selector);
    auto* colors = dynamic_cast<kx::ns::Array*>(kx::ns::objectFromValue(answer));
    return colors && index < colors->count() ? colors->objectAtIndex(index) : kx::ns::Ref<kx::ns::Object>();
}

// The wheel event now being handled, as the parent widget receives it; from
// the turn of `rows` when no wheel event is current.
QWheelEvent parentWheel(QWidget* parent, int rows)
{
    QPoint angle(0, -rows * 120);
    QPoint pixels;
    QPointF global = QPointF(kx::ui::InputState::pointerPosition());
    const kx::ns::Ref<kx::ui::NativeEvent> current = kx::ui::InputState::currentEvent();
    if (current && current->type() == kx::ui::NativeEvent::ScrollWheel) {
        const kx::ui::NativeEvent::Fields& f = current->fields();
        if (f.hasPreciseScrollingDeltas) {
            pixels = QPoint(int(std::lround(f.scrollingDeltaX)), int(std::lround(f.scrollingDeltaY)));
            angle = pixels;
        } else {
            angle = QPoint(int(std::lround(f.scrollingDeltaX * 120)), int(std::lround(f.scrollingDeltaY * 120)));
        }
        global = parent->window()->mapToGlobal(f.locationInWindow);
    }
    return QWheelEvent(parent->mapFromGlobal(global), global, pixels, angle, Qt::NoButton,
                       QGuiApplication::keyboardModifiers(), Qt::NoScrollPhase, false);
}

} // namespace

void invalidateRow(kx::ui::ListBox& list, int row)
{
    const int height = list.rowHeight();
    int top = (row - list.scrollPosition()) * height;
    if (list.hasHeading())
        top += list.headerHeight();
    list.InvalidateRect(QRect(0, top, list.width(), height), true);
}

void drawAlternatingRows(kx::ui::ListBox&, kx::ui::Graphics& graphics, int row, int)
{
    graphics.setDrawingColor(radoColorFromNSColor(alternatingColor(0).get()));
    graphics.FillRectangle(0, 0, graphics.Width(), graphics.Height());
    if (row % 2 == 1) {
        graphics.setDrawingColor(radoColorFromNSColor(alternatingColor(1).get()));
        graphics.FillRectangle(0, 0, graphics.Width(), graphics.Height());
    }
}

void clearCellBackground(kx::ui::ListBox&, kx::ui::Graphics& graphics, int, int)
{
    kx::ui::appkit::setContextBlendMode(graphics.Handle(), kx::ui::appkit::kBlendModeClear);
    graphics.FillRectangle(0, 0, graphics.Width(), graphics.Height());
    kx::ui::appkit::setContextBlendMode(graphics.Handle(), kx::ui::appkit::kBlendModeNormal);
}

bool forwardScrollEventIfNotNeeded(kx::ui::ListBox& list, int rows)
{
    const int before = list.scrollPosition();
    list.setScrollPosition(before + rows);
    if (list.scrollPosition() != before)
        return false;
    QWidget* view = list.widget();
    QWidget* parent = view ? view->parentWidget() : nullptr;
    if (!parent)
        return false;
    // Each enclosing widget in turn until one takes it (the scrolling page a
    // list lies in, past the plain containers between), as the application
    // hands on a wheel nobody took.
    for (QWidget* to = parent; to; to = to->parentWidget()) {
        QWheelEvent wheel = parentWheel(to, rows);
        wheel.setAccepted(true);
        if (QCoreApplication::sendEvent(to, &wheel) && wheel.isAccepted())
            break;
        if (to->isWindow() || to->testAttribute(Qt::WA_NoMousePropagation))
            break;
    }
    return true;
}

} // namespace Tarnkit
