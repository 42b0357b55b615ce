#include "platform/ui/ControlFont.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace kx::ui {

QFont controlFont(const QString& name, double size, int controlSize)
{
    QFont font = QApplication::font();
    int pixels = kSystemFontSize;
    if (controlSize == 1)
        pixels = kSmallSystemFontSize;
    else if (controlSize == 2)
        pixels = kMiniSystemFontSize;
    if (name.compare(QLatin1String("SmallSystem"), Qt::CaseInsensitive) == 0)
        pixels = kSmallSystemFontSize;
    else if (!name.isEmpty() && name.compare(QLatin1String("System"), Qt::CaseInsensitive) != 0)
        font.setFamily(name);
    if (size > 0 && std::isfinite(size))
        pixels = std::max(1, int(std::lround(size)));
    font.setPixelSize(pixels);
    return font;
}

} // namespace kx::ui
