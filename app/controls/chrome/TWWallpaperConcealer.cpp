/*
 * Covers the tint of the desktop picture with opaque colours in the window background and in an
 * NSBox placed inside the toolbar band. The first constructor does the process-wide setup: a
 * runtime observer class, the cached preference and a map from window handle to concealer. Each
 * opened window enters that map, so a notification carrying only a window handle can find its
 * concealer. Preference, activation and appearance changes all end in update(), which recomputes
 * the blocking state and applies it. The box belongs to the window's views and can vanish before
 * the concealer, so its handle is read through liveBox().
 */
#include "app/controls/chrome/TWWallpaperConcealer.h"

#include "app/core/appkit/AppKitModule.h"
#include "app/core/appkit/BridgeCallbacks.h"
#include "app/core/kit/ControlHelpers.h"

#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"

#include "platform/core/CallLater.h"
#include "platform/foundation/NativeObject.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/menus/ToolbarBand.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/Availability.h"
#include "platform/ui/appkit/NativeView.h"

#include <QVariant>

namespace {

using kx::ns::Class;
using kx::ns::Handle;

const QString kPreferenceKey = QStringLiteral("Tarnkit.gui.disableWallPaperTintingForActiveWindow");
const QString kChanged = QStringLiteral("TWWallpaperConcealer.changedStateForWindow");

// Set by the first constructor, so later concealers skip the process-wide setup.
bool gSetUp = false;
bool gConcealmentActive = false;
// Window handle to weak concealer reference. It is null until the first constructor has run, which
// is why its users test it first.
NSObjectToRadoMap* gConcealerForwardingMap = nullptr;
// Made once and kept for the run (never released: it outlives the registries).
kx::ns::Object* gObserver = nullptr;

// The four greys, kept for the run (macOS 11 and later; nil before).
struct Colours {
    // Filled only by the first constructor. On older systems the references stay empty and
    // handleOf() turns them into 0.
    kx::ns::Ref<kx::ns::Object> toolbarLight, toolbarDark, windowDark, windowLight;
};
Colours& colours()
{
    static Colours* const c = new Colours; // kept for the run
    return *c;
}

// Equal red, green and blue with alpha 1.0 give an opaque grey: level 0 would be black and level 1
// white.
kx::ns::Ref<kx::ns::Object> grey(double level)
{
    const QVariant made = kx::ns::sendMessage(Class::named(QStringLiteral("NSColor")), "colorWithCalibratedRed:green:blue:alpha:", {level, level, level, 1.0});
    return kx::ns::Ref<kx::ns::Object>(kx::ns::objectFromValue(made));
}

std::int64_t handleOf(const kx::ns::Ref<kx::ns::Object>& object)
{
    return object ? std::int64_t(kx::ns::handleOf(object.get())) : 0;
}

// The system's own switch, from the standard defaults and then the global domain.
bool reduceDesktopTinting()
{
    const QString key = QStringLiteral("AppleReduceDesktopTinting");
    kx::ns::UserDefaults& standard = kx::ns::UserDefaults::standard();
    // Asking for the object first tells a missing key from a stored false: a false in the standard
    // defaults wins and the global domain is not read.
    if (standard.objectForKey(key))
        return standard.boolForKey(key);
    return kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"))->boolForKey(key);
}

// An effect view as the search counts it: one of the system's, or the
// window's toolbar band, which stands for the title bar's material here.
bool isEffectView(Handle view, const Class* effectClass)
{
    const Class* cls = kx::ns::NativeHandles::classOf(view);
    // With no effect class found, only the toolbar band test below can match.
    if (cls && effectClass && cls->isSubclassOf(effectClass))
        return true;
    return dynamic_cast<kx::ui::ToolbarBand*>(kx::ui::appkit::viewOfHandle(view)) != nullptr;
}

bool isKind(Handle view, const Class* cls)
{
    const Class* own = kx::ns::NativeHandles::classOf(view);
    return cls && own && own->isSubclassOf(cls);
}

} // namespace

TWWallpaperConcealer::TWWallpaperConcealer()
{
    kx::ui::Control::Open.seal();
    Closing.seal();
    if (!gSetUp) {
        if (Tarnkit::operatingSystemisAtLeastBigSur) {
            colours().toolbarLight = grey(0.985);
            colours().toolbarDark = grey(0.16);
            colours().windowDark = grey(0.09);
            colours().windowLight = grey(0.96);
        }
        // Set before the steps that can fail, so a failure is reported once and not again for
        // every later concealer.
        gSetUp = true;
        QString failure;
        const Class* observerClass = Class::allocateClassPair(Class::NSObject(), QStringLiteral("TWWallpaperConcealerObserver"));
        if (!observerClass) {
            failure = QStringLiteral("Failed to create the class \"TWWallpaperConcealerObserver\"");
        } else {
            Class::registerClassPair(observerClass);
            // The method goes on the class before the observer is made and registered, since the
            // centre will send it receivedMessage:.
            if (!observerClass->addMethod("receivedMessage:", &TWWallpaperConcealer::NSNotificationObserverReceivedMessage, "v@:@")) {
                failure = QStringLiteral("Failed to add the method \"receivedMessage:\" to the class \"TWWallpaperConcealerObserver\"");
            } else {
                gObserver = kx::ns::NativeObject::make(observerClass).leak();
                kx::ns::NotificationCenter* center = kx::ns::NotificationCenter::defaultCenter();
                // The object argument is nil, so these notifications arrive for all windows; the
                // receiver picks out those that have a concealer.
                for (const char* name : {"NSWindowDidBecomeMainNotification", "NSWindowDidResignMainNotification",
                                         "NSWindowDidBecomeKeyNotification", "NSWindowDidResignKeyNotification"})
                    kx::ns::sendMessage(center, "addObserver:selector:name:object:",
                                        {kx::ns::handleValue(kx::ns::handleOf(gObserver)), QByteArrayLiteral("receivedMessage:"), QString::fromLatin1(name), QVariant()});
            }
        }
        // A failure does not end the setup: the preference and the map below are still made, and
        // appearance changes still reach each concealer through the bus.
        if (!failure.isEmpty())
            Tarnkit::msgBoxError(QStringLiteral("Unable to handle window activations"), failure, QStringLiteral("TWWallpaperConcealer.Constructor"));
        // Read once here. Later changes go through the concealmentActive setter, which writes the
        // cached value and the stored one together.
        gConcealmentActive = kx::ns::UserDefaults::standard().boolForKey(kPreferenceKey);
        gConcealerForwardingMap = new NSObjectToRadoMap(); // kept for the run
    }
    // Done for every instance, outside the one-time setup, and undone in the destructor.
    twNotificationCenter::listen(this, {QStringLiteral("app.appearanceChanged")});
}

TWWallpaperConcealer::~TWWallpaperConcealer()
{
    if (const std::int64_t box = liveBox())
        kx::ns::sendMessage(Handle(box), "removeFromSuperviewWithoutNeedingDisplay");
    twNotificationCenter::stopListening(this);
}

bool TWWallpaperConcealer::concealmentActive()
{
    return gConcealmentActive;
}

void TWWallpaperConcealer::concealmentActive(bool value)
{
    // An unchanged value causes no write to the defaults and no round of updates.
    if (value == gConcealmentActive)
        return;
    // Must change before the loop below, because each update() reads it back through
    // concealmentActive().
    gConcealmentActive = value;
    kx::ns::UserDefaults::standard().setBool(value, kPreferenceKey);
    if (!gConcealerForwardingMap)
        return;
    // Walks a copy: update() raises events, and a handler that opens or closes a window would
    // change the map during the loop.
    for (const NSObjectToRadoMap::Entry& entry : QList<NSObjectToRadoMap::Entry>(gConcealerForwardingMap->map())) {
        // The reference is weak, so an entry whose concealer is gone gives null and is skipped.
        auto* concealer = dynamic_cast<TWWallpaperConcealer*>(entry.reference ? entry.reference->valueAs<kx::ui::Control>() : nullptr);
        if (concealer)
            concealer->update();
    }
}

NSObjectToRadoMap* TWWallpaperConcealer::forwardingMap()
{
    return gConcealerForwardingMap;
}

Handle TWWallpaperConcealer::hostHandle() const
{
    const kx::ui::Window* host = window();
    return host ? host->handle() : 0;
}

void TWWallpaperConcealer::forceForThisWindow(bool value)
{
    if (value == mForceWallpaperConcealment)
        return;
    mForceWallpaperConcealment = value;
    // Asks only for a redraw of the content view. The blocking state itself is worked out in
    // update(), which reads the new flag.
    if (const Handle host = hostHandle())
        Tarnkit::NSView_invalidate(kx::ns::handleFromValue(kx::ns::sendMessage(host, "contentView")));
}

void TWWallpaperConcealer::Event_Open()
{
    // The key is the window's handle, the same value a window notification carries as its object.
    // The weak reference leaves the concealer's lifetime to its owner.
    if (gConcealerForwardingMap)
        gConcealerForwardingMap->register_(std::int64_t(hostHandle()), RadoWeakRef::to(guard()));
}

void TWWallpaperConcealer::Event_Close()
{
    if (gConcealerForwardingMap)
        gConcealerForwardingMap->unregister(std::int64_t(hostHandle()));
}

// One shared observer serves all windows, so this is static and finds the concealer through the
// map. Windows without an entry are ignored.
QVariant TWWallpaperConcealer::NSNotificationObserverReceivedMessage(Handle, const QByteArray&, const QVariantList& arguments)
{
    const Handle window = kx::ns::handleFromValue(arguments.value(0).toMap().value(QStringLiteral("object")));
    if (!gConcealerForwardingMap || !window)
        return {};
    const std::shared_ptr<RadoWeakRef> reference = gConcealerForwardingMap->find(std::int64_t(window));
    if (auto* concealer = dynamic_cast<TWWallpaperConcealer*>(reference ? reference->valueAs<kx::ui::Control>() : nullptr))
        kx::appkit::forwardGuarded([&] { concealer->update(); });
    return {};
}

// The box dies with its window's views, and its handle may then name another
// object: it is sent nothing once its widget is gone.
std::int64_t TWWallpaperConcealer::liveBox() const
{
    // The QPointer clears itself when the box's widget is destroyed, and the stale handle is then
    // dropped. The handle is mutable so that const readers can do this too.
    if (mToolbarBackgroundView && !mToolbarBackgroundWidget)
        mToolbarBackgroundView = 0;
    return mToolbarBackgroundView;
}

// Returns the living box, or looks for the view that carries the toolbar's material and puts a new
// box in it. It gives 0 when there is no suitable window, no such view, or makeIt is false and no
// box exists.
std::int64_t TWWallpaperConcealer::toolbarBackground(bool makeIt)
{
    if (const std::int64_t box = liveBox())
        return box;
    const Handle host = hostHandle();
    if (!host || !kx::ns::sendMessage(host, "isKindOfClass:", {kx::ns::classValue(AppKit::NSWindowClass())}).toBool())
        return 0;
    // A window whose title bar is transparent gets no box.
    if (!makeIt || !Tarnkit::operatingSystemisAtLeastBigSur || kx::ns::sendMessage(host, "titlebarAppearsTransparent").toBool())
        return 0;

    const Class* effectClass = kx::ui::appkit::NSClassFromString(QStringLiteral("NSVisualEffectView"));
    const Class* containerClass = kx::ui::appkit::NSClassFromString(QStringLiteral("NSTitlebarContainerView"));
    const Class* titlebarClass = kx::ui::appkit::NSClassFromString(QStringLiteral("NSTitlebarView"));
    const Handle contentView = kx::ns::handleFromValue(kx::ns::sendMessage(host, "contentView"));
    const Handle frameView = kx::ns::handleFromValue(kx::ns::sendMessage(contentView, "superview"));
    // The content's superview is the window's own widget here, which answers
    // window messages: its child views are listed from the widget.
    QVariantList list;
    if (QWidget* frame = kx::ui::appkit::viewOfHandle(frameView)) {
        for (QObject* child : frame->children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
                list.append(kx::ns::handleValue(kx::ui::appkit::handleOfView(widget)));
    }
    Handle found = 0;
    // Goes down one level per pass, at most two below the starting list. Pass 0 only looks for a
    // container or title bar to enter. For a band directly among the frame's children, pass 0
    // leaves the list as it is and pass 1 finds the band. With container, title bar and effect
    // view nested, passes 0 and 1 descend and pass 2 finds it.
    for (int pass = 0; pass < 3; ++pass) {
        // Iterates over a copy because the body replaces list with the subviews for the next pass.
        for (const QVariant& element : QVariantList(list)) {
            const Handle view = kx::ns::handleFromValue(element);
            if (pass > 0 && isEffectView(view, effectClass)) {
                found = view; // a later one replaces it
                continue;
            }
            if (isKind(view, containerClass) || isKind(view, titlebarClass)) {
                list = kx::ns::sendMessage(view, "subviews").toList();
                break;
            }
        }
    }
    if (!found) {
        Tarnkit::log(QStringLiteral("TWWallpaperConcealer.toolbarBackground Unable to find the NSVisualEffectView used by the Toolbar on window \"%1\".")
                         .arg(window() ? window()->title() : QString()));
        return 0;
    }
    // The band draws its own background: the box goes inside it, under its items.
    const QRectF bounds = kx::ns::sendMessage(found, "bounds").toRectF();
    const Handle box = kx::ns::handleFromValue(kx::ns::sendMessage(Class::named(QStringLiteral("NSBox")), "alloc"));
    kx::ns::sendMessage(box, "initWithFrame:", {bounds});
    mToolbarBackgroundView = std::int64_t(box);
    // Kept together with the handle: liveBox() counts the box as gone as soon as this pointer is
    // null.
    mToolbarBackgroundWidget = kx::ui::appkit::viewOfHandle(box);
    // In AppKit, -1 places the view below its siblings, and with no relative view that means below
    // all of them.
    kx::ns::sendMessage(found, "addSubview:positioned:relativeTo:", {kx::ns::handleValue(box), -1, QVariant()});
    // 26 is 2 + 8 + 16: flexible width, flexible lower margin and flexible height, so the box
    // grows with the band.
    kx::ns::sendMessage(box, "setAutoresizingMask:", {26});
    // Type 4 is AppKit's custom box, the type that honours the fill colour and border width set on
    // it.
    kx::ns::sendMessage(box, "setBoxType:", {4});
    kx::ns::sendMessage(box, "setBorderWidth:", {0.0});
    return mToolbarBackgroundView;
}

void TWWallpaperConcealer::update()
{
    // A disabled concealer returns before touching anything, so colours set by an earlier update
    // stay in place.
    if (!Tarnkit::operatingSystemisAtLeastBigSur || disable)
        return;
    const Handle host = hostHandle();
    if (!host || !kx::ns::sendMessage(host, "isKindOfClass:", {kx::ns::classValue(AppKit::NSWindowClass())}).toBool())
        return;
    const bool wanted = concealmentActive() && !reduceDesktopTinting();
    const bool active = wanted && kx::ns::sendMessage(host, "isMainWindow").toBool();
    // Forcing bypasses the preference, the system switch and the main-window test. With the
    // preference on and the window not main, active is false, yet a forced window still blocks.
    isBlockingWallpaperTinting = active || forceForThisWindow();
    // Tried again at each update while there is no box, so a toolbar added later is picked up. The
    // code below copes with failure.
    if (!liveBox())
        toolbarBackground(true);

    const QVariant appearance = kx::ns::sendMessage(host, Tarnkit::appearanceFunctionSelector.isEmpty() ? QByteArrayLiteral("effectiveAppearance")
                                                                                                      : Tarnkit::appearanceFunctionSelector.toLatin1());
    const QString name = kx::ns::sendMessage(kx::ns::objectFromValue(appearance), "name").toString();
    // The name decides: "NSAppearanceNameDarkAqua" counts as dark, "NSAppearanceNameAqua" as
    // light.
    const bool dark = name.contains(QLatin1String("dark"), Qt::CaseInsensitive);

    const Colours& c = colours();
    // While not blocking this is 0 and the window is sent nil, which takes the fixed grey off
    // again.
    const std::int64_t background = isBlockingWallpaperTinting ? handleOf(dark ? c.windowDark : c.windowLight) : 0;
    kx::ns::sendMessage(host, "setBackgroundColor:", {background ? kx::ns::handleValue(Handle(background)) : QVariant()});
    preferredToolbarNSColor = isBlockingWallpaperTinting ? handleOf(dark ? c.toolbarDark : c.toolbarLight) : 0;

    // A colour set from outside keeps the box as it is; the window background and
    // preferredToolbarNSColor still follow the state.
    if (liveBox() && !mOverrideColor) {
        const Handle box = Handle(liveBox());
        // Hidden should be the opposite of blocking, so equal values mean the box must flip.
        // Hidden and blocking both true, for example, sends setHidden: false.
        if (kx::ns::sendMessage(box, "isHidden").toBool() == isBlockingWallpaperTinting)
            kx::ns::sendMessage(box, "setHidden:", {!isBlockingWallpaperTinting});
        if (isBlockingWallpaperTinting)
            kx::ns::sendMessage(box, "setFillColor:", {kx::ns::handleValue(Handle(preferredToolbarNSColor))});
    }
    kx::ui::Window* owner = window();
    // Sent on every completed update, even when the state is the same as before, so listeners
    // should not take it as proof of a change.
    twNotificationCenter::send(kChanged, kx::Variant(isBlockingWallpaperTinting),
                               owner ? kx::Variant::fromGuardedObject(owner->guard()) : kx::Variant());
    updated.raise(*this);
}

void TWWallpaperConcealer::updateInABit()
{
    if (!Tarnkit::operatingSystemisAtLeastBigSur)
        return;
    // Holds a weak guard instead of this, so a concealer destroyed before the call runs is
    // skipped.
    kx::callLater(1, [alive = guard()] {
        if (auto* self = dynamic_cast<TWWallpaperConcealer*>(alive.lock().get()))
            self->update();
    });
}

void TWWallpaperConcealer::notificationReceived(const QString& name, const kx::Variant&, const kx::Variant&)
{
    if (name == QLatin1String("app.appearanceChanged"))
        update();
}

std::int64_t TWWallpaperConcealer::toolbarBackgroundNSColor() const
{
    if (!liveBox())
        return 0;
    // The box answers a new colour object: kept until the next read, so the handle stays good.
    mReadColour = kx::ns::Ref<kx::ns::Object>(kx::ns::objectFromValue(kx::ns::sendMessage(Handle(liveBox()), "fillColor")));
    return handleOf(mReadColour);
}

void TWWallpaperConcealer::toolbarBackgroundNSColor(std::int64_t colour)
{
    if (colour) {
        if (!liveBox())
            toolbarBackground(true);
        // Without a box the colour is dropped and the override flag stays as it was.
        if (!liveBox())
            return;
        // From here on update() leaves the box's fill and visibility alone.
        mOverrideColor = true;
        kx::ns::sendMessage(Handle(liveBox()), "setFillColor:", {kx::ns::handleValue(Handle(colour))});
        kx::ns::sendMessage(Handle(liveBox()), "setHidden:", {false});
        updated.raise(*this);
        return;
    }
    if (!liveBox())
        return;
    // Cleared before update(), which touches the box only without an override. The box is emptied
    // and hidden first; update() shows it again with the computed grey if the window is blocking.
    mOverrideColor = false;
    kx::ns::sendMessage(Handle(liveBox()), "setFillColor:", {QVariant()});
    kx::ns::sendMessage(Handle(liveBox()), "setHidden:", {true});
    update();
    updated.raise(*this);
}
