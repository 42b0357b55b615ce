// The one graphics effect a widget may carry, holding both its opacity and
// its drop shadow. It is an opacity effect, so the view layer's alpha
// reads and writes it as its own; the shadow is drawn beneath the content
// with the same opacity.
#pragma once

#include <QColor>
#include <QGraphicsOpacityEffect>
#include <QPointF>

class QWidget;

namespace Tarnkit {

class ViewEffect : public QGraphicsOpacityEffect {
    Q_OBJECT
public:
    explicit ViewEffect(QObject* parent = nullptr);

    // The widget's effect, made (keeping the opacity it had) when it has another or none.
    static ViewEffect* ensure(QWidget* widget);

    // Offset in top-down widget coordinates.
    void setShadow(QPointF offset, double blurRadius, QColor color);
    // The native setShadow: nil.
    void removeShadow();
    bool hasShadow() const { return m_hasShadow; }
    QPointF shadowOffset() const { return m_offset; }
    double shadowBlurRadius() const { return m_blur; }
    QColor shadowColor() const { return m_color; }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    bool m_hasShadow = false;
    QPointF m_offset;
    double m_blur = 0;
    QColor m_color;
};

} // namespace Tarnkit
