/*
 * Makes reproducible pictures and measures how far two pictures differ, so that icon tests can
 * encode, decode and compare without image files. Both public comparisons go through one pixel
 * walk, and a flag decides whether the colour of fully transparent pixels counts. A result of -1
 * is below any tolerance, so a caller that checks an upper limit must also check that the result
 * is not negative.
 */
#include "tests/app/tools/icons/IconTestImages.h"

#include <algorithm>
#include <cstdlib>

namespace icontest {

QImage pattern(int w, int h, bool opaque)
{
    QImage picture(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            // Outside the border, columns divisible by three are half transparent: pixel (3, 1)
            // has alpha 128 and (1, 1) has 255.
            const int alpha = opaque ? 255 : (border ? 0 : (x % 3 == 0 ? 128 : 255));
            picture.setPixel(x, y, qRgba((x * 7) & 0xFF, (y * 11) & 0xFF, (x * y) & 0xFF, alpha));
        }
    }
    return picture;
}

QImage photo(int side)
{
    QImage picture(side, side, QImage::Format_ARGB32);
    quint32 seed = 12345;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The fixed seed and wrapping unsigned arithmetic give the same noise on every run.
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 16) & 15);
            picture.setPixel(x, y, qRgba((x * 200) / side + noise, (y * 200) / side + noise,
                                         ((x + y) * 100) / side + noise, 255));
        }
    }
    return picture;
}

std::shared_ptr<icnsElement> elementWithImage(const QString& type, const QImage& picture)
{
    auto element = std::make_shared<icnsElement>();
    element->setIdentifier(type);
    element->setImage(picture);
    return element;
}

static int compare(const QImage& a0, const QImage& b0, bool visibleOnly)
{
    if (a0.size() != b0.size())
        return -1;
    const QImage a = a0.convertToFormat(QImage::Format_ARGB32);
    const QImage b = b0.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Opacity is compared before the skip, so a visible pixel against a transparent one
            // still counts.
            worst = std::max(worst, std::abs(qAlpha(p) - qAlpha(q)));
            if (visibleOnly && qAlpha(p) == 0 && qAlpha(q) == 0)
                continue;
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

int maxDifference(const QImage& a, const QImage& b)
{
    return compare(a, b, false);
}

int maxVisibleDifference(const QImage& a, const QImage& b)
{
    return compare(a, b, true);
}

} // namespace icontest
