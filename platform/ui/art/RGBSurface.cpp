/*
 * Converts single pixels between premultiplied storage and framework colours, and hands out whole
 * rows as raw pointers, with coordinates checked before memory is touched.
 */
#include "platform/ui/art/RGBSurface.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/QtColor.h"

namespace kx::ui {

int RGBSurface::Width() const
{
    return m_picture.pixels().width();
}

int RGBSurface::Height() const
{
    return m_picture.pixels().height();
}

void RGBSurface::check(int x, int y) const
{
    const QImage& image = m_picture.pixels();
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        throw kx::OutOfBoundsException(
            QStringLiteral("pixel (%1, %2) is outside the %3 × %4 bitmap").arg(x).arg(y).arg(image.width()).arg(image.height()));
}

kx::Color RGBSurface::Pixel(int x, int y) const
{
    check(x, y);
    const QRgb pixel = qUnpremultiply(reinterpret_cast<const QRgb*>(std::as_const(m_picture.pixels()).constScanLine(y))[x]);
    return fromQRgb(pixel);
}

void RGBSurface::setPixel(int x, int y, kx::Color color)
{
    check(x, y);
    // Alpha scales the channels before storing: red 200 at alpha 128 goes in as about 100.
    const QRgb pixel = qPremultiply(toQRgb(color));
    reinterpret_cast<QRgb*>(m_picture.pixels().scanLine(y))[x] = pixel;
}

QRgb* RGBSurface::scanLine(int y)
{
    // Column 0 stands for the whole row, so a zero-width bitmap raises too; x is left to the
    // caller.
    check(0, y);
    return reinterpret_cast<QRgb*>(m_picture.pixels().scanLine(y));
}

const QRgb* RGBSurface::constScanLine(int y) const
{
    check(0, y);
    return reinterpret_cast<const QRgb*>(std::as_const(m_picture.pixels()).constScanLine(y));
}

} // namespace kx::ui
