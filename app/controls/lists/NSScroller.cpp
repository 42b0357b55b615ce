/*
 * Gives a scroll bar the legacy, overlay and trackless styles, and fades overlay bars out when
 * they are idle. Style, range and value changes flash the bar: show() makes it opaque and hide()
 * starts a timer that ends in animatorHide(). A process-wide part, set up once by hack(), replaces
 * the native slot drawing and listens for changes of the system's preferred style. Both of these
 * reach the owning control through a map keyed by native handle. The map functions throw until
 * hack() has run, which the first Event_Open sees to.
 */
#include "app/controls/lists/NSScroller.h"

#include "app/core/kit/NotificationBridge.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/Timer.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "shared/bridge/Foundation.h"

namespace {

using AppKit::NSScrollerStyleValue;

constexpr const char* kDrawSlot = "drawKnobSlotInRect:highlight:";
constexpr const char* kDrawOpaqueSlot = "drawOpaqueKnobSlotInRect:highlight:";

// State shared by all scrollers. hack() fills the map before it sets hacked, so a true flag means
// that the map exists.
struct Machinery {
    bool hacked = false;
    std::unique_ptr<NSObjectToRadoMap> map;
};

Machinery& machinery()
{
    static Machinery m;
    return m;
}

NSObjectToRadoMap& requireMap()
{
    NSObjectToRadoMap* map = machinery().map.get();
    if (!map)
        throw kx::NilObjectException(QStringLiteral("NSScroller.forwardingMap is nil: NSScroller.hack has not run"));
    return *map;
}

// The owner behind a map entry, when it lives and speaks the delegate interface.
NSScrollerDelegate* delegateOf(const std::shared_ptr<RadoWeakRef>& reference)
{
    // The cast also gives null for a control that does not implement NSScrollerDelegate, since
    // notificationMapAdd accepts any control.
    if (!reference)
        return nullptr;
    return dynamic_cast<NSScrollerDelegate*>(reference->valueAs<kx::ui::Control>());
}

} // namespace

NSScroller::NSScroller()
{
    // The class answers these itself; an owner hears only styleChanged.
    MouseDown.seal();
    MouseEnter.seal();
    MouseExit.seal();
}

NSScroller::~NSScroller()
{
    dropDelayedAnimator();
}

void NSScroller::setStyle(NSScrollerStyleValue style)
{
    // Stores the style as requested, not as resolved: scrollerStyleChangedHandler later recognises
    // bars that follow the system by this value.
    mInternalStyle = style;
    NSScrollerStyleValue applied = style;
    if (style == NSScrollerStyleValue::system) {
        const QVariant preferred = kx::ns::sendMessage(NSScrollerClass(), "preferredScrollerStyle");
        // An answer of 1 means overlay; everything else, 0 included, falls back to legacy.
        applied = preferred.toInt() == 1 ? NSScrollerStyleValue::overlay : NSScrollerStyleValue::legacy;
    }
    switch (applied) {
    case NSScrollerStyleValue::legacy:
        moverlaysContent = false;
        drawsTrack = true;
        break;
    case NSScrollerStyleValue::overlay:
        moverlaysContent = true;
        drawsTrack = false;
        break;
    case NSScrollerStyleValue::legacyWithoutTrack:
        moverlaysContent = false;
        drawsTrack = false;
        break;
    // An unlisted value leaves both flags as they were, yet the event and the redraw below still
    // happen.
    default:
        break;
    }
    // Raised once the flags are set, so a handler reads the new moverlaysContent and drawsTrack.
    styleChanged.raise(*this);
    if (const kx::ns::Handle view = handle()) {
        kx::ns::sendMessage(view, "setNeedsDisplay:", {true});
        kx::ns::sendMessage(view, "updateLayer");
    }
    // Also brings back a bar that had faded as overlay and is now legacy: show() restores its
    // opacity and hide() does nothing for it.
    flash();
}

void NSScroller::setMaximum(int maximum)
{
    if (maximum == this->maximum())
        return;
    kx::ui::ScrollBar::setMaximum(maximum);
    // A maximum of 0 leaves nothing to scroll, so such a bar does not flash.
    if (this->maximum() > 0)
        flash();
}

void NSScroller::setValue(int value)
{
    // The bar keeps its value within the range: a value that lands on the
    // current one after that changed nothing and does not flash.
    const int before = this->value();
    if (value == before)
        return;
    // With a maximum of 100 and a current value of 100, setting 150 ends at 100 again, and the
    // test below then sees no change.
    kx::ui::ScrollBar::setValue(value);
    if (this->value() != before && maximum() > 0)
        flash();
}

void NSScroller::flash()
{
    show();
    hide();
}

void NSScroller::show()
{
    if (!visible() || maximum() <= 0)
        return;
    if (const kx::ns::Handle view = handle())
        kx::ns::sendMessage(view, "setAlphaValue:", {1.0});
}

void NSScroller::hide()
{
    // Only overlay bars fade; the other styles stay in view.
    if (!moverlaysContent || !visible())
        return;
    // Made on first need and reused while a wait is running. After a fade the member is null, so
    // the next call makes a new timer.
    if (!m_delayedAnimator) {
        m_delayedAnimator = std::make_unique<kx::Timer>();
        m_delayedAnimator->setAction([this] { animatorHide(); });
    }
    // Restarts the wait: the bar fades two seconds after the last call.
    m_delayedAnimator->setMode(kx::Timer::Mode::Off);
    // Calls at 0 s and 1.5 s thus lead to one fade at about 3.5 s, not at 2 s.
    m_delayedAnimator->setPeriod(2000);
    m_delayedAnimator->setMode(kx::Timer::Mode::Multiple);
}

void NSScroller::animatorHide()
{
    // A held button keeps the bar: the repeating timer tries again later.
    if (kx::ui::InputState::isMouseDown())
        return;
    // Tested again because the style may have changed during the wait: a bar that is no longer
    // overlay must not fade.
    if (moverlaysContent && visible()) {
        if (const kx::ns::Handle view = handle()) {
            // Setting the alpha through the animator proxy makes it a gradual fade; sent to the
            // view itself it would jump.
            const QVariant animator = kx::ns::sendMessage(view, "animator");
            if (kx::ns::Object* proxy = kx::ns::objectFromValue(animator))
                kx::ns::sendMessage(proxy, "setAlphaValue:", {0.0});
        }
    }
    // This runs inside the timer's own action, which must outlive the call:
    // the timer is switched off now and goes (with the action) from the loop.
    if (m_delayedAnimator) {
        m_delayedAnimator->setMode(kx::Timer::Mode::Off);
        // release() empties the member without destroying the timer, so hide() can start afresh
        // while the old timer waits for deletion.
        m_delayedAnimator.release()->deleteLater();
    }
}

// Destroys the timer at once, unlike animatorHide(), so it must not be called from the timer's own
// action. The action captures this, which is why closing and destruction both come through here.
void NSScroller::dropDelayedAnimator()
{
    if (!m_delayedAnimator)
        return;
    m_delayedAnimator->setAction(nullptr);
    m_delayedAnimator->setMode(kx::Timer::Mode::Off);
    m_delayedAnimator.reset();
}

void NSScroller::Event_Open()
{
    if (!hacked())
        hack();
    if (const kx::ns::Handle view = handle())
        kx::ns::sendMessage(view, "setWantsLayer:", {true});
    // Remembered so that Event_Close removes the very key that was added here, whatever handle()
    // answers by then.
    m_registeredHandle = std::int64_t(handle());
    notificationMapAdd(m_registeredHandle, *this);
    // Applied again now that a native view exists: this resolves the system style and sends the
    // redraw. The bar is already in the map, so slot drawing can find its owner.
    setStyle(mInternalStyle);
}

void NSScroller::Event_Close()
{
    dropDelayedAnimator();
    notificationMapRemove(m_registeredHandle);
    kx::ui::ScrollBar::Event_Close();
}

bool NSScroller::Event_MouseDown(int, int)
{
    flash();
    return false;
}

void NSScroller::Event_MouseEnter()
{
    show();
}

void NSScroller::Event_MouseExit()
{
    // Leaving the bar starts the two-second wait rather than hiding it immediately.
    hide();
}

// ---- the process's machinery ----

void NSScroller::hack()
{
    Machinery& m = machinery();
    if (m.hacked)
        return;
    kx::ui::appkit::install();
    // If the class is not found, only the slot replacement is skipped; the observer and the map
    // are still set up.
    if (const kx::ns::Class* cls = kx::ns::Class::named(QStringLiteral("RDOScroller"))) {
        // The native slot drawing stays reachable under the new name; a class
        // that already has that name keeps its own.
        if (const auto native = cls->instanceMethod(kDrawSlot))
            cls->addMethod(kDrawOpaqueSlot, native->implementation, "v@:{NSRect=ffff}B");
        // Must come after the native implementation was stored under the second name, because this
        // overwrites the one under the first.
        cls->replaceMethod(
            kDrawSlot,
            [](kx::ns::Handle receiver, const QByteArray& selector, const QVariantList& arguments) {
                return drawSlot(std::int64_t(receiver), selector, arguments.value(0).toRectF(), arguments.value(1).toBool());
            },
            "v@:{NSRect=ffff}B");
    }
    Tarnkit::NSNotificationCenterAddObserver(kx::ns::handleOf(Foundation::NSNotificationCenterDefaultCenter()),
                                             QStringLiteral("NSPreferredScrollerStyleDidChangeNotification"),
                                             [](const QString& name, kx::ns::Handle notification) {
                                                 scrollerStyleChangedHandler(name, std::int64_t(notification));
                                             },
                                             0);
    m.map = std::make_unique<NSObjectToRadoMap>();
    m.hacked = true;
}

bool NSScroller::hacked()
{
    return machinery().hacked;
}

NSObjectToRadoMap* NSScroller::forwardingMap()
{
    return machinery().map.get();
}

void NSScroller::notificationMapAdd(std::int64_t handle, kx::ui::Control& owner)
{
    // The map holds a weak reference and does not keep the owner alive.
    requireMap().register_(handle, RadoWeakRef::to(owner.guard()));
}

void NSScroller::notificationMapRemove(std::int64_t handle)
{
    requireMap().unregister(handle);
}

void NSScroller::notificationMapRemove(const std::shared_ptr<RadoWeakRef>& reference)
{
    requireMap().unregisterViaWeakRef(reference);
}

// Stands in for the native slot drawing of every RDOScroller. An owner that wants no track gets
// nothing drawn; a bar with no registered owner is drawn natively.
QVariant NSScroller::drawSlot(std::int64_t receiver, const QByteArray&, const QRectF& rect, bool highlight)
{
    // The map's find tries its one-entry cache before the scan.
    if (NSScrollerDelegate* owner = delegateOf(requireMap().find(receiver))) {
        if (!owner->shouldDrawTrack())
            return true;
    }
    static const QByteArray opaque(kDrawOpaqueSlot);
    // The second name exists only if hack() found a native method to store, so it is checked
    // before sending.
    if (kx::ns::respondsToSelector(kx::ns::Handle(receiver), opaque))
        kx::ns::sendMessage(kx::ns::Handle(receiver), opaque, {rect, highlight});
    return true;
}

void NSScroller::scrollerStyleChangedHandler(const QString&, std::int64_t)
{
    // A copy: a re-applied style may register or remove entries.
    const QList<NSObjectToRadoMap::Entry> entries = requireMap().map();
    for (const NSObjectToRadoMap::Entry& entry : entries) {
        NSScrollerDelegate* owner = delegateOf(entry.reference);
        // Bars with a fixed style are left alone. Setting system again looks odd but makes the
        // owner resolve the new preference.
        if (owner && owner->styleGet() == NSScrollerStyleValue::system)
            owner->styleSet(NSScrollerStyleValue::system);
    }
}

const kx::ns::Class* NSScroller::NSScrollerClass()
{
    // Runs once, and its result is kept for later calls, null included.
    static const kx::ns::Class* cls = [] {
        kx::ui::native::registerClasses();
        const kx::ns::Class* found = kx::ns::Class::named(QStringLiteral("NSScroller"));
        // The system's preference as the platform's class method answers it:
        // scroll bars always shown is the legacy style, anything else overlay.
        if (found && !kx::ns::respondsToSelector(found, "preferredScrollerStyle")) {
            // Added to the metaclass because preferredScrollerStyle is sent to the class, not to
            // an instance.
            found->metaclass()->addMethod(
                "preferredScrollerStyle",
                [](kx::ns::Handle, const QByteArray&, const QVariantList&) -> QVariant {
                    // These numbers must match the test in setStyle(), where 1 selects overlay.
                    return kx::ui::Theme::instance().prefersOverlayScrollBars() ? 1 : 0;
                },
                "q@:");
        }
        return found;
    }();
    return cls;
}

// Neither argument is examined: the answer is the same for all callers.
bool NSScroller::isCompatibleWithOverlayScrollers(std::int64_t, std::int64_t)
{
    return true;
}
