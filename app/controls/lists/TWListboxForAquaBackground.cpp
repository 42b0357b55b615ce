// The background layer of the native-look list box: one box exactly behind
// the list view and, inside it, one box per visible row slot; the colour set
// the layer and the cells use; the six appearance properties; the border
// styles and the focus ring; and the list view's appearance, hide and unhide
// hooks.
#include "app/controls/lists/TWListboxForAqua.h"

#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/kit/ColorConversion.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/foundation/Array.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NativeView.h"

#include <QRectF>

namespace {

// Keeps a layer of native boxes in step with the list view. backgroundEnsureIsCorrect places the
// container box behind the view and ends in viewFrameChanged, which copies the frame and calls
// backgroundRebuild when the height differs. backgroundRebuild owns the boxes in m_rowBackground
// and publishes their number in m_rowBackgroundCount, the bound that cell painting checks before
// it colours a slot. Colours take another path: the background style and tinting setters only
// raise mColorNeedsAnUpdate, and the next cell paint runs mColorsUpdate, while an appearance
// change runs it directly.
constexpr int kWidthSizable = 2;
constexpr int kBelow = -1;

bool isHidden(kx::ns::Handle view)
{
    return kx::ns::sendMessage(view, "isHidden").toBool();
}

QVariant backgroundColorValue(kx::ns::Object* color)
{
    return color ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(color)) : QVariant();
}

// A negative index turns into a huge unsigned value and fails the bounds test. A null list or one
// that is not an array also gives null, so an empty mColorAltRow can be passed in.
kx::ns::Ref<kx::ns::Object> elementOf(kx::ns::Object* list, int index)
{
    if (auto* array = dynamic_cast<kx::ns::Array*>(list); array && std::uint64_t(index) < array->count())
        return array->objectAtIndex(std::uint64_t(index));
    return nullptr;
}

kx::ns::Ref<kx::ns::Object> systemAlternatingColor(int index)
{
    return elementOf(AppKit::NSColor_alternatingContentBackgroundColors(), index);
}

} // namespace

bool TWListboxForAqua::roundedFromVersion() const
{
    return Tarnkit::operatingSystemIsAtLeastVersion(12, 0, 0);
}

// May be called repeatedly: the hidden state and the superview are written only when they differ,
// while the frame is synchronised on each call that finds both the box and the view.
void TWListboxForAqua::backgroundEnsureIsCorrect()
{
    const kx::ns::Handle view = handle();
    const kx::ns::Handle box = m_backgroundNSBox;
    if (!box || !view)
        return;
    const bool hidden = isHidden(view) || mBackgroundStyle == 2;
    if (isHidden(box) != hidden)
        kx::ns::sendMessage(box, "setHidden:", {hidden});
    const kx::ns::Handle superview = kx::ns::handleFromValue(kx::ns::sendMessage(view, "superview"));
    // The box is a sibling of the view, so a view moved to another parent leaves it behind. It is
    // taken out and inserted again directly below the view; sharing a superview also puts both
    // frames in the same coordinates.
    if (kx::ns::handleFromValue(kx::ns::sendMessage(box, "superview")) != superview) {
        kx::ns::sendMessage(box, "removeFromSuperview");
        kx::ns::sendMessage(superview, "addSubview:positioned:relativeTo:", {kx::ns::handleValue(box), kBelow, kx::ns::handleValue(view)});
        // With the view's own mask the box follows a resize of the parent just as the view does.
        kx::ns::sendMessage(box, "setAutoresizingMask:", {kx::ns::sendMessage(view, "autoresizingMask")});
    }
    viewFrameChanged();
}

void TWListboxForAqua::viewFrameChanged()
{
    const kx::ns::Handle view = handle();
    const kx::ns::Handle box = m_backgroundNSBox;
    // The box's old frame must be read before setFrame:, or the height comparison below would find
    // no difference.
    const QRectF boxFrame = kx::ns::sendMessage(box, "frame").toRectF();
    const QRectF viewFrame = kx::ns::sendMessage(view, "frame").toRectF();
    kx::ns::sendMessage(box, "setFrame:", {viewFrame});
    // A change of width alone needs no rebuild: the row boxes are created width-sizable and
    // stretch with their container.
    if (boxFrame.height() != viewFrame.height())
        backgroundRebuild();
}

void TWListboxForAqua::backgroundHide()
{
    if (m_backgroundNSBox)
        kx::ns::sendMessage(m_backgroundNSBox, "setHidden:", {true});
}

void TWListboxForAqua::backgroundRebuild()
{
    const kx::ns::Handle box = m_backgroundNSBox;
    // Slots are whole rows: without a row height there are none to lay out.
    if (!box || rowHeight() < 1)
        return;
    const double boxHeight = kx::ns::sendMessage(box, "frame").toRectF().height();
    // n is the highest slot index, not the count. A height of 200 with rows of 24 gives int(9.33)
    // = 9, so slots 0 to 9: eight whole rows, one cut off at the bottom and one spare.
    const int n = int(boxHeight / rowHeight() + 1);
    // Only a starting colour for new boxes; the painting of a row's cells sets the one that
    // belongs there.
    const kx::ns::Ref<kx::ns::Object> fill = mBackgroundStyle == 2 ? nullptr : systemAlternatingColor(0);
    QRectF slot(0, 0, width(), rowHeight());
    double radius = 0;

    const int upper = int(m_rowBackground.size()) - 1;
    if (upper != n) {
        // On shrinking, slot n itself goes too and is made anew below: from ten boxes to n = 6,
        // boxes 6 to 9 are dropped and 6 is created again. On growing, or on the first build with
        // upper at -1, this loop does nothing.
        for (int i = n; i <= upper; ++i) {
            const kx::ns::Handle old = m_rowBackground[i];
            kx::ns::sendMessage(old, "removeFromSuperviewWithoutNeedingDisplay");
            // The list holds the only reference: a box out of the layer goes.
            delete kx::ui::appkit::viewOfHandle(old);
            m_rowBackground[i] = 0;
        }
        // New entries start at 0, which marks them for creation in the next loop; surviving boxes
        // are kept.
        m_rowBackground.resize(n + 1, 0);
        for (int i = 0; i <= n; ++i) {
            if (m_rowBackground[i])
                continue;
            const kx::ns::Handle rowBox = AppKit::NSBox_create(slot, kWidthSizable, fill.get());
            m_rowBackground[i] = rowBox;
            kx::ns::sendMessage(box, "addSubview:", {kx::ns::handleValue(rowBox)});
        }
    }
    if (mEffectiveRowStyle == 1) {
        // setX moves the left edge and leaves the right one, so the width has to be set
        // afterwards. At a width of 300 with bars standing beside the rows, the slot is 300 - 20 -
        // 15 = 265 wide and runs from 10 to 275.
        slot.setX(10);
        slot.setWidth(width() - 20 - (mOverlaysContent ? 0 : 15));
        radius = 6;
    }
    // The box's coordinates grow upward: the top slot lies highest.
    double y = boxHeight - rowHeight();
    if (!hasBorder())
        y += 1;
    if (hasHeader())
        y -= headerHeight();
    for (const kx::ns::Handle rowBox : std::as_const(m_rowBackground)) {
        // moveTop sets the rectangle's y, which in these upward coordinates is the slot's lower
        // edge. With a box height of 200, rows of 24, a border and a header of 20, the first slot
        // gets y = 156 and the next 132.
        slot.moveTop(y);
        kx::ns::sendMessage(rowBox, "setFrame:", {slot});
        kx::ns::sendMessage(rowBox, "setCornerRadius:", {radius});
        y -= rowHeight();
    }
    m_rowBackgroundCount = int(m_rowBackground.size());
}

// A selected row's colour depends on focus and on the enabled state, but its slot box is coloured
// only while a cell of that row paints. Invalidating the cells is therefore what brings the boxes
// up to date.
void TWListboxForAqua::backgroundUpdateSelection()
{
    for (int row = 0; row < listCount(); ++row) {
        if (!selected(row))
            continue;
        for (int column = 0; column < columnCount(); ++column)
            InvalidateCell(row, column);
    }
}

kx::ns::Ref<kx::ns::Object> TWListboxForAqua::alternatingColor(int index) const
{
    // Dynamic colours follow the theme at each paint; frozen ones were
    // resolved when the set was built.
    if (m_colorsDynamic)
        return systemAlternatingColor(index);
    return elementOf(mColorAltRow.get(), index);
}

// The steps depend on each other in order: the alternating list yields the background colour, that
// yields the plain row colour, and that fills the container box.
void TWListboxForAqua::mColorsUpdate()
{
    mColorAltRow = nullptr;
    // Mode 0 tints in every case, mode 2 only while no concealer is blocking, and other modes use
    // frozen colours.
    const bool tint = mColorSupportWallpaperTinting == 0 || (mColorSupportWallpaperTinting == 2 && !mColorsWallpaperConcealerisBlocking);
    kx::ns::Object* system = AppKit::NSColor_alternatingContentBackgroundColors();
    m_colorsDynamic = tint;
    if (tint) {
        mColorAltRow = system;
    } else {
        // Resolved now, under the current appearance, and kept so.
        QList<kx::ns::Ref<kx::ns::Object>> frozen;
        for (int i = 0; i < 2; ++i) {
            auto* color = dynamic_cast<kx::ui::appkit::NSColor*>(elementOf(system, i).get());
            // Entries that are not NSColor objects are skipped, so the frozen list can hold fewer
            // than two; elementOf then answers null for the missing index.
            if (color)
                frozen << kx::ns::Ref<kx::ns::Object>(kx::ui::appkit::NSColor::fromQColor(color->resolved()));
        }
        mColorAltRow = kx::ns::Array::make(frozen);
    }
    // A colour the owner chose stays the plain colour.
    if (!mbackgroundColor.isColor())
        mbackgroundNSColor = elementOf(mColorAltRow.get(), 0);
    mColorFixedRow = mBackgroundStyle == 2 ? nullptr : mbackgroundNSColor;
    kx::ns::sendMessage(m_backgroundNSBox, "setFillColor:", {backgroundColorValue(mColorFixedRow.get())});
}

void TWListboxForAqua::setBackgroundStyle(backgroundStyleValues style)
{
    mBackgroundStyle = style;
    // The plain row colour depends on the style, so the set is derived again at the next cell
    // paint; the container's fill is changed at once below.
    mColorNeedsAnUpdate = true;
    if (m_backgroundNSBox) {
        kx::ns::Ref<kx::ns::Object> fill;
        if (style == 1)
            fill = systemAlternatingColor(0);
        else if (style == 0)
            fill = mbackgroundNSColor;
        kx::ns::sendMessage(m_backgroundNSBox, "setFillColor:", {backgroundColorValue(fill.get())});
    }
    styleChanged.raise(*this);
    backgroundRebuild();
    Invalidate(true);
    InvalidateRect();
    scrollbarsFlash();
}

// A value that is not a colour returns the list to the system's first alternating colour.
// mColorsUpdate makes the same isColor test, so a chosen colour survives later theme changes.
void TWListboxForAqua::setBackgroundColor(const kx::Variant& color)
{
    mbackgroundColor = color;
    if (color.isColor())
        mbackgroundNSColor = Tarnkit::NSColor(color.toColor());
    else
        mbackgroundNSColor = systemAlternatingColor(0);
    // Plain rows take the chosen colour as well.
    if (mBackgroundStyle != 2)
        mColorFixedRow = mbackgroundNSColor;
    if (m_backgroundNSBox && mBackgroundStyle == 0)
        kx::ns::sendMessage(m_backgroundNSBox, "setFillColor:", {backgroundColorValue(mbackgroundNSColor.get())});
    Invalidate(true);
    InvalidateRect();
}

void TWListboxForAqua::setRowStyle(rowStyleValues style)
{
    mrowStyle = style;
    // Style 2 is resolved here, to 1 from Big Sur on and to 0 before it. mrowStyle keeps what was
    // asked for, while layout and painting read only the effective style.
    mEffectiveRowStyle = style == 2 ? (Tarnkit::operatingSystemisAtLeastBigSur ? 1 : 0) : style;
    // Style 1 switches expandable rows on in the base class even if the owner did not ask. The
    // owner's own wish stays in mAllowExpandableRowsUsersSetting, which text and control placement
    // test.
    ListBox::setAllowExpandableRows(mEffectiveRowStyle == 1 || mAllowExpandableRowsUsersSetting);
    backgroundRebuild();
    Invalidate(true);
    InvalidateRect();
}

// This colour shows only while the list is active, enabled and focused; otherwise cell painting
// takes the system's unemphasized selection colour.
void TWListboxForAqua::setSelectionColor(const kx::Variant& color)
{
    mselectionColor = color;
    if (color.isColor())
        mSelectionNSColor = Tarnkit::NSColor(color.toColor());
    else
        mSelectionNSColor = AppKit::NSColor_selectedContentBackgroundColor();
    Invalidate(true);
    InvalidateRect();
}

void TWListboxForAqua::setWallpaperTinting(wallpaperTintingValues tinting)
{
    mColorSupportWallpaperTinting = tinting;
    mColorNeedsAnUpdate = true;
    Invalidate(true);
    InvalidateRect();
}

// Without a native view only the style is stored. A later call with the stored value, as
// viewAppearanceChanged makes, applies it.
void TWListboxForAqua::setBorderStyle(borderStyleValues style)
{
    mborderStyle = style;
    const kx::ns::Handle view = handle();
    if (!view)
        return;
    const int resolved = style == 0 ? (roundedFromVersion() ? 2 : 1) : style;
    double radius = 0;
    double borderWidth = 0;
    // The framework's border and the layer's border exclude each other: style 1 uses the first,
    // style 2 an 8 point radius with a 1 point line, style 3 neither. Radius and width start at
    // zero, so leaving style 2 clears what it had set on the layer.
    switch (resolved) {
    case 1:
        ListBox::setHasBorder(true);
        break;
    case 2:
        ListBox::setHasBorder(false);
        radius = 8;
        borderWidth = 1;
        break;
    case 3:
        ListBox::setHasBorder(false);
        break;
    default:
        break;
    }
    // The corners are rounded by the view's layer: a view has no radius of its own.
    const kx::ns::Handle layer = kx::ns::handleFromValue(kx::ns::sendMessage(view, "layer"));
    kx::ns::sendMessage(layer, "setCornerRadius:", {radius});
    kx::ns::sendMessage(layer, "setBorderWidth:", {borderWidth});
    // A CGColor is a fixed value that does not follow the theme, so it has to be sent again after
    // each appearance change.
    kx::ns::sendMessage(layer, "setBorderColor:", {kx::ns::sendMessage(AppKit::NSColor_seperatorColorToUse(), "CGColor")});
    if (m_backgroundNSBox) {
        kx::ns::sendMessage(m_backgroundNSBox, "setCornerRadius:", {radius});
        const kx::ns::Handle boxLayer = kx::ns::handleFromValue(kx::ns::sendMessage(m_backgroundNSBox, "layer"));
        kx::ns::sendMessage(boxLayer, "setCornerRadius:", {radius});
    }
}

void TWListboxForAqua::notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender)
{
    if (name != QLatin1String(kConcealerNotification))
        return;
    const std::shared_ptr<kx::ui::Window> window = sender.toObject<kx::ui::Window>();
    if (!window || window.get() != trueWindow())
        return;
    mColorsWallpaperConcealerisBlocking = value.toBool();
    // Only mode 2 depends on the concealer. In the other modes the state is just remembered, ready
    // for a later switch to mode 2.
    if (mColorSupportWallpaperTinting == 2) {
        mColorNeedsAnUpdate = true;
        Invalidate(false);
        InvalidateRect({}, false);
    }
}

bool TWListboxForAqua::viewDrawFocusRing()
{
    // The same test that setBorderStyle resolves to style 2, and the same radius of 8: change them
    // together, or the ring no longer follows the corners.
    if (mborderStyle == 2 || (mborderStyle == 0 && roundedFromVersion())) {
        const QRectF bounds = kx::ns::sendMessage(handle(), "bounds").toRectF();
        const QVariant path = kx::ns::sendMessage(AppKit::NSBezierPathClass(), "bezierPathWithRoundedRect:xRadius:yRadius:", {bounds, 8.0, 8.0});
        kx::ns::sendMessage(kx::ns::objectFromValue(path), "fill");
        return true;
    }
    return false;
}

// The box is not a subview of the list view, so hiding the view does not take it along.
void TWListboxForAqua::viewDidHide()
{
    if (m_backgroundNSBox)
        kx::ns::sendMessage(m_backgroundNSBox, "setHidden:", {true});
}

void TWListboxForAqua::viewDidUnhide()
{
    if (m_backgroundNSBox)
        kx::ns::sendMessage(m_backgroundNSBox, "setHidden:", {false});
}

void TWListboxForAqua::viewAppearanceChanged()
{
    // Called directly rather than through the flag, because frozen colours must be resolved again
    // under the new appearance. The border setter then runs with its current value just for its
    // effects on the layer.
    mColorsUpdate();
    setBorderStyle(mborderStyle);
}
