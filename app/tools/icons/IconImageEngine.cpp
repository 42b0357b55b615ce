/*
 * Draws an icon from whichever stored bitmap fits the pixels needed. Both paint and scaledPixmap
 * turn the requested size into device pixels, let representationFor choose, and scale the chosen
 * bitmap. Mode and state are ignored, so a disabled icon looks like a normal one.
 */
#include "app/tools/icons/IconImageEngine.h"

#include <QPainter>
#include <QPixmap>

void IconImageEngine::addRepresentation(const QImage& image, const QSizeF& pointSize)
{
    m_representations.append({image, pointSize});
}

// With bitmaps of 16, 32 and 128 pixels, a request for 20 takes 32 and one for 200 takes 128. The
// result points into m_representations, so it must not be kept across addRepresentation.
const IconImageEngine::Representation* IconImageEngine::representationFor(const QSize& pixels) const
{
    const Representation* best = nullptr;
    const Representation* largest = nullptr;
    for (const Representation& candidate : m_representations) {
        const QSize size = candidate.image.size();
        // Areas are compared in 64 bits so that large sides cannot overflow int; the strict
        // comparison keeps the earlier of two equals.
        if (!largest || size.width() * qint64(size.height()) > largest->image.width() * qint64(largest->image.height()))
            largest = &candidate;
        if (size.width() < pixels.width() || size.height() < pixels.height())
            continue;
        if (!best || size.width() * qint64(size.height()) < best->image.width() * qint64(best->image.height()))
            best = &candidate;
    }
    return best ? best : largest;
}

void IconImageEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State)
{
    // A 32-point rectangle on a device of ratio 2 asks for 64 pixels.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const Representation* chosen = representationFor((QSizeF(rect.size()) * ratio).toSize());
    if (!chosen)
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, chosen->image);
    painter->restore();
}

QSize IconImageEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    // The image is square in points; it scales to fit what is asked for.
    return m_size.scaled(QSizeF(size), Qt::KeepAspectRatio).toSize();
}

QPixmap IconImageEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap IconImageEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // Size 32 at scale 2 gives a 64-pixel pixmap, whose device pixel ratio of 2 makes it measure
    // 32 again.
    const QSize pixels = (QSizeF(actualSize(size, mode, state)) * scale).toSize();
    const Representation* chosen = representationFor(pixels);
    if (!chosen || pixels.isEmpty())
        return {};
    QPixmap result = QPixmap::fromImage(
        chosen->image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    result.setDevicePixelRatio(scale);
    return result;
}

QList<QSize> IconImageEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    for (const Representation& representation : std::as_const(m_representations))
        sizes.append(representation.image.size());
    return sizes;
}

QString IconImageEngine::key() const
{
    return QStringLiteral("IconImageEngine");
}

QIconEngine* IconImageEngine::clone() const
{
    return new IconImageEngine(*this);
}
