/*
 * Draws a widget's opacity and drop shadow in one effect, because a QWidget holds a single
 * graphics effect. Changing the shadow stores its state, refreshes the bounds so they cover it,
 * and requests a repaint; drawing then blurs a tinted copy of the content and paints it under the
 * original. Without a shadow it behaves as a plain QGraphicsOpacityEffect.
 */
#include "app/core/kit/ViewEffect.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Tarnkit {

namespace {

// A box blur of the alpha channel, three passes each way (close to a
// Gaussian of the radius), in place.
void blurAlpha(QImage& image, int radius)
{
    if (radius <= 0)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line(std::max(w, h));
    // The line is copied first, so writing alpha in place cannot disturb the running sum, which
    // gains one entry and drops one per step. Indexes past an end repeat the end pixel. With
    // radius 1, alphas 0 0 255 0 0 become 0 85 85 85 0.
    const auto pass = [&](int count, int length, auto at) {
        for (int i = 0; i < count; ++i) {
            for (int j = 0; j < length; ++j)
                line[j] = qAlpha(*at(i, j));
            int sum = 0;
            for (int j = -radius; j <= radius; ++j)
                sum += line[std::clamp(j, 0, length - 1)];
            for (int j = 0; j < length; ++j) {
                QRgb* pixel = at(i, j);
                const int alpha = sum / (2 * radius + 1);
                *pixel = qRgba(qRed(*pixel), qGreen(*pixel), qBlue(*pixel), alpha);
                sum += line[std::min(j + radius + 1, length - 1)] - line[std::max(j - radius, 0)];
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(h, w, [&](int y, int x) { return reinterpret_cast<QRgb*>(image.scanLine(y)) + x; });
        pass(w, h, [&](int x, int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)) + x; });
    }
}

} // namespace

ViewEffect::ViewEffect(QObject* parent) : QGraphicsOpacityEffect(parent)
{
    setOpacity(1.0);
}

ViewEffect* ViewEffect::ensure(QWidget* widget)
{
    if (!widget)
        return nullptr;
    if (auto* effect = qobject_cast<ViewEffect*>(widget->graphicsEffect()))
        return effect;
    double opacity = 1.0;
    // Read before setGraphicsEffect, which deletes the effect it replaces.
    if (auto* previous = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect()))
        opacity = previous->opacity();
    auto* effect = new ViewEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
    return effect;
}

void ViewEffect::setShadow(QPointF offset, double blurRadius, QColor color)
{
    m_hasShadow = true;
    m_offset = offset;
    m_blur = std::max(0.0, blurRadius);
    m_color = color;
    updateBoundingRect();
    update();
}

void ViewEffect::removeShadow()
{
    m_hasShadow = false;
    updateBoundingRect();
    update();
}

QRectF ViewEffect::boundingRectFor(const QRectF& rect) const
{
    if (!m_hasShadow)
        return rect;
    // For a 100 by 50 rect at the origin, offset (0, 2) and blur 5, the result runs from (-10, -8)
    // to (110, 62).
    const double grow = m_blur * 2;
    return rect.united(rect.translated(m_offset).adjusted(-grow, -grow, grow, grow));
}

void ViewEffect::draw(QPainter* painter)
{
    if (!m_hasShadow) {
        QGraphicsOpacityEffect::draw(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (source.isNull())
        return;
    const double scale = source.devicePixelRatio();
    const int pad = int(std::ceil(m_blur * 2 * scale));
    QImage shadow(source.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter p(&shadow);
        p.drawPixmap(pad, pad, source);
        // SourceIn keeps the content's alpha and replaces its colour; the tint is opaque because
        // the shadow colour's alpha is applied later as painter opacity.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(shadow.rect(), QColor(m_color.red(), m_color.green(), m_color.blue()));
    }
    shadow = shadow.convertToFormat(QImage::Format_ARGB32);
    blurAlpha(shadow, int(std::lround(m_blur * scale / 2)));

    const QTransform restore = painter->worldTransform();
    // The pixmap is in device coordinates, so the world transform must be off while painting. save
    // comes after the reset, so restore only brings back the identity and the last line reinstates
    // the caller's transform.
    painter->setWorldTransform(QTransform());
    painter->save();
    painter->setOpacity(opacity() * m_color.alphaF());
    painter->drawImage(offset + QPointF(m_offset.x() * scale - pad, m_offset.y() * scale - pad), shadow);
    painter->setOpacity(opacity());
    painter->drawPixmap(offset, source);
    painter->restore();
    painter->setWorldTransform(restore);
}

} // namespace Tarnkit
