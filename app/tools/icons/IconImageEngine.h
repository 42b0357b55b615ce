// The platform image of an icon: a fixed size in points and a list of bitmap
// representations, each with its own point size, drawn from the one whose
// resolution best suits the size asked for (never by colour matching).
#pragma once

#include <QIconEngine>
#include <QImage>
#include <QList>
#include <QSizeF>

class IconImageEngine : public QIconEngine {
public:
    struct Representation {
        QImage image;
        QSizeF pointSize;
    };

    explicit IconImageEngine(const QSizeF& size) : m_size(size) {}

    QSizeF size() const { return m_size; }
    const QList<Representation>& representations() const { return m_representations; }
    void addRepresentation(const QImage& image, const QSizeF& pointSize);

    // The smallest representation at least `pixels` wide and high, else the
    // largest; the first in list order among equals. Null when there is none.
    const Representation* representationFor(const QSize& pixels) const;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    // Pixel sizes of the representations, in their order.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString key() const override;
    QIconEngine* clone() const override;
    // An image without representations still has its size: it is not null.
    bool isNull() override { return false; }

private:
    QSizeF m_size;
    QList<Representation> m_representations;
};
