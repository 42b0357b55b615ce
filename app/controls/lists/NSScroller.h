// The program's scroll bar: the framework's scroll bar made to behave like a
// current macOS scroller. In overlay style it floats over the content, shows
// when its value or range changes or the pointer enters it, and fades two
// seconds after the last of those (never while a mouse button is down); in
// legacy style it stands beside the content with its track drawn. Style 3
// follows the system's preference and is re-applied when the preference
// changes.
//
// Two mechanisms serve every scroller of the process: a patch of the framework's
// native scroller class, so that drawing the knob slot (the track) asks the
// scroller's owner whether to draw it, and a map from native scroller handles
// to weak references of their owners, through which the patched drawing and
// the preference notification reach the owning object. Owners implement
// NSScrollerDelegate; the native-look list box registers its list's own
// scroll bars with itself as owner.
#pragma once

#include "app/core/appkit/NSObjectToRadoMap.h"

#include "platform/foundation/Class.h"
#include "platform/ui/kernel/Event.h"
#include "platform/ui/controls/ScrollBar.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>

namespace kx {
class Timer;
}

namespace AppKit {

// Values as the native scroller style has them, plus 3 for "follow the
// system". Other values are stored as given and change nothing else.
enum class NSScrollerStyleValue : int {
    legacy = 0,             // beside the content, track drawn
    overlay = 1,            // over the content, no track, fades when idle
    legacyWithoutTrack = 2, // beside the content, no track
    system = 3,             // whatever the system prefers: 1 for overlay, else 0
};

} // namespace AppKit

// What the scroller machinery asks of a scroller's owner.
class NSScrollerDelegate {
public:
    virtual ~NSScrollerDelegate() = default;
    // Whether the native scroller's knob slot is drawn.
    virtual bool shouldDrawTrack() = 0;
    // The owner's requested style, and applying one.
    virtual AppKit::NSScrollerStyleValue styleGet() = 0;
    virtual void styleSet(AppKit::NSScrollerStyleValue style) = 0;
};

class NSScroller : public kx::ui::ScrollBar, public NSScrollerDelegate {
public:
    NSScroller();
    ~NSScroller() override;

    // Raised after each style assignment has set the flags, before the redraw
    // and the flash; also when the value did not change.
    kx::ui::Event<void(NSScroller&)> styleChanged{this, "styleChanged"};

    // The requested style; assigning re-reads the system preference for 3.
    AppKit::NSScrollerStyleValue style() const { return mInternalStyle; }
    void setStyle(AppKit::NSScrollerStyleValue style);
    // The base range, with a flash whenever a value really changes while the
    // maximum is above 0.
    int maximum() const { return kx::ui::ScrollBar::maximum(); }
    void setMaximum(int maximum);
    int value() const { return kx::ui::ScrollBar::value(); }
    void setValue(int value);
    // True while the bar floats over the content (owners reserve no room).
    bool overlaysContent() const { return moverlaysContent; }

    virtual void flash();
    void show();
    void hide();
    // The pending fade, or nullptr.
    kx::Timer* delayedAnimator() const { return m_delayedAnimator.get(); }

    // NSScrollerDelegate.
    bool shouldDrawTrack() override { return drawsTrack; }
    AppKit::NSScrollerStyleValue styleGet() override { return style(); }
    void styleSet(AppKit::NSScrollerStyleValue style) override { setStyle(style); }

    // ---- the process's scroller machinery ----
    // Patches the native scroller class and subscribes to the preference
    // notification, once per process; everything below needs it first.
    static void hack();
    static bool hacked();
    // Native scroller handle to weak reference of its owner; none before hack().
    static NSObjectToRadoMap* forwardingMap();
    // Registers a native scroller with its owner (held weakly); the owner is
    // a control that implements NSScrollerDelegate. No duplicate check.
    static void notificationMapAdd(std::int64_t handle, kx::ui::Control& owner);
    static void notificationMapRemove(std::int64_t handle);
    // Every entry of that reference's object, and every entry whose object is gone.
    static void notificationMapRemove(const std::shared_ptr<RadoWeakRef>& reference);
    // The replacement of the native "drawKnobSlotInRect:highlight:": asks the
    // owner, and draws the native slot unless the owner says no. Answers that
    // the slot was handled either way.
    static QVariant drawSlot(std::int64_t receiver, const QByteArray& selector, const QRectF& rect, bool highlight);
    // Re-applies style 3 to every registered owner that asks for it.
    static void scrollerStyleChangedHandler(const QString& name, std::int64_t notification);
    static const kx::ns::Class* NSScrollerClass();
    static bool isCompatibleWithOverlayScrollers(std::int64_t receiver, std::int64_t selector);

    // The base control's events, handled here: opening registers the bar and
    // applies its style; closing unregisters it; a press flashes (and is not
    // consumed), entering shows, leaving arms the fade.
    void Event_Open() override;
    void Event_Close() override;
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseEnter() override;
    void Event_MouseExit() override;

private:
    void animatorHide();
    void dropDelayedAnimator();

    AppKit::NSScrollerStyleValue mInternalStyle = AppKit::NSScrollerStyleValue::system;
    bool moverlaysContent = false;
    bool drawsTrack = false;
    std::unique_ptr<kx::Timer> m_delayedAnimator;
    std::int64_t m_registeredHandle = 0;
};
