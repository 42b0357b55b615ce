/*
 * Turns a font name, a point size and a control size into a QFont. The control size picks a system
 * role, the name either resolves to a role or is taken as a family, and the theme's font for that
 * role is the base on which family, weight and size are then set. No state is kept between calls
 * apart from a constant weight table.
 */
#include "platform/ui/controls/ControlFont.h"

#include "platform/ui/kernel/Points.h"
#include "platform/ui/text/FontFamilies.h"

#include <QFontDatabase>

#include <utility>

namespace kx::ui {

std::optional<FontRole> fontRoleNamed(const QString& name, FontRole systemRole)
{
    if (name.isEmpty() || name.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0)
        return systemRole;
    if (name.compare(QLatin1String("SmallSystem"), Qt::CaseInsensitive) == 0)
        return FontRole::SmallSystem;
    if (name.compare(QLatin1String("MiniSystem"), Qt::CaseInsensitive) == 0)
        return FontRole::Mini;
    return std::nullopt;
}

std::optional<QFont::Weight> fontWeightNamed(const QString& name)
{
    static const std::pair<const char*, QFont::Weight> weights[] = {
        {"UltraLight", QFont::ExtraLight}, {"Thin", QFont::Thin},        {"Light", QFont::Light},
        {"Regular", QFont::Normal},        {"Medium", QFont::Medium},    {"Semibold", QFont::DemiBold},
        {"Bold", QFont::Bold},             {"Heavy", QFont::ExtraBold}, {"Black", QFont::Black},
    };
    for (const auto& [weightName, weight] : weights)
        if (name.compare(QLatin1String(weightName), Qt::CaseInsensitive) == 0)
            return weight;
    return std::nullopt;
}

QFont frameworkFont(const QString& name, double size, FontRole systemRole)
{
    const std::optional<FontRole> role = fontRoleNamed(name, systemRole);
    // A family name has no role, so it starts from systemRole's font and keeps that font's size
    // and weight unless they are replaced below.
    QFont font = Theme::font(role.value_or(systemRole));
    if (!role) {
        // The families the program names have their stand-in on every machine.
        auto known = [](const QString& family) {
            return !text::standInFamily(family).isEmpty() || QFontDatabase::hasFamily(family);
        };
        QString family = name;
        // "<family>-<Weight>", as the system font of a weight is named, when
        // no family of that whole name is installed.
        const qsizetype dash = name.lastIndexOf(u'-');
        // Only the text after the last hyphen is tried: "Menlo-Bold" has its hyphen at 5 and gives
        // "Bold". A leading hyphen is not split, since the family would be empty.
        const std::optional<QFont::Weight> weight = dash > 0 ? fontWeightNamed(name.mid(dash + 1)) : std::nullopt;
        if (weight && !known(name) && known(name.left(dash))) {
            family = name.left(dash);
            font.setWeight(*weight);
        }
        font.setFamilies(text::drawnFamilies(family));
        // Code and XML keep their columns even where the stand-in is missing.
        if (text::isFixedPitchFamily(family))
            font.setStyleHint(QFont::TypeWriter);
    }
    // A size of 12.9 sets 12 pixels; 0.5 cuts to 0 and, like a negative result, leaves the role's
    // size.
    if (const int points = wholePoints(size); points > 0)
        font.setPixelSize(points);
    return font;
}

FontRole controlSizeRole(int controlSize)
{
    switch (controlSize) {
    case 1: return FontRole::SmallSystem;
    case 2: return FontRole::Mini;
    default: return FontRole::System;
    }
}

QFont controlFont(const QString& name, double size, int controlSize)
{
    // The control size does not affect "SmallSystem" or "MiniSystem", which name their own roles.
    return frameworkFont(name, size, controlSizeRole(controlSize));
}

} // namespace kx::ui
