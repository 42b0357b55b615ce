// The framework's colour (a transparency byte, 0 opaque) to and from Qt's
// (an alpha byte, 255 opaque): the one place the two meet.
#pragma once

#include "platform/core/Color.h"

#include <QColor>
#include <QRgb>

namespace kx::ui {

inline QColor toQColor(const kx::Color& color)
{
    return QColor(color.red, color.green, color.blue, 255 - color.transparency);
}

// Any colour spec (HSV, CMYK, …) is taken as RGB.
inline kx::Color fromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return {quint8(rgb.red()), quint8(rgb.green()), quint8(rgb.blue()), quint8(255 - rgb.alpha())};
}

// A raw (not premultiplied) pixel value.
inline QRgb toQRgb(const kx::Color& color)
{
    return qRgba(color.red, color.green, color.blue, 255 - color.transparency);
}

inline kx::Color fromQRgb(QRgb pixel)
{
    return {quint8(qRed(pixel)), quint8(qGreen(pixel)), quint8(qBlue(pixel)), quint8(255 - qAlpha(pixel))};
}

} // namespace kx::ui
