/*
 * Converts colours in both directions by sending messages to the native colour classes, looked up
 * by name at each call. Transparency is turned into alpha on the way in.
 */
#include "app/core/kit/ColorConversion.h"

#include "shared/kit/AppKit.h"

#include "platform/foundation/Runtime.h"

namespace Tarnkit {

namespace {

const kx::ns::Class* colorClass()
{
    return kx::ns::Class::named(QStringLiteral("NSColor"));
}

} // namespace

kx::ns::Object* NSColor(kx::Color color)
{
    const QVariant made = kx::ns::sendMessage(colorClass(), "colorWithCalibratedRed:green:blue:alpha:",
                                              {color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                                               1.0 - color.transparency / 255.0});
    return kx::ns::objectFromValue(made);
}

kx::ns::Ref<CoreGraphics::Color> CGColorCreateFromNSColor(const kx::ns::Object* color)
{
    // Components can only be read from an RGB colour, so the colour is converted first; a failed
    // conversion, or an answer without four components, gives an empty reference.
    const QVariant space = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSColorSpace")), "genericRGBColorSpace");
    kx::ns::Object* rgb = kx::ns::objectFromValue(kx::ns::sendMessage(color, "colorUsingColorSpace:", {space}));
    if (!rgb)
        return {};
    const QVariantList c = kx::ns::sendMessage(rgb, "getRed:green:blue:alpha:").toList();
    if (c.size() != 4)
        return {};
    return CoreGraphics::Color::genericRGB(c[0].toDouble(), c[1].toDouble(), c[2].toDouble(), c[3].toDouble());
}

} // namespace Tarnkit
