// The drawings behind the image catalogue, and the small tools they share.
// Every drawing works on a 24 × 24 grid (the painter is scaled to the target
// rectangle before it runs) into a fresh transparent image, so a drawing may
// cut holes with the Clear composition. Template drawings paint in black.
// Only the catalogue and the cursors include this.
#pragma once

#include "platform/ui/art/ImageCatalogue.h"

#include <QBrush>
#include <QColor>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <initializer_list>

namespace kx::ui::art {

inline constexpr qreal kGrid = 24;

struct Art {
    ImageCatalogue::Kind kind;
    QString name;
    QSizeF size;  // points
    bool isTemplate;
    std::function<void(QPainter&)> draw;
};

struct SymbolArt {
    QString name;
    // `line` is the stroke width in grid units for the weight asked for.
    std::function<void(QPainter&, qreal line)> draw;
};

// Named images, classic icons, security interface and CoreTypes resources.
const QList<Art>& pictures();
// Symbol images.
const QList<SymbolArt>& symbols();

// The stroke width in grid units of a symbol weight.
qreal lineWidth(SymbolWeight weight);

// Shapes, in grid units.
QPainterPath circle(qreal cx, qreal cy, qreal r);
QPainterPath roundRect(qreal x, qreal y, qreal w, qreal h, qreal r);
QPainterPath polygon(std::initializer_list<QPointF> points, bool closed = true);
QPainterPath polygon(const QList<QPointF>& points, bool closed = true);
// Text as a shape, fitted into the box (its height or width, whichever is
// tighter) and centred there.
QPainterPath glyph(const QString& text, const QRectF& box, int weight = 700);
QPainterPath gear(qreal cx, qreal cy, qreal outer, qreal inner, int teeth, qreal hole);
QPainterPath folder(const QRectF& box);
QPainterPath document(const QRectF& box, qreal fold);
QPainterPath shield(const QRectF& box);
QPainterPath heart(const QRectF& box);
QPainterPath triangle(const QRectF& box, qreal round);
QPainterPath octagon(qreal cx, qreal cy, qreal r);
QPainterPath cloud(const QRectF& box);

// Painting helpers.
void fill(QPainter& p, const QPainterPath& path, const QBrush& brush = Qt::black);
void stroke(QPainter& p, const QPainterPath& path, qreal width, const QColor& color = Qt::black);
// An arc with an arrowhead at its end; angles in degrees, counter-clockwise.
// The head is `head` long and `head * spread` wide on each side.
void arcArrow(QPainter& p, qreal cx, qreal cy, qreal r, qreal start, qreal sweep, qreal width, qreal head, qreal spread = 1);
// Makes what the path covers transparent again.
void cut(QPainter& p, const QPainterPath& path);
void cutStroke(QPainter& p, const QPainterPath& path, qreal width);
QLinearGradient vertical(const QColor& top, const QColor& bottom, qreal y0 = 0, qreal y1 = kGrid);

// A full-colour icon of the Adwaita theme ("places/folder"), the size that
// suits the painter best, drawn into the box; a plain tile when missing.
void themeIcon(QPainter& p, const QString& icon, const QRectF& box = QRectF(0, 0, kGrid, kGrid));
// Another catalogue picture drawn into the box (for badges and stacks).
void picture(QPainter& p, ImageCatalogue::Kind kind, const QString& name, const QRectF& box);
void symbol(QPainter& p, const QString& name, const QRectF& box, const QColor& color = Qt::black);

} // namespace kx::ui::art
