#include "platform/ui/controls/ControlFont.h"

#include "platform/ui/kernel/Points.h"

#include <QFontDatabase>

#include <algorithm>
#include <iterator>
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
    QFont font = Theme::font(role.value_or(systemRole));
    if (!role) {
        // "<family>-<Weight>", as the system font of a weight is named, when
        // no family of that whole name is installed.
        const qsizetype dash = name.lastIndexOf(u'-');
        const std::optional<QFont::Weight> weight = dash > 0 ? fontWeightNamed(name.mid(dash + 1)) : std::nullopt;
        if (weight && !QFontDatabase::hasFamily(name) && QFontDatabase::hasFamily(name.left(dash))) {
            font.setFamily(name.left(dash));
            font.setWeight(*weight);
        } else {
            font.setFamily(name);
            // The macOS fixed-pitch families are not installed here: their
            // stand-in must be fixed-pitch too, or code and XML lose their columns.
            static const char* const fixedPitch[] = {"Menlo", "Monaco", "Courier", "SF Mono"};
            if (!QFontDatabase::hasFamily(name)
                && std::any_of(std::begin(fixedPitch), std::end(fixedPitch),
                               [&](const char* family) { return name.compare(QLatin1String(family), Qt::CaseInsensitive) == 0; }))
                font.setStyleHint(QFont::TypeWriter);
        }
    }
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
    return frameworkFont(name, size, controlSizeRole(controlSize));
}

} // namespace kx::ui
