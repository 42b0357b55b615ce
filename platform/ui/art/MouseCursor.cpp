/*
 * Builds a Qt cursor from a shared picture and an optional mask by scaling each pixel's alpha by
 * the mask's darkness, and falls back to the arrow without a picture.
 */
#include "platform/ui/art/MouseCursor.h"

#include "platform/ui/art/Picture.h"

#include <QPainter>
#include <QPixmap>

namespace kx::ui {

MouseCursor::MouseCursor(std::shared_ptr<Picture> image, std::shared_ptr<Picture> mask, int hotX, int hotY)
    : m_image(std::move(image)), m_mask(std::move(mask)), m_hotX(hotX), m_hotY(hotY)
{
}

QCursor MouseCursor::toQCursor(double scale) const
{
    if (!m_image)
        return QCursor(Qt::ArrowCursor);
    // Straight ARGB32 lets the loop lower alpha alone; with premultiplied pixels the colours would
    // have to shrink too.
    QImage picture = m_image->toQImage(scale).convertToFormat(QImage::Format_ARGB32);
    const double ratio = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1.0;
    if (m_mask) {
        // White in the mask hides the picture's pixel.
        const QImage mask = m_mask->toQImage(scale).convertToFormat(QImage::Format_ARGB32)
                                .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int y = 0; y < picture.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            const auto* hide = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                // Mask grey 255 keeps 0, so the pixel vanishes; grey 128 keeps 127, turning alpha
                // 255 into 127; grey 0 leaves alpha as it was.
                const int keep = 255 - qGray(hide[x]);
                line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(line[x]) * keep / 255);
            }
        }
    }
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setDevicePixelRatio(ratio);
    return QCursor(pixmap, m_hotX, m_hotY);
}

} // namespace kx::ui
