/*
 * Chooses a theme role from the control size and the name, then replaces the role's family and
 * pixel size only where the caller gave its own.
 */
#include "platform/ui/ControlFont.h"

#include "platform/ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace kx::ui {

QFont controlFont(const QString& name, double size, int controlSize)
{
    FontRole role = FontRole::System;
    if (controlSize == 1)
        role = FontRole::SmallSystem;
    else if (controlSize == 2)
        role = FontRole::Mini;
    // The name wins over the control size: "smallsystem" with controlSize 2 gives SmallSystem, not
    // Mini.
    if (name.compare(QLatin1String("SmallSystem"), Qt::CaseInsensitive) == 0)
        role = FontRole::SmallSystem;
    QFont font = Theme::font(role);
    if (!name.isEmpty() && name.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0
        && name.compare(QLatin1String("SmallSystem"), Qt::CaseInsensitive) != 0)
        font.setFamily(name);
    // NaN and infinity keep the role's size, as lround has no usable result for them; 0.3 rounds
    // to 0 and is raised to 1, because Qt refuses pixel sizes below 1.
    if (size > 0 && std::isfinite(size))
        font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

} // namespace kx::ui
