/*
 * Builds the band's native views in configureWithToolbar and afterwards steers them by messages to
 * the stored handles. Until that call, and for good when disable is set, NSVEV,
 * mToolbarBackgroundView and toolbarItem stay 0, and the setters test them before they send
 * anything. A caller puts the canvas into its window and sets identifier, disable and the
 * background style before configuring. From then on left(int) resizes the spacer along with the
 * move, mouse events fade the band and flip the separator flag, and Event_Paint draws nothing but
 * the separator.
 */
#include "app/controls/chrome/TWPartialToolbar.h"

#include "app/core/kit/DocumentWindows.h"

#include "shared/kit/BitMasks.h"
#include "shared/kit/KitStartup.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/menus/Toolbar.h"
#include "platform/ui/menus/ToolbarButton.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/Availability.h"

#include <QRectF>
#include <QSizeF>

#include <algorithm>

namespace {

using kx::ns::Class;
using kx::ns::Handle;

// AppKit's own material values: they go to setMaterial: as they stand, so they cannot be
// renumbered.
constexpr int kTitlebarMaterial = 3;
constexpr int kHeaderViewMaterial = 10;
constexpr int kMenuMaterial = 5;

// The identifier "main" gives "TWPartialToolbar-main.settings". Saving and restoring both build
// the key here, so bands with equal identifiers share one entry, and a changed format no longer
// finds modes stored earlier.
QString settingsKey(const QString& identifier)
{
    return QStringLiteral("TWPartialToolbar-") + identifier + QStringLiteral(".settings");
}

Handle makeView(const char* className, const QRectF& frame)
{
    const Handle view = kx::ns::handleFromValue(kx::ns::sendMessage(kx::ui::appkit::NSClassFromString(QLatin1String(className)), "alloc"));
    kx::ns::sendMessage(view, "initWithFrame:", {frame});
    return view;
}

} // namespace

TWPartialToolbar::TWPartialToolbar()
{
    // The qualified name reaches the base class's event; plain Open is this class's own event,
    // which hides it and is raised by Event_Open.
    kx::ui::Control::Open.seal();
    Paint.seal();
    MouseEnter.seal();
    MouseExit.seal();
    MouseDown.seal();
}

Handle TWPartialToolbar::nativeWindow() const
{
    const kx::ui::Window* host = window();
    return host ? host->handle() : 0;
}

Handle TWPartialToolbar::nativeToolbar() const
{
    return kx::ns::handleFromValue(kx::ns::sendMessage(nativeWindow(), "toolbar"));
}

// The order matters: the window's style is settled before the chrome is measured, and the title's
// visibility before the spacer is sized, because toolItemSize reads it back.
void TWPartialToolbar::configureWithToolbar(kx::ui::Toolbar& tb)
{
    // A band 52 high moves to top -52 and so ends at 0. The handles stay 0 and stored modes are
    // not restored, yet ready is set as on the full path.
    if (disable) {
        // Parked above the window's top edge; nothing native is touched.
        setTop(-height());
        ready = true;
        return;
    }
    const Handle windowHandle = nativeWindow();
    const Handle toolbarHandle = nativeToolbar();

    // Bottom-up: everything but the one-point strip at the band's bottom edge.
    const QRectF bounds = kx::ns::sendMessage(handle(), "bounds").toRectF();
    // In a band 52 high the views cover 1 to 52; the free point from 0 to 1 is the row that
    // Event_Paint fills at top-down y 51.
    const QRectF r(bounds.x(), 1.0, bounds.width(), bounds.height() - 1.0);

    const Handle box = makeView("NSBox", r);
    mToolbarBackgroundView = std::int64_t(box);
    kx::ns::sendMessage(handle(), "addSubview:positioned:relativeTo:", {kx::ns::handleValue(box), -1, QVariant()});
    kx::ns::sendMessage(box, "setAutoresizingMask:", {26});
    kx::ns::sendMessage(box, "setBoxType:", {4});
    kx::ns::sendMessage(box, "setBorderWidth:", {0.0});
    // Starts hidden so that the material shows until toolbarBackgroundNSColor is given a colour.
    kx::ns::sendMessage(box, "setHidden:", {true});

    const Handle effect = makeView("NSVisualEffectView", r);
    NSVEV = std::int64_t(effect);
    kx::ns::sendMessage(effect, "setMaterial:", {mBackgroundStyle == TWPartialToolbarTitlebarStyle::headerView ? kHeaderViewMaterial : kTitlebarMaterial});
    kx::ns::sendMessage(effect, "setState:", {0});
    kx::ns::sendMessage(effect, "setBlendingMode:", {1});
    kx::ns::sendMessage(effect, "setAutoresizingMask:", {26});
    kx::ns::sendMessage(effect, "setWantsLayer:", {true});
    kx::ns::sendMessage(handle(), "addSubview:positioned:relativeTo:", {kx::ns::handleValue(effect), 1, kx::ns::handleValue(box)});

    if (Tarnkit::operatingSystemisAtLeastBigSur)
        kx::ns::sendMessage(windowHandle, "setToolbarStyle:", {3});
    else
        kx::ns::sendMessage(windowHandle, "setTitleVisibility:", {1});
    kx::ns::sendMessage(windowHandle, "setTitlebarAppearsTransparent:", {true});
    // The mask is read, changed by one bit and written back whole, so the window keeps the other
    // styles it already had.
    const quint64 mask = kx::ns::sendMessage(windowHandle, "styleMask").toULongLong();
    kx::ns::sendMessage(windowHandle, "setStyleMask:", {qulonglong(Tarnkit::setBit(mask, 0x8000, true))});
    tb.refresh();
    kx::ns::sendMessage(toolbarHandle, "setShowsBaselineSeparator:", {false});

    setTop(0);
    // Measured only now, since the toolbar style and the title's visibility set above influence
    // how tall the chrome is.
    setHeight(static_cast<int>(Tarnkit::NSWIndow_chromeHeight(windowHandle)));
    layoutInset = height();

    auto spacer = std::make_unique<kx::ui::ToolbarButton>();
    spacer->setCaption(QStringLiteral(" "));
    tb.Insert(std::move(spacer), 0);
    // The spacer's native item is found by its position: it was inserted at index 0, so it is the
    // first in the list. Reading the list before the insert would pick a real item, or none.
    const QVariantList items = kx::ns::sendMessage(toolbarHandle, "items").toList();
    toolbarItem = items.isEmpty() ? 0 : std::int64_t(kx::ns::handleFromValue(items.first()));

    const Foundation::NSSize s = toolItemSize();
    const Handle empty = makeView("NSView", QRectF(0, 0, s.width, s.height));
    kx::ns::sendMessage(Handle(toolbarItem), "setView:", {kx::ns::handleValue(empty)});
    kx::ns::sendMessage(Handle(toolbarItem), "setLabel:", {QString()});
    applySpacerSize();
    if (Tarnkit::operatingSystemisAtLeastBigSur)
        kx::ns::sendMessage(Handle(toolbarItem), "setNavigational:", {true});

    // In front of its siblings.
    const Handle superview = kx::ns::handleFromValue(kx::ns::sendMessage(handle(), "superview"));
    // The superview is read before this, because a removed view has none. Adding the view again
    // makes it the last subview, which is drawn on top.
    kx::ns::sendMessage(handle(), "removeFromSuperviewWithoutNeedingDisplay");
    kx::ns::sendMessage(superview, "addSubview:", {kx::ns::handleValue(handle())});

    // Needs identifier to be set by now; with an empty one the toolbar keeps its current modes.
    restoreOptions();
    ready = true;
}

Foundation::NSSize TWPartialToolbar::toolItemSize() const
{
    // A left edge of 200 gives a spacer 120 wide; an edge of 50 would give -30 and is clamped to
    // 0. Before macOS 11, while the window shows its title, the full 200 is used.
    double width = left() - 80.0;
    if (!Tarnkit::operatingSystemIsAtLeastVersion(11, 0, 0) && kx::ns::sendMessage(nativeWindow(), "titleVisibility").toInt() == 0)
        width = left();
    return Foundation::NSMakeSize(std::max(width, 0.0), 20.0);
}

void TWPartialToolbar::applySpacerSize()
{
    if (!toolbarItem)
        return;
    const Foundation::NSSize s = toolItemSize();
    // Equal minimum and maximum sizes fix the width, so the toolbar can neither stretch nor
    // squeeze the spacer.
    kx::ns::sendMessage(Handle(toolbarItem), "setMinSize:", {QSizeF(s.width, s.height)});
    kx::ns::sendMessage(Handle(toolbarItem), "setMaxSize:", {QSizeF(s.width, s.height)});
}

void TWPartialToolbar::left(int x)
{
    // The move comes first, since toolItemSize computes the width from the new left edge.
    setLeft(x);
    applySpacerSize();
}

// Fades in through the animator, and only when the alpha is not 1 already. Unlike hide it does not
// ask for autoHide, so a band that was faded out can be brought back after autoHide is turned off.
void TWPartialToolbar::show()
{
    if (kx::ns::sendMessage(handle(), "alphaValue").toDouble() != 1.0) {
        kx::ns::sendMessage(handle(), "updateLayer");
        kx::ns::sendMessage(kx::ns::handleFromValue(kx::ns::sendMessage(handle(), "animator")), "setAlphaValue:", {1.0});
    }
}

void TWPartialToolbar::hide()
{
    if (!mautoHide)
        return;
    if (kx::ns::sendMessage(handle(), "alphaValue").toDouble() != 0.0)
        kx::ns::sendMessage(kx::ns::handleFromValue(kx::ns::sendMessage(handle(), "animator")), "setAlphaValue:", {0.0});
}

// Sets the same flag as the mouse events, so the next enter or exit overwrites the value. It
// changes what is drawn only under the onHover style.
void TWPartialToolbar::showSeperator(bool value)
{
    if (value == mseperator)
        return;
    mseperator = value;
    Invalidate(true);
}

void TWPartialToolbar::seperatorStyle(TWPartialToolbarSeperatorStyle value)
{
    mseperatorStyle = value;
    Invalidate(true);
}

// Before configuring, the value is just stored and configureWithToolbar reads it; later it goes
// straight to the effect view.
void TWPartialToolbar::backgroundStyle(TWPartialToolbarTitlebarStyle value)
{
    mBackgroundStyle = value;
    if (NSVEV) {
        int material = kTitlebarMaterial;
        if (value == TWPartialToolbarTitlebarStyle::headerView)
            material = Tarnkit::operatingSystemisAtLeastBigSur ? kHeaderViewMaterial : kMenuMaterial;
        kx::ns::sendMessage(Handle(NSVEV), "setMaterial:", {material});
        kx::ns::sendMessage(Handle(NSVEV), "updateLayer");
    }
    Invalidate(true);
}

// The number is a borrowed handle: mReadColour holds the reference, and the next read replaces it.
// A caller that needs the colour longer must retain it.
std::int64_t TWPartialToolbar::toolbarBackgroundNSColor() const
{
    if (!mToolbarBackgroundView)
        return 0;
    // The box answers a new colour object: kept until the next read.
    mReadColour = kx::ns::Ref<kx::ns::Object>(kx::ns::objectFromValue(kx::ns::sendMessage(Handle(mToolbarBackgroundView), "fillColor")));
    return mReadColour ? std::int64_t(kx::ns::handleOf(mReadColour.get())) : 0;
}

// Works only after configuring: without the box the colour is not remembered. A colour unhides the
// box and hides the effect view; 0 does the reverse and clears the fill.
void TWPartialToolbar::toolbarBackgroundNSColor(std::int64_t colour)
{
    if (mToolbarBackgroundView) {
        const Handle box = Handle(mToolbarBackgroundView);
        kx::ns::sendMessage(box, "setHidden:", {colour == 0});
        // The material shows exactly while the box is hidden.
        kx::ns::sendMessage(Handle(NSVEV), "setHidden:", {!kx::ns::sendMessage(box, "isHidden").toBool()});
        kx::ns::sendMessage(box, "setFillColor:", {colour ? kx::ns::handleValue(Handle(colour)) : QVariant()});
    }
    Invalidate(true);
}

void TWPartialToolbar::saveOptions()
{
    if (identifier.isEmpty())
        return;
    const Handle toolbar = nativeToolbar();
    kx::ns::Ref<kx::ns::Dictionary> options = kx::ns::Dictionary::makeMutable();
    options->setObject(kx::ns::Number::withInteger(kx::ns::sendMessage(toolbar, "displayMode").toLongLong()), QStringLiteral("toolbarDisplayMode"));
    options->setObject(kx::ns::Number::withInteger(kx::ns::sendMessage(toolbar, "sizeMode").toLongLong()), QStringLiteral("toolbarSizeMode"));
    kx::ns::UserDefaults::standard().setObject(options, settingsKey(identifier));
}

void TWPartialToolbar::restoreOptions()
{
    if (identifier.isEmpty())
        return;
    const kx::ns::Ref<kx::ns::Dictionary> options = kx::ns::UserDefaults::standard().dictionaryForKey(settingsKey(identifier));
    if (!options)
        return;
    const Handle toolbar = nativeToolbar();
    // A missing key or a value that is no number makes the cast null and is skipped. For the
    // display mode 3 is applied, while 4 and -1 leave the toolbar as it is.
    const auto apply = [&](const QString& key, const char* selector, int highest) {
        const auto* number = dynamic_cast<const kx::ns::Number*>(options->objectForKey(key).get());
        if (number && number->longValue() >= 0 && number->longValue() <= highest)
            kx::ns::sendMessage(toolbar, selector, {qlonglong(number->longValue())});
    };
    apply(QStringLiteral("toolbarDisplayMode"), "setDisplayMode:", 3);
    apply(QStringLiteral("toolbarSizeMode"), "setSizeMode:", 2);
}

bool TWPartialToolbar::drawsSeperator() const
{
    return mseperatorStyle == TWPartialToolbarSeperatorStyle::always
        || (mseperatorStyle == TWPartialToolbarSeperatorStyle::onHover && mseperator);
}

void TWPartialToolbar::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>&)
{
    if (!drawsSeperator())
        return;
    const kx::ui::Theme& theme = kx::ui::Theme::instance();
    const QString name = Tarnkit::operatingSystemisAtLeastMojave ? QStringLiteral("separatorColor") : QStringLiteral("gridColor");
    // The colour is looked up for this widget's effective appearance, so it follows a light or
    // dark window; a name unknown to the theme falls back to a default colour.
    g.setDrawingColor(theme.color(name, theme.effectiveAppearance(widget())).value_or(kx::Color()));
    // The band's bottom edge, which the box and the effect view leave free.
    g.FillRectangle(0, height() - 1, width(), 1);
}

void TWPartialToolbar::Event_Open()
{
    setTransparent(true);
    // Raised before the test below, so a handler that turns autoHide on still has the band hidden
    // at opening.
    Open.raise(*this);
    if (mautoHide)
        hide();
}

// The fade depends on active(), but the separator flag is set either way, so an inactive band
// still shows its hover line.
void TWPartialToolbar::Event_MouseEnter()
{
    if (active())
        show();
    mseperator = true;
    Invalidate(true);
}

void TWPartialToolbar::Event_MouseExit()
{
    if (mautoHide && active())
        hide();
    mseperator = false;
    Invalidate(true);
}

// Shows an auto-hiding band even when it is not active. The click counts as handled on both paths,
// whether or not a drag starts.
bool TWPartialToolbar::Event_MouseDown(int, int)
{
    if (mautoHide)
        show();
    if (kx::ui::InputState::isContextualClick())
        return true;
    // The native drag continues from the mouse-down being handled, so the event must be fetched
    // here and not kept for later.
    const kx::ns::Ref<kx::ui::NativeEvent> event = kx::ui::InputState::currentEvent();
    kx::ns::sendMessage(nativeWindow(), "performWindowDragWithEvent:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(event.get()))});
    return true;
}
