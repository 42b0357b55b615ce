/*
 * Starts the native AppKit layer for the GUI and lets framework drawing and native drawing share
 * one graphics context. GuiServices::init fills the atomics that the class and separator accessors
 * read, so they give nil until it has run. colorFromNSColor converts a colour by its RGB
 * components where it can, and otherwise paints one pixel inside the beginNSDrawing and
 * endNSDrawing bracket and reads it back. The icon messages pass workspace requests to the icon
 * functions and wrap the resulting pictures as native images.
 */
#include "shared/kit/gui/AppKitGuiServices.h"

#include "shared/kit/KitStartup.h"
#include "shared/kit/NativeApplication.h"
#include "shared/kit/NativeWorkspace.h"
#include "shared/kit/gui/WorkspaceIcons.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/RGBSurface.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/Availability.h"
#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/interaction/PanelDialog.h"

#include <atomic>
#include <cmath>
#include <memory>

namespace AppKit {

namespace {

// Written by init and read through the accessors below; being atomic, they need no lock when
// another thread reads them.
std::atomic<kx::ns::Object*> gSeparatorColor{nullptr};
std::atomic<const kx::ns::Class*> gGraphicsContextClass{nullptr};
std::atomic<const kx::ns::Class*> gColorSpaceClass{nullptr};
std::atomic<const kx::ns::Class*> gViewClass{nullptr};
std::atomic<const kx::ns::Class*> gImageClass{nullptr};
std::atomic<const kx::ns::Class*> gFontClass{nullptr};
constexpr double kIconPoints = 32;

// For example 127.5 gives 127, 300 gives 255 and -4 gives 0, so the result fits a quint8.
int component(double value)
{
    // Dropping the fraction, as the colour conversion does.
    return std::clamp(int(std::trunc(value)), 0, 255);
}

// Workspace icons are 32 points square, drawn from the large picture.
QVariant iconValue(const QImage& picture)
{
    if (picture.isNull())
        return {};
    auto image = kx::ui::appkit::NSImage::make(QSizeF(kIconPoints, kIconPoints));
    image->addRepresentation(kx::ui::appkit::NSImageRep::make(picture));
    // The plain pointer is taken first because leak gives up the Ref's count, which then passes to
    // the autorelease pool; the image is not released when this function returns.
    kx::ui::appkit::NSImage* raw = image.get();
    kx::ns::autorelease(image.leak());
    return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(raw));
}

void installWorkspaceIconMessages()
{
    // A function-local static runs its initialiser once, so a second init does not add the methods
    // again.
    static const bool installed = [] {
        using Args = const QVariantList&;
        const kx::ns::Class* workspace = Workspace::objectClass();
        // The type string reads as object result, receiver, selector and one object argument. With
        // an empty argument list value(0) turns into an empty path rather than an out-of-range
        // read.
        workspace->addMethod("iconForFile:", [](kx::ns::Handle, const QByteArray&, Args a) {
            return iconValue(iconImageForFile(a.value(0).toString()));
        }, "@@:@");
        workspace->addMethod("iconForFileType:", [](kx::ns::Handle, const QByteArray&, Args a) {
            return iconValue(iconImageForFileType(a.value(0).toString()));
        }, "@@:@");
        return true;
    }();
    (void)installed;
}

// The GUI's application knows the input event being handled (the last one
// when none is); nil before the first.
void installApplicationMessages()
{
    static const bool installed = [] {
        Application::objectClass()->addMethod("currentEvent", [](kx::ns::Handle, const QByteArray&, const QVariantList&) -> QVariant {
            const kx::ns::Ref<kx::ui::NativeEvent> event = kx::ui::InputState::currentEvent();
            return event ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(event)) : QVariant();
        }, "@@:");
        return true;
    }();
    (void)installed;
}

} // namespace

void GuiServices::init()
{
    kx::ui::appkit::install();
    installWorkspaceIconMessages();
    kx::ui::PanelDialog::setPackageIcons(&iconImageForPackage);
    installApplicationMessages();
    // The class objects first, then the shared objects, then the separator colour.
    gGraphicsContextClass = kx::ui::appkit::NSClassFromString(QStringLiteral("NSGraphicsContext"));
    gColorSpaceClass = kx::ui::appkit::NSClassFromString(QStringLiteral("NSColorSpace"));
    const kx::ns::Class* color = kx::ui::appkit::NSClassFromString(QStringLiteral("NSColor"));
    setColorClass(color);
    gViewClass = kx::ui::appkit::NSClassFromString(QStringLiteral("NSView"));
    gImageClass = kx::ui::appkit::NSClassFromString(QStringLiteral("NSImage"));
    gFontClass = kx::ui::appkit::NSClassFromString(QStringLiteral("NSFont"));
    Services::init();
    const char* separator = Tarnkit::operatingSystemisAtLeastMojave ? "separatorColor" : "gridColor";
    gSeparatorColor = kx::ns::objectFromValue(kx::ns::sendMessage(color, separator));
}

const kx::ns::Class* GuiServices::colorClass() const
{
    // Looked up by name on each call, so the answer does not depend on init having stored it.
    return kx::ns::Class::named(QStringLiteral("NSColor"));
}

kx::Color GuiServices::colorFromNSColor(const kx::ns::Object* color) const
{
    if (!color)
        return {};
    const QVariant space = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSColorSpace")), "genericRGBColorSpace");
    const QVariant rgb = kx::ns::sendMessage(color, "colorUsingColorSpace:", {space});
    if (kx::ns::Object* converted = kx::ns::objectFromValue(rgb)) {
        const QVariantList c = kx::ns::sendMessage(converted, "getRed:green:blue:alpha:").toList();
        // The framework colour's last part is transparency, the reverse of alpha: alpha 1 becomes
        // 0, and alpha 0.25 gives 255 - 63.75 = 191.25, cut to 191. Any other number of components
        // falls through to the pixel below.
        if (c.size() == 4)
            return kx::Color{quint8(component(c[0].toDouble() * 255)), quint8(component(c[1].toDouble() * 255)),
                             quint8(component(c[2].toDouble() * 255)), quint8(component(255 - c[3].toDouble() * 255))};
    }
    // No RGB form (a pattern): what one pixel filled with it shows.
    static const std::shared_ptr<kx::ui::Picture> pixel = std::make_shared<kx::ui::Picture>(1, 1);
    kx::ui::Graphics& graphics = pixel->Graphics();
    // The pixel is shared by all calls, so it is made fully transparent first; otherwise a
    // translucent colour would blend with the previous one.
    pixel->RGBSurface().setPixel(0, 0, kx::Color{0, 0, 0, 255});
    // False means the context was current already, in which case there is no saved state to
    // restore afterwards.
    const bool began = Tarnkit::beginNSDrawing(graphics, false);
    kx::ns::sendMessage(color, "set");
    kx::ui::appkit::NSRectFill(QRectF(0, 0, 1, 1));
    if (began)
        Tarnkit::endNSDrawing(graphics);
    graphics.end();
    return pixel->RGBSurface().Pixel(0, 0);
}

void registerGuiServices()
{
    registerServices(std::make_shared<GuiServices>());
}

kx::ns::Object* NSColor_seperatorColorToUse()
{
    return gSeparatorColor.load();
}

const kx::ns::Class* NSGraphicsContextClass()
{
    return gGraphicsContextClass.load();
}

const kx::ns::Class* NSColorSpaceClass()
{
    return gColorSpaceClass.load();
}

const kx::ns::Class* NSViewClass()
{
    return gViewClass.load();
}

const kx::ns::Class* NSImageClass()
{
    return gImageClass.load();
}

const kx::ns::Class* NSFontClass()
{
    return gFontClass.load();
}

} // namespace AppKit

namespace Tarnkit {

bool beginNSDrawing(kx::ui::Graphics& graphics, bool flipped)
{
    const kx::ns::Class* contextClass = kx::ns::Class::named(QStringLiteral("NSGraphicsContext"));
    // Asked once per run, as the answer cannot change while the program runs.
    static const bool withCGContext = kx::ns::respondsToSelector(contextClass, "graphicsContextWithCGContext:flipped:");
    const kx::ns::Handle cgContext = graphics.Handle();
    kx::ns::Object* current = kx::ns::objectFromValue(kx::ns::sendMessage(contextClass, "currentContext"));
    const char* portSelector = withCGContext ? "CGContext" : "graphicsPort";
    // Compared by the native context beneath, since two NSGraphicsContext objects can wrap the
    // same one.
    if (current && kx::ns::handleFromValue(kx::ns::sendMessage(current, portSelector)) == cgContext)
        return false;
    const char* make = withCGContext ? "graphicsContextWithCGContext:flipped:" : "graphicsContextWithGraphicsPort:flipped:";
    const QVariant context = kx::ns::sendMessage(contextClass, make, {kx::ns::handleValue(cgContext), flipped});
    // The save has to come before setCurrentContext: it also remembers the context that is current
    // now, and the matching restoreGraphicsState brings that one back.
    kx::ns::sendMessage(contextClass, "saveGraphicsState");
    kx::ns::sendMessage(contextClass, "setCurrentContext:", {context});
    return true;
}

// The graphics object plays no part: the restore pops whatever was saved last, so brackets must be
// closed in the reverse order of their opening.
void endNSDrawing(kx::ui::Graphics&)
{
    kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSGraphicsContext")), "restoreGraphicsState");
}

} // namespace Tarnkit
