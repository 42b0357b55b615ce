#include "platform/ui/controls/ControlFont.h"

#include "platform/ui/kernel/Points.h"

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

QFont frameworkFont(const QString& name, double size, FontRole systemRole)
{
    const std::optional<FontRole> role = fontRoleNamed(name, systemRole);
    QFont font = Theme::font(role.value_or(systemRole));
    if (!role)
        font.setFamily(name);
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
