// The selection rectangle behind the document: a canvas in the clip view
// that either paints a colour itself or shows a native visual-effect view
// with the selection material (made when the canvas opens), full width with
// square corners or inset with rounded ones. Values set before the canvas
// opens are stored and applied at its opening.
#include "app/controls/lists/TWScrollView.h"

#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/ControlHelpers.h"
#include "shared/kit/KitStartup.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/Availability.h"

#include <cmath>
#include <optional>

namespace {


// Whether the effect view answers setEmphasized:, asked once per process.
std::optional<bool>& emphasisSupported()
{
    // An empty optional means not asked yet, which keeps it apart from a stored answer of false.
    static std::optional<bool> supported;
    return supported;
}

void setCornerRadius(kx::ns::Handle view, double radius)
{
    if (kx::ns::Object* layer = kx::ns::objectFromValue(kx::ns::sendMessage(view, "layer")))
        kx::ns::sendMessage(layer, "setCornerRadius:", {radius});
}

} // namespace

TWScrollView::selectionStyleValue TWScrollView::systemStyle()
{
    return Tarnkit::operatingSystemisAtLeastBigSur ? selectionStyleValue::roundedInset : selectionStyleValue::fullWidth;
}

// Until this runs the effect view handle is 0, and the background and style setters store their
// value and return early. Once the view exists, the same setters are called again with the stored
// values to carry out their native part.
void TWScrollView::selectionRect_Open(kx::ui::Control& canvas)
{
    const kx::ns::Handle view = canvas.handle();
    kx::ns::sendMessage(view, "setWantsLayer:", {true});
    const kx::ns::Class* effectClass = kx::ui::appkit::NSClassFromString(QStringLiteral("NSVisualEffectView"));
    const kx::ns::Handle allocated = kx::ns::handleFromValue(kx::ns::sendMessage(effectClass, "alloc"));
    const QVariant bounds = kx::ns::sendMessage(view, "bounds");
    // The handle kept is the one returned by the initializer, not by alloc, because an Objective-C
    // initializer may return a different object.
    selectionRectNSVisualEffectView = std::int64_t(kx::ns::handleFromValue(kx::ns::sendMessage(allocated, "initWithFrame:", {bounds})));
    // With no effect view the canvas can still paint the solid colour, which needs nothing native.
    if (selectionRectNSVisualEffectView == 0)
        return;
    const kx::ns::Handle effect = kx::ns::Handle(selectionRectNSVisualEffectView);
    kx::ns::sendMessage(effect, "setMaterial:", {4});
    kx::ns::sendMessage(effect, "setAutoresizingMask:", {18});
    kx::ns::sendMessage(effect, "setWantsLayer:", {true});
    kx::ns::sendMessage(view, "addSubview:", {kx::ns::handleValue(effect)});

    // These calls need the handle stored above and the effect view already in place; the style
    // call also sets the rectangle's left and width and notifies the list document and the owner.
    setSelectionBackground(mselectionBackground);
    effectiveStyleSet(meffectiveStyle);

    kx::ns::sendMessage(effect, "setAllowsVibrancy:", {false});
    kx::ns::sendMessage(view, "setAllowsVibrancy:", {false});
}

void TWScrollView::selectionRect_Paint(kx::ui::Canvas& canvas, kx::ui::PaintContext& g, const QList<QRect>&)
{
    // For the material backgrounds the canvas paints nothing, leaving the surface to the effect
    // view.
    if (mselectionBackground != selectionBackgroundValue::solidColor)
        return;
    // Theme colours are refreshed lazily, so this check must come before the colour is read or an
    // outdated one could be painted.
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    g.setDrawingColor(mcustomSelectionColor ? *mcustomSelectionColor : macOSThemeColors::listSelectedBackgroundColor);
    g.FillRectangle(0, 0, canvas.width(), canvas.height());
}

void TWScrollView::setSelectionBackground(selectionBackgroundValue value)
{
    mselectionBackground = value;
    const kx::ns::Handle effect = kx::ns::Handle(selectionRectNSVisualEffectView);
    if (effect == 0)
        return;
    switch (value) {
    case selectionBackgroundValue::solidColor:
        // The effect view is a subview and would cover what the canvas paints, so it is hidden for
        // the solid colour.
        kx::ns::sendMessage(effect, "setHidden:", {true});
        break;
    case selectionBackgroundValue::selectionMaterial:
    case selectionBackgroundValue::selectionMaterialEmphasized:
        // The first effect view to need the answer settles it for the whole process. The check
        // matters because sending a selector the view does not implement raises an Objective-C
        // exception.
        if (!emphasisSupported())
            emphasisSupported() = kx::ns::respondsToSelector(effect, "setEmphasized:");
        kx::ns::sendMessage(effect, "setHidden:", {false});
        if (*emphasisSupported())
            kx::ns::sendMessage(effect, "setEmphasized:", {value == selectionBackgroundValue::selectionMaterialEmphasized});
        break;
    default:
        break;
    }
    updateSelection();
    // The document lies over the rectangle, so it is redrawn along with the changed background.
    if (kx::ui::Control* doc = document(); doc && doc->handle() != 0)
        kx::ns::sendMessage(doc->handle(), "setNeedsDisplay:", {true});
}

void TWScrollView::setCustomSelectionColor(std::optional<kx::Color> color)
{
    // The colour is kept under any background, but shows only with solidColor, because the paint
    // handler returns early for the others.
    mcustomSelectionColor = color;
    updateSelection();
}

void TWScrollView::setSelectionStyle(selectionStyleValue style)
{
    mSelectionstyle = style;
    // followSystem is resolved here, so selectionStyle() keeps the choice as made while
    // effectiveSelectionStyle() reports the concrete style.
    effectiveStyleSet(style == selectionStyleValue::followSystem ? systemStyle() : style);
}

void TWScrollView::effectiveStyleSet(selectionStyleValue style)
{
    meffectiveStyle = style;
    const kx::ns::Handle effect = kx::ns::Handle(selectionRectNSVisualEffectView);
    // Before the canvas opens only the style is stored: hPadding, the geometry and the
    // notifications wait for selectionRect_Open.
    if (effect == 0)
        return;
    const bool hasLayer = kx::ns::objectFromValue(kx::ns::sendMessage(effect, "layer")) != nullptr;
    if (style == selectionStyleValue::fullWidth) {
        hPadding = 0;
        if (hasLayer) {
            // Both layers get the same radius, since the canvas paints the solid colour and the
            // effect view shows the material.
            setCornerRadius(effect, 0.0);
            setCornerRadius(m_selectionRect->handle(), 0.0);
        }
    } else if (style == selectionStyleValue::roundedInset) {
        hPadding = 12;
        if (hasLayer) {
            setCornerRadius(effect, 6.0);
            setCornerRadius(m_selectionRect->handle(), 6.0);
        }
    }
    // In a clip view 300 wide, a padding of 12 gives left 12 and width 276, while full width gives
    // 0 and 300.
    m_selectionRect->setLeft(hPadding);
    m_selectionRect->setWidth(truncated(m_clipView->width() - 2.0 * hPadding));
    // The list document and then the owner are told only after the padding and geometry are set,
    // so their handlers read the new values.
    listDocumentStyleChanged();
    if (ownerHandles(styleChanged))
        styleChanged.raise(*this);
    updateSelection();
}

void TWScrollView::updateSelection()
{
    const kx::ns::Handle canvasView = m_selectionRect->handle();
    kx::ns::sendMessage(canvasView, "setNeedsDisplay:", {true});
    kx::ns::sendMessage(canvasView, "updateLayer");
    Tarnkit::NSView_invalidate(handle());
    kx::ns::sendMessage(handle(), "updateLayer");
}

void TWScrollView::setSelectionRect(double x, double y, double width, double height)
{
    // Subtracting left() turns the document's place from the parent's space into the scroll view's
    // own. With left() at 100, the document at 80 and x at 5, the rectangle goes to -15. hPadding
    // is not applied here: x and width are used as passed.
    m_selectionRect->setLeft(truncated(documentLeft() - left() + x));
    m_selectionRect->setTop(truncated(documentTop() - top() + y));
    m_selectionRect->setWidth(truncated(width));
    m_selectionRect->setHeight(truncated(height));
    updateSelection();
}

void TWScrollView::selectionRectMoveTo(double y)
{
    // Only the top changes; left, width and height stay as last set, which suits a move between
    // rows of equal height.
    m_selectionRect->setTop(truncated(documentTop() - top() + y));
    updateSelection();
}

void TWScrollView::updateSelectionBackgroundStyle()
{
    // Nothing is changed here; without an attached handler the current background simply stays.
    if (ownerHandles(updateSelectionBackgroundStyleEvent))
        updateSelectionBackgroundStyleEvent.raise(*this);
}
