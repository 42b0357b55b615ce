/*
 * Turns a CGColor or a line of text into a colour of four components, and a colour back into text.
 */
#include "shared/bridge/gui/CIColor.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace CoreImage {

CIColor CIColor::colorWithCGColor(const CoreGraphics::Color* color)
{
    if (!color)
        return CIColor(0, 0, 0, 1);
    return CIColor(color->red(), color->green(), color->blue(), color->alpha());
}

CIColor CIColor::colorWithString(const QString& text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = text.trimmed().split(space, Qt::SkipEmptyParts);
    double rgba[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4 && i < words.size(); ++i) {
        bool ok = false;
        const double value = words[i].toDouble(&ok);
        // A bad word still takes its place: "0.5 x 1" gives red 0.5, green 0, blue 1 and alpha 1.
        rgba[i] = ok ? value : (i == 3 ? 1.0 : 0.0);
    }
    return CIColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

QString CIColor::stringRepresentation() const
{
    QStringList words;
    // Whole numbers get no decimal point, so opaque red reads "1 0 0 1".
    for (double value : m_rgba)
        words << QString::number(value, 'g', QLocale::FloatingPointShortest);
    return words.join(QLatin1Char(' '));
}

} // namespace CoreImage
