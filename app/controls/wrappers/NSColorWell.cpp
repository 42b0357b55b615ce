/*
 * Hosts a native colour well in a canvas and turns the well's action into an event. On opening,
 * the canvas creates the well and a delegate and enters the delegate's handle in a shared map with
 * a weak reference to itself. When the well sends its action, the delegate's method finds the
 * canvas through that map and raises colorChangedEvent. The colour lives in the native well alone,
 * so the accessors send it messages instead of reading a field. Closing takes the delegate out of
 * the map and releases it.
 */
#include "app/controls/wrappers/NSColorWell.h"

#include "app/core/appkit/BridgeCallbacks.h"
#include "app/core/kit/ColorConversion.h"

#include "shared/kit/AppKit.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NativeColorWell.h"

#include <QRectF>

namespace {

using kx::ns::Class;
using kx::ns::Handle;

// Leads from a delegate's handle to its canvas. The references are weak, so an entry does not keep
// a canvas alive.
NSObjectToRadoMap* gColorWellForwardingMap = nullptr;
const Class* gColorWellDelegateClass = nullptr;

} // namespace

struct NSColorWellCallbacks {
    // Meant to run once in the process, because a run-time class name can be registered only once;
    // Event_Open checks the class pointer before calling.
    static void makeClass()
    {
        gColorWellDelegateClass = Class::allocateClassPair(Class::named(QStringLiteral("NSObject")), QStringLiteral("TWColorWellDelegate"));
        Class::registerClassPair(gColorWellDelegateClass);
        gColorWellDelegateClass->addMethod("action:", [](Handle receiver, const QByteArray&, const QVariantList&) -> QVariant {
            // The receiver is the delegate, not the well. With no map, no entry or a canvas that
            // is gone, the pointer ends up null and the action is dropped.
            std::shared_ptr<RadoWeakRef> reference = gColorWellForwardingMap ? gColorWellForwardingMap->find(static_cast<std::int64_t>(receiver)) : nullptr;
            auto* well = dynamic_cast<NSColorWell*>(reference ? reference->valueAs<kx::ui::Control>() : nullptr);
            if (well)
                kx::appkit::forwardGuarded([&] { well->colorChanged(); });
            // The encoding "v@:@" declares a method without a result and with one object argument,
            // so this value is just a filler.
            return QVariant(false);
        }, "v@:@");
        gColorWellForwardingMap = new NSObjectToRadoMap();   // kept for the run
    }
};

NSColorWell::NSColorWell()
{
    // The canvas's own Open, Close and Paint are handled here.
    kx::ui::Control::Open.seal();
    kx::ui::Control::Closing.seal();
    Paint.seal();
}

NSColorWell::~NSColorWell() = default;

NSObjectToRadoMap* NSColorWell::forwardingMap()
{
    return gColorWellForwardingMap;
}

void NSColorWell::forwardingMap(NSObjectToRadoMap* map)
{
    gColorWellForwardingMap = map;
}

std::int64_t NSColorWell::NSColorValue() const
{
    return static_cast<std::int64_t>(kx::ns::handleFromValue(kx::ns::sendMessage(Handle(mNSColorWellHandle), "color")));
}

void NSColorWell::NSColorValue(std::int64_t color)
{
    kx::ns::sendMessage(Handle(mNSColorWellHandle), "setColor:", {kx::ns::handleValue(Handle(color))});
}

kx::Color NSColorWell::radoColor() const
{
    const QVariant color = kx::ns::sendMessage(Handle(mNSColorWellHandle), "color");
    return Tarnkit::radoColorFromNSColor(kx::ns::objectFromValue(color));
}

// Goes through the native colour, and passes 0 when the conversion yields none.
void NSColorWell::radoColor(kx::Color color)
{
    kx::ns::Object* native = Tarnkit::NSColor(color);
    NSColorValue(native ? static_cast<std::int64_t>(kx::ns::handleOf(native)) : 0);
}

bool NSColorWell::active() const
{
    return kx::ns::sendMessage(Handle(mNSColorWellHandle), "isActive").toBool();
}

void NSColorWell::enabled(bool value)
{
    setEnabled(value);
    if (mNSColorWellHandle)
        kx::ns::sendMessage(Handle(mNSColorWellHandle), "setEnabled:", {value});
}

void NSColorWell::showsAlpha(bool shows)
{
    // This is static and may run before any well has opened, so it installs the messages itself.
    kx::ui::appkit::installColorWellMessages();
    const Handle panel = kx::ns::handleFromValue(kx::ns::sendMessage(Class::named(QStringLiteral("NSColorPanel")), "sharedColorPanel"));
    kx::ns::sendMessage(panel, "setShowsAlpha:", {shows});
}

void NSColorWell::activate()
{
    kx::ns::sendMessage(Handle(mNSColorWellHandle), "activate:", {true});
}

void NSColorWell::colorChanged()
{
    colorChangedEvent.raise(*this);
}

// Builds the native side step by step; Open is raised last, so its handlers can already read and
// set the colour.
void NSColorWell::Event_Open()
{
    kx::ui::appkit::installColorWellMessages();
    setTransparent(true);
    kx::ns::sendMessage(handle(), "setWantsLayer:", {true});
    const Handle well = kx::ns::handleFromValue(kx::ns::sendMessage(Class::named(QStringLiteral("NSColorWell")), "alloc"));
    kx::ns::sendMessage(well, "initWithFrame:", {QRectF(0, 0, width(), height())});
    mNSColorWellHandle = static_cast<std::int64_t>(well);
    kx::ns::sendMessage(handle(), "addSubview:", {kx::ns::handleValue(well)});
    kx::ns::sendMessage(well, "setAutoresizingMask:", {18});
    if (!gColorWellDelegateClass)
        NSColorWellCallbacks::makeClass();
    // A map taken away by its owner is made again rather than written through nil.
    if (!gColorWellForwardingMap)
        gColorWellForwardingMap = new NSObjectToRadoMap();
    const Handle delegate = kx::ns::handleFromValue(kx::ns::sendMessage(kx::ns::handleFromValue(kx::ns::sendMessage(gColorWellDelegateClass, "alloc")), "init"));
    mMyDelegate = static_cast<std::int64_t>(delegate);
    // Registered before the well gets its action and target, so the first action already finds the
    // canvas.
    gColorWellForwardingMap->register_(mMyDelegate, RadoWeakRef::to(guard()));
    kx::ns::sendMessage(well, "setAction:", {QByteArrayLiteral("action:")});
    // A control does not retain its target. The reference from alloc and init is what keeps the
    // delegate alive, and Event_Close gives it up.
    kx::ns::sendMessage(well, "setTarget:", {kx::ns::handleValue(delegate)});
    Open.raise(*this);
}

void NSColorWell::Event_Paint(kx::ui::PaintContext&, const QList<QRect>&)
{
    // The native well draws itself.
}

void NSColorWell::Event_Close()
{
    // The entry goes before the delegate is released, since a later object could be given the same
    // address and would then lead to this canvas.
    if (gColorWellForwardingMap)
        gColorWellForwardingMap->unregister(mMyDelegate);
    if (mMyDelegate)
        kx::ns::sendMessage(Handle(mMyDelegate), "release");
    // Cleared so that closing again releases nothing.
    mMyDelegate = 0;
    Closing.raise(*this);
}
