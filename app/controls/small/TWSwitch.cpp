/*
 * Draws and drives an on/off control on a canvas, or hands that work to an embedded native view
 * where the system has one. Event_Open makes the choice and records it in useNative, which
 * reading, assigning, painting and the mouse methods check. In the drawn variant, input ends in
 * value or fireAction, and value starts an animation whose updates write knobPosition and ask for
 * a repaint. In the native variant, the view's action reaches handleAction, which finds the owning
 * switch through a shared map keyed by view handle.
 */
#include "app/controls/small/TWSwitch.h"

#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/core/appkit/BridgeCallbacks.h"
#include "app/core/appkit/NSObjectToRadoMap.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/CanvasView.h"
#include "platform/ui/appkit/Availability.h"
#include "platform/ui/appkit/NativeSwitch.h"

#include <QColor>
#include <QRectF>

#include <cmath>

namespace {

using kx::ns::Class;
using kx::ns::Handle;

// The knob is 20 wide and travels from 1 to 17 inside this width: 17 + 20 = 37, which leaves a
// margin of 1 at either end. A new width needs new limits in value and Event_MouseDrag.
constexpr double kTrackWidth = 38;
constexpr double kTrackHeight = 22;

NSObjectToRadoMap* gForwardingMap = nullptr;
const Class* gSwitchClass = nullptr;

// The native view is its own target, so the receiver here is the same handle that Event_Open
// registered in the map.
QVariant actionMethod(Handle receiver, const QByteArray& selector, const QVariantList& arguments)
{
    return QVariant(TWSwitch::handleAction(std::int64_t(receiver), selector,
                                           std::int64_t(kx::ns::handleFromValue(arguments.value(0)))));
}

// A colour of the framework: its transparency byte is 255 − opacity.
kx::Color withOpacity(int red, int green, int blue, int opacity)
{
    return kx::Color{std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue), std::uint8_t(255 - opacity)};
}

} // namespace

// Shared by the drawn switches. The last byte is transparency, so this is opaque black until
// updateSelectionColor runs.
kx::Color TWSwitch::selectionColor{0, 0, 0, 0};
bool TWSwitch::useNative = false;

TWSwitch::TWSwitch()
{
    kx::ui::Control::Open.seal();
    kx::ui::Control::Closing.seal();
    Paint.seal();
    MouseDown.seal();
    MouseDrag.seal();
    MouseUp.seal();
    KeyDown.seal();
}

NSObjectToRadoMap* TWSwitch::forwardingMap()
{
    return gForwardingMap;
}

bool TWSwitch::value() const
{
    // The native view holds the real state, since a user's click changes it and not mvalue. Until
    // the view is made the answer is false, whatever mvalue holds.
    if (useNative)
        return NSSwitchHandle && kx::ns::sendMessage(Handle(NSSwitchHandle), "state").toInt() == 1;
    return mvalue;
}

void TWSwitch::value(bool on)
{
    if (useNative) {
        // Kept for a switch that has not opened yet: Event_Open reads mvalue to set the new view's
        // first state.
        mvalue = on;
        if (NSSwitchHandle)
            kx::ns::sendMessage(Handle(NSSwitchHandle), "setState:", {on ? 1 : 0});
        return;
    }
    if (on == mvalue)
        return;
    mvalue = on;
    // The knob is at its end before Action is raised, so a handler sees the final position. The
    // animation then replays the move, from 1 to 17 when turning on.
    knobPosition = on ? 17 : 1;
    fireAction();
    TWAnimator::create(TWAnimator::TargetReference::to(this), QStringLiteral("knob"), 0.2, on ? 1 : 17, on ? 17 : 1, 0);
    TWAnimator::globalFramesPerSecond(60);
}

void TWSwitch::enabled(bool on)
{
    setEnabled(on);
    if (NSSwitchHandle)
        kx::ns::sendMessage(Handle(NSSwitchHandle), "setEnabled:", {on});
}

void TWSwitch::fireAction()
{
    Action.raise(*this);
}

bool TWSwitch::handleAction(std::int64_t handle, const QByteArray&, std::int64_t)
{
    std::shared_ptr<RadoWeakRef> reference = gForwardingMap ? gForwardingMap->find(handle) : nullptr;
    if (auto* owner = dynamic_cast<TWSwitch*>(reference ? reference->valueAs<kx::ui::Control>() : nullptr))
        kx::appkit::forwardGuarded([&] { owner->fireAction(); });
    return false;
}

void TWSwitch::updateSelectionColor()
{
    const Class* colors = Class::named(QStringLiteral("NSColor"));
    if (Tarnkit::operatingSystemisAtLeastMojave) {
        const kx::Color accent = Tarnkit::radoColorFromNSColor(
            kx::ns::objectFromValue(kx::ns::sendMessage(colors, "controlAccentColor")));
        QColor colour(accent.red, accent.green, accent.blue);
        float hue = 0, saturation = 0, brightness = 0;
        colour.getHsvF(&hue, &saturation, &brightness);
        // Darkens the accent by 0.08, so a brightness of 1.0 becomes 0.92; the floor at 0 keeps a
        // nearly black accent in range.
        colour = QColor::fromHsvF(hue, saturation, std::max(0.0f, brightness - 0.08f));
        selectionColor = kx::Color{std::uint8_t(colour.red()), std::uint8_t(colour.green()), std::uint8_t(colour.blue()), 0};
    } else {
        selectionColor = Tarnkit::radoColorFromNSColor(
            kx::ns::objectFromValue(kx::ns::sendMessage(colors, "alternateSelectedControlColor")));
    }
}

void TWSwitch::Event_Open()
{
    setTransparent(true);
    kx::ui::appkit::installSwitchMessages();
    if (const Class* native = kx::ui::appkit::NSClassFromString(QStringLiteral("NSSwitch"))) {
        // The runtime takes a class name only once, so the first switch makes the subclass and the
        // map, and later ones reuse them.
        if (!gSwitchClass) {
            gSwitchClass = Class::allocateClassPair(native, QStringLiteral("TWSwitchv2"));
            Class::registerClassPair(gSwitchClass);
            gSwitchClass->addMethod("action:", actionMethod, "v@:@");
            gForwardingMap = new NSObjectToRadoMap();   // kept for the run
        }
        useNative = true;
        const Handle made = kx::ns::handleFromValue(kx::ns::sendMessage(gSwitchClass, "alloc"));
        kx::ns::sendMessage(made, "initWithFrame:", {QRectF(0, 0, width(), height())});
        NSSwitchHandle = std::int64_t(made);
        kx::ns::sendMessage(handle(), "addSubview:", {kx::ns::handleValue(made)});
        kx::ns::sendMessage(made, "setAutoresizingMask:", {2});
        kx::ns::sendMessage(made, "setAction:", {QByteArrayLiteral("action:")});
        kx::ns::sendMessage(made, "setTarget:", {kx::ns::handleValue(made)});
        // A value or disabled state assigned before opening is carried over to the new view.
        if (mvalue)
            kx::ns::sendMessage(made, "setState:", {1});
        if (!enabled())
            kx::ns::sendMessage(made, "setEnabled:", {false});
        gForwardingMap->register_(NSSwitchHandle, RadoWeakRef::to(guard()));
    }
    if (!useNative)
        updateSelectionColor();
    RadoCanvasDelegates::registerDelegateForCanvas(RadoCanvasDelegates::weakDelegate(this), this);
    Open.raise(*this);
}

void TWSwitch::Event_Close()
{
    RadoCanvasDelegates::unregisterCanvas(this);
    // The map entry stays; its weak reference dies with the switch.
    Closing.raise(*this);
}

// Centres the track on a whole coordinate: a width of 61 gives 11.5, rounded to 12.
double TWSwitch::trackX() const
{
    return std::round((width() - kTrackWidth) / 2.0);
}

double TWSwitch::trackY() const
{
    return std::round((height() - kTrackHeight) / 2.0);
}

bool TWSwitch::appearanceIsDark() const
{
    const Handle view = handle();
    if (!view)
        return false;
    const QByteArray selector = Tarnkit::appearanceFunctionSelector.isEmpty()
                                    ? QByteArrayLiteral("effectiveAppearance")
                                    : Tarnkit::appearanceFunctionSelector.toLatin1();
    kx::ns::Object* appearance = kx::ns::objectFromValue(kx::ns::sendMessage(view, selector));
    return appearance && kx::ns::sendMessage(appearance, "name").toString().contains(QLatin1String("Dark"));
}

void TWSwitch::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>&)
{
    if (useNative)
        return;
    const double x0 = trackX();
    const double y0 = trackY();
    const kx::Color track = appearanceIsDark() ? withOpacity(255, 255, 255, 15) : withOpacity(0, 0, 0, 15);
    g.setDrawingColor(track);
    g.FillRoundRectangle(x0, y0, kTrackWidth, kTrackHeight, kTrackHeight, kTrackHeight);
    g.DrawRoundRectangle(x0, y0, kTrackWidth, kTrackHeight, kTrackHeight, kTrackHeight);
    if (mvalue && active() && enabled()) {
        g.setDrawingColor(selectionColor);
        g.FillRoundRectangle(x0, y0, kTrackWidth, kTrackHeight, kTrackHeight, kTrackHeight);
    }
    const double kx = x0 + knobPosition;
    const double ky = y0 + 1;
    g.setDrawingColor(withOpacity(0, 0, 0, 47));
    g.FillOval(kx - 1, ky, 22, 21);
    g.setDrawingColor(enabled() ? withOpacity(255, 255, 255, 255) : withOpacity(255, 255, 255, 127));
    g.FillOval(kx, ky, 20, 20);
    knobActualX = kx;
}

bool TWSwitch::Event_MouseDown(int x, int)
{
    // A disabled switch takes no input, as the native one does not.
    if (useNative || !enabled())
        return false;
    // Where the knob was grabbed, measured from its last painted position so that it does not
    // jump. With the track at 0 and the knob at 1, pressing at 10 gives 9, and dragging to 20 puts
    // the knob at 11.
    dragOffset = int(std::trunc(x - knobActualX));
    omx = x;
    lastValue = mvalue;
    return true;
}

void TWSwitch::Event_MouseDrag(int x, int)
{
    if (useNative)
        return;
    if (omx != kDragging) {
        // omx holds the press position until the pointer has moved more than 5, then the kDragging
        // marker. The event that crosses this limit moves nothing; the knob follows from the next
        // one.
        if (std::abs(omx - x) > 5)
            omx = kDragging;
        return;
    }
    const double position = std::clamp(double(x - dragOffset) - trackX(), 1.0, 17.0);
    if (position != knobPosition) {
        knobPosition = position;
        // The value follows the knob, off at 8 and on at 9, but Action waits for the release.
        mvalue = position > 8;
        Invalidate(true);
    }
}

void TWSwitch::Event_MouseUp(int, int)
{
    if (useNative)
        return;
    // A plain click toggles through value, which raises Action and animates. After a drag mvalue
    // is already set and value would return early, so Action is raised directly, and only if the
    // knob changed sides.
    if (omx != kDragging)
        value(!value());
    else if (mvalue != lastValue)
        fireAction();
}

bool TWSwitch::Event_KeyDown(const QString& key)
{
    if (key != QLatin1String(" ") || !enabled())
        return false;
    value(!value());
    return true;
}

void TWSwitch::animationUpdate(const QString& identifier, double progress, const kx::Variant& startValue,
                               const kx::Variant& endValue, TWAnimator&)
{
    if (identifier != QLatin1String("knob"))
        return;
    // A linear blend: a quarter of the way from 1 to 17 gives 17 × 0.25 + 1 × 0.75 = 5.
    knobPosition = endValue.toDouble() * progress + startValue.toDouble() * (1 - progress);
    Invalidate(true);
}

void TWSwitch::animationCompleted(const QString& identifier, TWAnimator& animator)
{
    if (identifier != QLatin1String("knob"))
        return;
    knobPosition = animator.endValue.toDouble();
    Invalidate(true);
}

void TWSwitch::gesture_rotate(kx::ns::Handle, const QVariantMap&) {}
void TWSwitch::gesture_magnify(kx::ns::Handle, const QVariantMap&) {}
void TWSwitch::gesture_smartMagnify(kx::ns::Handle, const QVariantMap&) {}
void TWSwitch::viewDidChangeBackingProperties(kx::ns::Handle) {}

bool TWSwitch::disableBoundsClipping(kx::ns::Handle)
{
    return false;
}

void TWSwitch::viewDidChangeEffectiveAppearance(kx::ns::Handle)
{
    // The selection colour is stored and has to be computed again; the track's grey is not, as
    // Event_Paint asks appearanceIsDark each time.
    updateSelectionColor();
}

bool TWSwitch::drawFocusRingMask(kx::ns::Handle)
{
    // The mask is drawn top-down here; it is the track's capsule, radius 11.
    if (kx::ui::Graphics* mask = kx::ui::CanvasView::focusRingMask()) {
        mask->setDrawingColor(kx::Color{0, 0, 0, 0});
        mask->FillRoundRectangle(trackX(), trackY(), kTrackWidth, kTrackHeight, 22, 22);
    }
    return true;
}
