#include "app/core/appkit/macOSThemeColors.h"

#include "shared/kit/AppKit.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSColor.h"

#include <algorithm>

namespace macOSThemeColors {

namespace {

kx::ns::Object* colorFrom(const char* preferred, const char* fallback = nullptr)
{
    const kx::ns::Class* colorClass = AppKit::NSColorClass();
    // Chosen anew at every refresh.
    const char* selector = preferred;
    if (fallback && !kx::ns::respondsToSelector(colorClass, preferred))
        selector = fallback;
    return kx::ns::objectFromValue(kx::ns::sendMessage(colorClass, "performSelector:", {QByteArray(selector)}));
}

kx::Color converted(const char* preferred, const char* fallback = nullptr)
{
    return Tarnkit::radoColorFromNSColor(colorFrom(preferred, fallback));
}

kx::Color element(kx::ns::Object* list, qulonglong index)
{
    return Tarnkit::radoColorFromNSColor(kx::ns::objectFromValue(kx::ns::sendMessage(list, "objectAtIndex:", {index})));
}

quint8 inverted(quint8 component)
{
    return quint8(std::max(255 - int(component), 1));
}

} // namespace

void updateColors()
{
    listSelectedInactiveBackgroundColor = converted("unemphasizedSelectedContentBackgroundColor", "secondarySelectedControlColor");
    listSelectedBackgroundColor = converted("selectedContentBackgroundColor", "alternateSelectedControlColor");
    listSelectedTextColor = converted("alternateSelectedControlTextColor");

    kx::ns::Object* rows = colorFrom("alternatingContentBackgroundColors", "controlAlternatingRowBackgroundColors");
    listRowBackgroundColor = element(rows, 0);
    listRowAltBackgroundColor = element(rows, 1);

    systemRedColor = converted("systemRedColor");
    systemPinkColor = converted("systemPinkColor");
    systemBlueColor = converted("systemBlueColor");
    findHighlightColor = converted("findHighlightColor", "systemYellowColor");
    systemGreenColor = converted("systemGreenColor");
    controlBackgroundColor = converted("controlBackgroundColor");
    labelColor = converted("labelColor");

    systemIndigoColor = converted("systemIndigoColor", "systemPurpleColor");
    controlAccentColor = converted("controlAccentColor", "selectedMenuItemColor");
    gridColor = converted("gridColor");
    linkColor = converted("linkColor");
    labelSecondaryColor = converted("secondaryLabelColor");
    labelTertiaryColor = converted("tertiaryLabelColor");
    controlColor = converted("controlColor");

    labelInvertedColor = kx::Color{inverted(labelColor.red), inverted(labelColor.green), inverted(labelColor.blue), 0};

    // The framework's own text colour in the appearance drawn in now.
    const std::optional<kx::Color> text = kx::ui::Theme::instance().frameworkColor(
        QStringLiteral("TextColor"), kx::ui::appkit::currentDrawingAppearanceName());
    isDark = text && text->red > 50;

    textBackgroundColor = converted("textBackgroundColor");
    disabledControlTextColor = converted("disabledControlTextColor");
    needsUpdating = false;
}

kx::Color windowFrameColor()
{
    if (!isDark)
        return kx::Color{0, 0, 0, 255};
    const bool moreContrast = kx::ns::sendMessage(AppKit::NSWorkspace_sharedWorkspace(),
                                                  "accessibilityDisplayShouldIncreaseContrast").toBool();
    if (moreContrast)
        return labelSecondaryColor;
    kx::Color frame = labelSecondaryColor;
    frame.transparency = 204;
    return frame;
}

} // namespace macOSThemeColors
