/*
 * Puts a native button inside a canvas and turns its clicks into the canvas's Action event.
 * Opening creates an NSButton subclass on first use, adds one instance to the canvas's view as its
 * own target, and enters its handle in a map with a weak reference to the canvas. A click reaches
 * handleAction, which finds the canvas by the receiver's handle and calls fireAction. Caption and
 * appearance changes meet in updateCaption, which rebuilds both attributed titles and does nothing
 * until the native button exists.
 */
#include "app/controls/wrappers/TWDestructiveButton.h"

#include "app/controls/wrappers/RadoCanvasDelegates.h"

#include "app/core/appkit/BridgeCallbacks.h"
#include "app/core/kit/ControlHelpers.h"

#include "shared/kit/KitStartup.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NativeButton.h"

#include <QRectF>

namespace {

using kx::ns::Class;
using kx::ns::Handle;

// Shared by all buttons and keyed by native handle; null until the first Event_Open, which
// forwardingMap() also reports to its callers.
NSObjectToRadoMap* gButtonForwardingMap = nullptr;
const Class* TWButtonClass = nullptr;

// The button is its own target, so the receiver is the very handle under which Event_Open
// registered the canvas. With no map, no entry or no live canvas behind the reference, the cast
// gives null and the click is dropped.
QVariant handleAction(Handle receiver, const QByteArray&, const QVariantList&)
{
    std::shared_ptr<RadoWeakRef> reference = gButtonForwardingMap ? gButtonForwardingMap->find(static_cast<std::int64_t>(receiver)) : nullptr;
    if (auto* button = dynamic_cast<TWDestructiveButton*>(reference ? reference->valueAs<kx::ui::Control>() : nullptr))
        kx::appkit::forwardGuarded([&] { button->fireAction(); });
    return QVariant(false);
}

QVariant handle_wantsDefaultClipping(Handle, const QByteArray&, const QVariantList&)
{
    return QVariant(false);
}

// A new attributed string of the text with the attributes, handed to the
// button by the selector and then let go of.
void setTitle(Handle button, const char* selector, const QString& text, const QVariantMap& attributes)
{
    const QVariant allocated = kx::ns::sendMessage(Class::named(QStringLiteral("NSAttributedString")), "alloc");
    kx::ns::Object* string = kx::ns::objectFromValue(allocated);
    if (!string)
        return;
    kx::ns::sendMessage(string, "initWithString:attributes:", {text, attributes});
    kx::ns::sendMessage(button, selector, {allocated});
    // alloc leaves this function owning a reference; autorelease gives it up only after the button
    // has been handed the string.
    kx::ns::autorelease(string);
}

} // namespace

// The class declares an Open of its own that hides the control's, hence the qualified name in the
// first call. Its own Open is not sealed: owners attach to it and Event_Open raises it last.
TWDestructiveButton::TWDestructiveButton()
{
    // The canvas's own Open, Paint, ScaleFactorChanged and Close are handled here.
    kx::ui::Control::Open.seal();
    Paint.seal();
    ScaleFactorChanged.seal();
    Closing.seal();
}

// Event_Close stops listening too; doing it here covers a button destroyed without having been
// closed.
TWDestructiveButton::~TWDestructiveButton()
{
    twNotificationCenter::stopListening(this);
}

NSObjectToRadoMap* TWDestructiveButton::forwardingMap()
{
    return gButtonForwardingMap;
}

void TWDestructiveButton::caption(const QString& text)
{
    // Kept even while there is no native button, so a caption set before opening is applied by
    // Event_Open.
    mcaption = text;
    updateCaption();
}

void TWDestructiveButton::enabled(bool value)
{
    setEnabled(value);
    if (mNSButtonHandle)
        kx::ns::sendMessage(Handle(mNSButtonHandle), "setEnabled:", {value});
}

void TWDestructiveButton::fireAction()
{
    Action.raise(*this);
}

void TWDestructiveButton::gesture_rotate(kx::ns::Handle, const QVariantMap&) {}
void TWDestructiveButton::gesture_magnify(kx::ns::Handle, const QVariantMap&) {}
void TWDestructiveButton::gesture_smartMagnify(kx::ns::Handle, const QVariantMap&) {}

bool TWDestructiveButton::drawFocusRingMask(kx::ns::Handle)
{
    // No ring of the canvas's own: the native button draws its own.
    return false;
}

bool TWDestructiveButton::disableBoundsClipping(kx::ns::Handle)
{
    return true;
}

void TWDestructiveButton::viewDidChangeBackingProperties(kx::ns::Handle) {}
void TWDestructiveButton::NSResponder_flagsChanged(std::int64_t, std::int64_t) {}

void TWDestructiveButton::viewDidChangeEffectiveAppearance(kx::ns::Handle)
{
    updateCaption();
}

void TWDestructiveButton::notificationReceived(const QString& name, const kx::Variant&, const kx::Variant&)
{
    if (name == QLatin1String("app.appearanceChanged"))
        updateCaption();
}

void TWDestructiveButton::Event_Open()
{
    kx::ui::appkit::installButtonMessages();
    setTransparent(true);
    twNotificationCenter::listen(this, {QStringLiteral("app.appearanceChanged")});
    RadoCanvasDelegates::registerDelegateForCanvas(RadoCanvasDelegates::weakDelegate(this), this);
    // A class name can be registered only once in the runtime, so the class is built by the first
    // button to open and reused by later ones. The map is made in the same branch, which is why
    // the registration further down can use it without a null test.
    if (!TWButtonClass) {
        const Class* button = Class::named(QStringLiteral("NSButton"));
        TWButtonClass = Class::allocateClassPair(button, QStringLiteral("TWDestructiveButton"));
        Class::registerClassPair(TWButtonClass);
        // The encoding reads: no result, then receiver, selector and one object argument, the
        // sender. The value handleAction returns therefore carries no meaning.
        TWButtonClass->addMethod("action:", handleAction, "v@:@");
        TWButtonClass->replaceMethod("wantsDefaultClipping", handle_wantsDefaultClipping, "B@:");
        gButtonForwardingMap = new NSObjectToRadoMap();   // kept for the run
    }
    const Handle button = kx::ns::handleFromValue(kx::ns::sendMessage(TWButtonClass, "alloc"));
    // A canvas of 100 × 20 gives the button the frame (−6, −5, 112, 30).
    kx::ns::sendMessage(button, "initWithFrame:", {QRectF(-6, -5, width() + 12, height() + 10)});
    mNSButtonHandle = static_cast<std::int64_t>(button);
    kx::ns::sendMessage(button, "setAutoresizingMask:", {26});
    kx::ns::sendMessage(handle(), "addSubview:", {kx::ns::handleValue(button)});
    kx::ns::sendMessage(button, "setBezelStyle:", {1});
    kx::ns::sendMessage(kx::ns::handleFromValue(kx::ns::sendMessage(button, "cell")), "setHighlightsBy:", {3});
    // Action and target go together: a target other than the button would arrive in handleAction
    // as a receiver the map does not know.
    kx::ns::sendMessage(button, "setAction:", {QByteArrayLiteral("action:")});
    kx::ns::sendMessage(button, "setTarget:", {kx::ns::handleValue(button)});
    // Needs mNSButtonHandle, assigned above; earlier, updateCaption would return at once.
    if (!mcaption.isEmpty())
        updateCaption();
    // The reference is weak so that the map, which outlives the canvas, does not keep it alive.
    // Registering before Open is raised lets a handler of Open already count on clicks arriving.
    gButtonForwardingMap->register_(mNSButtonHandle, RadoWeakRef::to(guard()));
    Open.raise(*this);
}

void TWDestructiveButton::Event_Paint(kx::ui::PaintContext&, const QList<QRect>&)
{
    // The native button draws itself.
}

void TWDestructiveButton::Event_ScaleFactorChanged() {}

void TWDestructiveButton::Event_Close()
{
    twNotificationCenter::stopListening(this);
    RadoCanvasDelegates::unregisterCanvas(this);
    // The button and its map entry stay; the entry's reference dies with the canvas.
}

void TWDestructiveButton::updateCaption()
{
    if (!mNSButtonHandle)
        return;
    const Class* fontClass = Class::named(QStringLiteral("NSFont"));
    const Class* colorClass = Class::named(QStringLiteral("NSColor"));
    QVariantMap attributes;
    attributes.insert(QStringLiteral("NSFont"),
                      kx::ns::sendMessage(fontClass, "systemFontOfSize:", {kx::ns::sendMessage(fontClass, "systemFontSize")}));
    // The default paragraph style is shared and immutable, so the alignment is set on a mutable
    // copy.
    const QVariant style = kx::ns::sendMessage(kx::ns::objectFromValue(kx::ns::sendMessage(Class::named(QStringLiteral("NSParagraphStyle")), "defaultParagraphStyle")), "mutableCopy");
    kx::ns::sendMessage(kx::ns::objectFromValue(style), "setAlignment:", {2});
    attributes.insert(QStringLiteral("NSParagraphStyle"), style);
    // System effects on colours came with Mojave; on older systems the test stops there and the
    // plain red is used.
    const bool dark = Tarnkit::operatingSystemisAtLeastMojave && Tarnkit::isDark(*this);
    // The effect is worked out on the red of the view's own appearance.
    const QString drawing = kx::ui::appkit::currentDrawingAppearanceName();
    kx::ui::appkit::setCurrentDrawingAppearanceName(kx::ui::Theme::instance().effectiveAppearance(widget()));
    QVariant red = kx::ns::sendMessage(colorClass, "systemRedColor");
    if (dark)
        red = kx::ns::sendMessage(kx::ns::objectFromValue(red), "colorWithSystemEffect:", {4});
    // Put back before the titles are set, so that other drawing code goes on resolving colours
    // against the appearance it had chosen.
    kx::ui::appkit::setCurrentDrawingAppearanceName(drawing);
    attributes.insert(QStringLiteral("NSColor"), red);
    setTitle(Handle(mNSButtonHandle), "setAttributedTitle:", mcaption, attributes);
    // Inserting under an existing key replaces the value, so the alternate title keeps font and
    // paragraph style and differs only in colour.
    attributes.insert(QStringLiteral("NSColor"), kx::ns::sendMessage(colorClass, "alternateSelectedControlTextColor"));
    setTitle(Handle(mNSButtonHandle), "setAttributedAlternateTitle:", mcaption, attributes);
}
