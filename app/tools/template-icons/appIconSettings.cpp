/*
 * Holds the two colours, mode, angle and clamping flag of an icon template and turns them into
 * JSON and back. Colour and mode setters rebuild the gradient straight away, but only while the
 * mode is not 0, so in mode 0 an earlier gradient stays as it was. Loading writes the fields
 * directly and rebuilds once, after both colours and the mode are in place. Colours travel as
 * CIColor component strings.
 */
#include "app/tools/template-icons/appIconSettings.h"

#include "shared/bridge/gui/CIColor.h"
#include "shared/bridge/gui/CoreGraphics.h"

#include "platform/core/RuntimeException.h"

appIconSettings::appIconSettings()
{
    auto white = CoreGraphics::CGColorCreateGenericRGB(1.0, 1.0, 1.0, 1.0);
    setForeColor(white);
    setBackColor(mforeColor);
}

void appIconSettings::setForeColor(kx::ns::Ref<CoreGraphics::Color> color)
{
    mforeColor = std::move(color);
    if (mmode != 0)
        updateGradient();
}

void appIconSettings::setBackColor(kx::ns::Ref<CoreGraphics::Color> color)
{
    mbackColor = std::move(color);
    if (mmode != 0)
        updateGradient();
}

void appIconSettings::setMode(int mode)
{
    mmode = mode;
    if (mmode != 0)
        updateGradient();
}

void appIconSettings::updateGradient()
{
    const auto space = CoreGraphics::CGColorSpaceCreateWithName(QStringLiteral("kCGColorSpaceSRGB"));
    mgradient = CoreGraphics::CGGradientCreateWithColors(space.get(), {mbackColor, mforeColor}, {0.1, 0.9});
}

kx::JSONItem appIconSettings::JSONValue() const
{
    kx::JSONItem item;
    if (mforeColor)
        item.setValue(QStringLiteral("foreColor"), CGColorAsString(mforeColor.get()));
    if (mbackColor)
        item.setValue(QStringLiteral("backColor"), CGColorAsString(mbackColor.get()));
    // Zero and false are left out, so a missing key stands for the default when the item is loaded
    // into a new object.
    if (mmode != 0)
        item.setValue(QStringLiteral("mode"), mmode);
    if (angle != 0)
        item.setValue(QStringLiteral("angle"), angle);
    if (mclampingDisabled)
        item.setValue(QStringLiteral("clampingDisabled"), true);
    return item;
}

void appIconSettings::setJSONValue(const kx::JSONItem& value)
{
    if (value.isNull())
        throw kx::NilObjectException(QStringLiteral("appIconSettings.JSONValue"));
    // Blank text counts like a missing key and keeps the present colour.
    const auto colorAt = [&](const char* key, kx::ns::Ref<CoreGraphics::Color>& field) {
        const QString name = QLatin1String(key);
        if (!value.hasKey(name))
            return;
        const QString text = value.value(name).toString();
        if (!text.trimmed().isEmpty())
            field = CGColorCreateFromString(text);
    };
    colorAt("foreColor", mforeColor);
    colorAt("backColor", mbackColor);
    if (value.hasKey(QStringLiteral("mode")))
        mmode = value.value(QStringLiteral("mode")).toInt();
    if (value.hasKey(QStringLiteral("angle")))
        angle = value.value(QStringLiteral("angle")).toDouble();
    if (mmode != 0)
        updateGradient();
    // The presence of the key alone sets the flag; JSONValue writes it only for true. Loading an
    // item without it does not clear a flag already set.
    if (value.hasKey(QStringLiteral("clampingDisabled")))
        mclampingDisabled = true;
}

QString appIconSettings::CGColorAsString(const CoreGraphics::Color* color)
{
    return CoreImage::CIColor::colorWithCGColor(color).stringRepresentation();
}

kx::ns::Ref<CoreGraphics::Color> appIconSettings::CGColorCreateFromString(const QString& text)
{
    // Only the four components are carried over; the result is in generic RGB whatever space the
    // text named.
    const auto color = CoreImage::CIColor::colorWithString(text);
    return CoreGraphics::CGColorCreateGenericRGB(color.red(), color.green(), color.blue(), color.alpha());
}
