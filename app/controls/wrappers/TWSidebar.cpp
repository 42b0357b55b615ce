/*
 * Hosts a native effect view behind the canvas and switches between that view and a flat painted
 * tint. Event_Open builds the view and then subscribes to the bus; setTintSidebar stores the
 * preference and posts a notification, and notificationReceived moves the controls, hides or shows
 * the view and repaints. The tint and vibrancy settings together decide which view holds the
 * controls, and Event_Close ends the subscription.
 */
#include "app/controls/wrappers/TWSidebar.h"

#include "app/controls/wrappers/EffectViewHosting.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/DocumentWindows.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"

#include "platform/foundation/Runtime.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/windows/Window.h"

#include <QRectF>

namespace {

constexpr int kSidebarMaterial = 7;
// AppKit's width-sizable (2) and height-sizable (16) bits together, so the effect view grows with
// the canvas in both directions.
constexpr int kSidebarSizable = 18;
constexpr int kSidebarBelow = -1;

} // namespace

TWSidebar::TWSidebar()
{
    setTransparent(true);
    // Handled here and not the owner's; Open and Paint are raised on.
    Activate.seal();
    Deactivate.seal();
    Closing.seal();
    MouseDown.seal();
}

void TWSidebar::copyDesignFrom(const kx::ui::Control& other)
{
    Canvas::copyDesignFrom(other);
    // Another kind of control has no vibrancy setting to copy. The native view is not copied
    // either: each sidebar makes its own when it opens.
    if (const auto* sidebar = dynamic_cast<const TWSidebar*>(&other))
        mUseVibrancy = sidebar->mUseVibrancy;
}

bool TWSidebar::tintSidebar()
{
    return Foundation::NSUserDefaults_standard()->boolForKey(QLatin1String(kTintKey));
}

void TWSidebar::setTintSidebar(bool tint)
{
    (void)Foundation::NSUserDefaults_standard()->setBool(tint, QLatin1String(kTintKey));
    // Posted after the value is stored, because the listeners read the preference again rather
    // than take it from the notification.
    twNotificationCenter::send(QLatin1String(kTintValueChanged));
}

kx::Color TWSidebar::tintColor(bool dark, bool active)
{
    if (dark)
        return active ? kx::Color{26, 33, 42, 0} : kx::Color{25, 25, 25, 0};
    return active ? kx::Color{212, 222, 229, 0} : kx::Color{230, 230, 230, 0};
}

bool TWSidebar::shouldTint()
{
    return tintSidebar();
}

// Vibrancy alone is not enough: with the tint on, the effect view is hidden and the controls
// belong in the canvas's own view.
kx::ns::Handle TWSidebar::controlsTarget()
{
    return !mUseVibrancy || shouldTint() ? handle() : NSVisualEffectViewHandle;
}

void TWSidebar::setUseVibrancy(bool useVibrancy)
{
    mUseVibrancy = useVibrancy;
    // Before the sidebar opens only the flag is kept; Event_Open moves the controls then.
    if (handle())
        moveControls(controlsTarget());
}

void TWSidebar::setEnabled(bool enabled)
{
    Canvas::setEnabled(enabled);
    if (NSVisualEffectViewHandle && kx::ns::respondsToSelector(NSVisualEffectViewHandle, "setEnabled:"))
        kx::ns::sendMessage(NSVisualEffectViewHandle, "setEnabled:", {enabled});
}

void TWSidebar::moveControls(kx::ns::Handle target)
{
    EffectViewHosting::moveControls(handle(), NSVisualEffectViewHandle, target);
}

bool TWSidebar::IsEventImplemented(const QString& name) const
{
    const kx::ui::EventSlot* slot = eventNamed(name);
    return slot && slot->isAttached();
}

void TWSidebar::Event_Open()
{
    const kx::ns::Handle canvasView = handle();
    // The rightmost point column stays free for the separator line.
    QRectF frame = kx::ns::sendMessage(canvasView, "bounds").toRectF();
    frame.setWidth(frame.width() - 1);
    NSVisualEffectViewHandle = EffectViewHosting::makeEffectView(frame);
    // Without an effect view the opening ends here, before the subscription, so
    // notificationReceived can count on having a view.
    if (!NSVisualEffectViewHandle)
        return;
    const kx::ns::Handle view = NSVisualEffectViewHandle;
    // The sidebar material exists from 10.11 on; older systems get material 0.
    kx::ns::sendMessage(view, "setMaterial:", {Tarnkit::operatingSystemIsAtLeastVersion(10, 11, 0) ? kSidebarMaterial : 0});
    kx::ns::sendMessage(view, "setState:", {0});
    kx::ns::sendMessage(view, "setBlendingMode:", {0});
    kx::ns::sendMessage(view, "setAutoresizingMask:", {kSidebarSizable});
    kx::ns::sendMessage(view, "setWantsLayer:", {true});
    // Placed below its siblings, or it would cover the controls already in the canvas.
    kx::ns::sendMessage(canvasView, "addSubview:positioned:relativeTo:", {kx::ns::handleValue(view), kSidebarBelow, QVariant()});
    if (shouldTint())
        kx::ns::sendMessage(view, "setHidden:", {true});
    twNotificationCenter::listen(this, {QLatin1String(kTintValueChanged), QLatin1String(kAccessibilityOptionsChanged)});
    // The controls start in the canvas's own view, so they need moving only when the effect view
    // is to hold them.
    if (mUseVibrancy && !shouldTint())
        moveControls(view);
    Open.raise(*this);
}

void TWSidebar::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    const int w = width(), h = height();
    if (shouldTint()) {
        // The cached theme values are refreshed first, since isDark is read from them on the next
        // line.
        if (macOSThemeColors::needsUpdating)
            macOSThemeColors::updateColors();
        g.setDrawingColor(tintColor(macOSThemeColors::isDark, active()));
        // The last column is left to the separator: at a width of 200 the tint covers x 0 to 198
        // and the line is drawn at 199.
        g.FillRectangle(0, 0, w - 1, h);
    }
    // The line along the right edge, tinted or not.
    EffectViewHosting::fillWithSeparatorColor(g, {QRectF(w - 1, 0, 1, h)});
    Paint.raise(*this, g, areas);
}

void TWSidebar::Event_Activate()
{
    // The tint follows the window's active state.
    Invalidate(true);
}

void TWSidebar::Event_Deactivate()
{
    Invalidate(true);
}

void TWSidebar::Event_Close()
{
    twNotificationCenter::stopListening(this);
}

bool TWSidebar::Event_MouseDown(int, int y)
{
    if (kx::ui::Window* window = this->window()) {
        const double chrome = Tarnkit::NSWIndow_chromeHeight(window->handle());
        if (y - top() < chrome) {
            // AppKit starts the window drag from the mouse event itself, so the one being handled
            // is passed on.
            const QVariant event = kx::ns::sendMessage(AppKit::NSApplication_sharedApplication(), "currentEvent");
            kx::ns::sendMessage(window->handle(), "performWindowDragWithEvent:", {event});
        }
    }
    // The press is never claimed: no drag or mouse-up follows.
    return false;
}

void TWSidebar::notificationReceived(const QString& name, const kx::Variant&, const kx::Variant&)
{
    if (name != QLatin1String(kTintValueChanged) && name != QLatin1String(kAccessibilityOptionsChanged))
        return;
    // The controls move before the effect view's hidden state changes: any left inside a hidden
    // view would vanish with it.
    moveControls(controlsTarget());
    kx::ns::sendMessage(NSVisualEffectViewHandle, "setHidden:", {shouldTint()});
    Invalidate(true);
    tintChanged.raise(*this);
}
