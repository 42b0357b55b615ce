// A bitmap picture's pixel surface: single pixels as framework colours, and
// whole rows for loops that touch every pixel. Coordinates are pixels, not
// points. Pixels are stored with premultiplied alpha, as drawing leaves them,
// so a colour set at partial transparency may read back one step off in a
// channel, and a fully transparent pixel reads back black.
#pragma once

#include "platform/core/Color.h"

#include <QRgb>

namespace kx::ui {

class Picture;

class RGBSurface {
public:
    explicit RGBSurface(Picture& picture) : m_picture(picture) {}

    int Width() const;
    int Height() const;

    // Outside the bitmap raises OutOfBoundsException.
    kx::Color Pixel(int x, int y) const;
    void setPixel(int x, int y, kx::Color color);

    // Row y as premultiplied ARGB (qPremultiply / qUnpremultiply), valid
    // until the picture is drawn on or its pixels are copied.
    QRgb* scanLine(int y);
    const QRgb* constScanLine(int y) const;

private:
    void check(int x, int y) const;
    Picture& m_picture;
};

} // namespace kx::ui
