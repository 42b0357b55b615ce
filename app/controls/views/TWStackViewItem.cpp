/*
 * Keeps a row's state and turns it into two native boxes and a set of events. Setters store their
 * value first and then refresh the background or selection box, which is created on first need
 * once the row has a native view. Colours set earlier are kept and shown when the row opens.
 * Height changes and selection go on to the containing stack view, and so does the collapsed state
 * of a row with an identifier; without such a view the row applies its height itself.
 */
#include "app/controls/views/TWStackViewItem.h"

#include "shared/kit/AppKit.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitModule.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/ColorConversion.h"

#include "platform/core/SystemLog.h"
#include "platform/ui/appkit/NativeView.h"

#include <QWidget>

#include <cmath>

namespace {

// Width and height follow the row; the box keeps its distance to the top.
constexpr std::int64_t kFollowRowMask = 26;
// AppKit's ordering values for addSubview:positioned:relativeTo:. With no relative view they mean
// behind or in front of all siblings.
constexpr int kItemBelow = -1;
constexpr int kAbove = 1;

QVariant itemColourValue(kx::ns::Object* colour)
{
    return colour ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(colour)) : QVariant();
}

} // namespace

TWStackViewItem::TWStackViewItem()
{
    // The row handles these itself and raises its own events for them.
    Paint.seal();
}

TWStackViewItem::~TWStackViewItem() = default;

TWStackView* TWStackViewItem::stackView() const
{
    // Gives null when the row has no container or one of another type, so callers test the result.
    return dynamic_cast<TWStackView*>(container());
}

void TWStackViewItem::setHeight(double height, bool animate)
{
    // Must run before the height changes. A row 40 high that gets setHeight(20) remembers 40, and
    // a later setHeight(0) brings it back to 40.
    if (expandedHeight == 0)
        expandedHeight = this->height();
    if (height == 0)
        height = double(expandedHeight);
    TWStackView* view = stackView();
    if (view && !view->updating) {
        // While the lowest bit is set the request is dropped, with no target stored and no layout
        // asked for.
        if (mOptions & 1)
            return;
        // Heights are compared as whole numbers: 24.7 on a row 24 high sets no target, though a
        // layout pass is still requested.
        if (std::trunc(height) != this->height())
            targetHeight = std::int64_t(height);
        view->updateLayout(QStringLiteral("TWStackViewItem.setHeight"), false, animate);
        return;
    }
    // Outside a stack view, or while the view is updating, no pass is requested and the height
    // takes effect here.
    if (std::trunc(height) != this->height())
        kx::ui::Control::setHeight(height);
}

void TWStackViewItem::setRowIndex(std::int64_t index)
{
    m_rowIndex = index;
    // Raised on each call, even when the index stays the same.
    Event_indexChanged();
}

void TWStackViewItem::setCollapsed(bool collapsed)
{
    if (m_collapsed == collapsed)
        return;
    m_collapsed = collapsed;
    // The flag is set during the event so that a nested setCollapsed from a handler raises its
    // event but records nothing. The earlier value is restored on both paths, since a caller may
    // have set it already, and then this change isn't recorded either.
    const bool wasUpdating = updating;
    updating = true;
    try {
        Event_collapsedChanged(collapsed);
    } catch (...) {
        updating = wasUpdating;
        throw;
    }
    updating = wasUpdating;
    if (!wasUpdating && !identifier.isEmpty()) {
        // A row in no stack view has nowhere to record its state.
        if (TWStackView* view = stackView())
            view->storeCollapsedValueForItem(this, collapsed);
    }
}

void TWStackViewItem::setSelected(bool selected)
{
    // The event is raised only on a change, but the box is refreshed and the view informed on each
    // call.
    if (m_selected != selected) {
        m_selected = selected;
        Event_selectionChanged();
    }
    mUpdateSelection();
    if (TWStackView* view = stackView())
        view->itemSelected(this);
}

void TWStackViewItem::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    mUpdateSelection();
}

void TWStackViewItem::setDrawDropRing(bool draw)
{
    m_drawDropRing = draw;
    mUpdateSelection();
}

void TWStackViewItem::setBackgroundColor(kx::Color color)
{
    background_setNSColor(Tarnkit::NSColor(color));
    mUpdateBackground();
}

void TWStackViewItem::background_setNSColor(kx::ns::Object* color)
{
    // Kept even while the system colour is shown; setHasBackgroundColor(true) brings it up later.
    m_backgroundColorUser = color;
    if (hasBackgroundColor())
        mUpdateBackground();
}

void TWStackViewItem::setBackgroundColorSystem(kx::ns::Object* color)
{
    m_backgroundColorSystem = color;
    if (!hasBackgroundColor())
        mUpdateBackground();
}

void TWStackViewItem::setHasBackgroundColor(bool has)
{
    m_hasBackgroundColor = has;
    mUpdateBackground();
}

void TWStackViewItem::mUpdateBackground()
{
    const kx::ns::Handle view = handle();
    if (view == 0)
        return;
    // The flag alone decides: with it set and no user colour, the box is removed and the system
    // colour is not used instead.
    kx::ns::Object* colour = m_hasBackgroundColor ? m_backgroundColorUser.get() : m_backgroundColorSystem.get();
    if (!colour) {
        if (NSBackgroundHandle != 0) {
            // Nothing adds a removed box again: deleting takes it out of the
            // row's view, and it would otherwise outlive the row.
            delete kx::ui::appkit::viewOfHandle(NSBackgroundHandle);
            NSBackgroundHandle = 0;
        }
        return;
    }
    if (NSBackgroundHandle == 0) {
        const QRectF bounds = kx::ns::sendMessage(view, "bounds").toRectF();
        // Created without a fill, because the colour is set below for new and existing boxes
        // alike.
        NSBackgroundHandle = AppKit::NSBoxCreate(bounds, kFollowRowMask, nullptr);
        kx::ns::sendMessage(view, "addSubview:positioned:relativeTo:", {kx::ns::handleValue(NSBackgroundHandle), kItemBelow, QVariant()});
    }
    kx::ns::sendMessage(NSBackgroundHandle, "setFillColor:", {itemColourValue(colour)});
}

void TWStackViewItem::mUpdateSelection()
{
    const kx::ns::Handle view = handle();
    if (view == 0) {
        kx::SystemLog::write(QStringLiteral("TWStackViewItem.mUpdateSelection abandoning; handle = 0"));
        return;
    }
    if (!m_selected && !m_highlighted) {
        // The box is hidden, not deleted, so the next selection can reuse it.
        if (NSHighlightHandle != 0)
            kx::ns::sendMessage(NSHighlightHandle, "setHidden:", {true});
        return;
    }
    kx::ns::Object* selectedColour = AppKit::NSColor_selectedContentBackgroundColor();
    if (NSHighlightHandle == 0) {
        const QRectF bounds = kx::ns::sendMessage(view, "bounds").toRectF();
        NSHighlightHandle = AppKit::NSBoxCreate(bounds, kFollowRowMask, selectedColour);
        // Placed directly above the background box if there is one, otherwise above all of the
        // row's subviews.
        const QVariant relative = NSBackgroundHandle != 0 ? kx::ns::handleValue(NSBackgroundHandle) : QVariant();
        kx::ns::sendMessage(view, "addSubview:positioned:relativeTo:", {kx::ns::handleValue(NSHighlightHandle), kAbove, relative});
    }
    // A selected row is filled with no border unless the drop ring is on. A highlighted one has a
    // clear fill, a 3-point border in the selection colour and rounded corners. With both, the
    // border takes another colour, as it would vanish against the fill.
    kx::ns::sendMessage(NSHighlightHandle, "setFillColor:", {itemColourValue(m_selected ? selectedColour : AppKit::NSColor_system("clearColor"))});
    kx::ns::sendMessage(NSHighlightHandle, "setBorderWidth:", {(m_highlighted || m_drawDropRing) ? 3.0 : 0.0});
    kx::ns::sendMessage(NSHighlightHandle, "setCornerRadius:", {m_highlighted ? 8.0 : 0.0});
    kx::ns::Object* border = nullptr;
    if (m_selected && m_highlighted)
        border = AppKit::NSColor_system("highlightColor");
    else if (m_highlighted)
        border = selectedColour;
    else
        border = AppKit::NSColor_system("keyboardFocusIndicatorColor");
    kx::ns::sendMessage(NSHighlightHandle, "setBorderColor:", {itemColourValue(border)});
    kx::ns::sendMessage(NSHighlightHandle, "setHidden:", {false});
}

void TWStackViewItem::Event_Open()
{
    // mUpdateBackground returns early without a native view, so colours set before opening first
    // appear here.
    mUpdateBackground();
    Open.raise(*this);
}

void TWStackViewItem::Event_Close()
{
    m_backgroundColorUser = nullptr;
    m_backgroundColorSystem = nullptr;
    Closing.raise(*this);
}

void TWStackViewItem::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    Q_UNUSED(g)
    Q_UNUSED(areas)
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    // Raised on each paint, not just after a theme change, and after the refresh so that handlers
    // read current colours.
    Event_updateColors();
}
