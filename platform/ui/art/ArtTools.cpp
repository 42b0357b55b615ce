/*
 * Builds the vector shapes and painting helpers from which pictures, symbols and cursors are
 * composed. Shape functions return a path and touch no painter; painting functions fill, stroke or
 * erase such paths, or place a finished raster image in a box. Raster images are chosen or
 * rendered for the device pixels the box will cover, read from the painter's current transform, so
 * the painter must be scaled before they are called. The one state kept between calls is a cache
 * of loaded theme icons, guarded by a mutex.
 */
#include "platform/ui/art/CatalogueArt.h"

#include "platform/ui/art/Look.h"
#include "platform/ui/art/Theme.h"

#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QtMath>

namespace kx::ui::art {

namespace {

const char* const kThemeFolder = "/usr/share/icons/Adwaita";
// Keep these in ascending order: the search stops at the first size that is large enough.
const int kThemeSizes[] = {16, 22, 24, 32, 48, 64, 96, 256, 512};

// The pixel width the painter gives a box of the grid.
qreal devicePixels(const QPainter& p, const QRectF& box)
{
    // The full transform to the device counts, so a box 24 wide under a scale of 2 gives 48. Under
    // rotation this is the width of the bounding rectangle.
    return p.deviceTransform().mapRect(box).width();
}

QImage loadThemeIcon(const QString& icon, int pixels)
{
    static QMutex mutex;
    static QHash<QString, QImage> cache;
    // The smallest size at least as large as asked, else the largest there is.
    QString best;
    // With every size installed, a request for 40 passes 16 to 32 and stops at 48. A request for
    // 1000 runs to the end and keeps 512. Sizes whose file is missing are skipped, so without 48
    // the first request gets 64.
    for (int size : kThemeSizes) {
        const QString path = QStringLiteral("%1/%2x%2/%3.png").arg(QLatin1String(kThemeFolder)).arg(size).arg(icon);
        if (!QFileInfo::exists(path))
            continue;
        best = path;
        if (size >= pixels)
            break;
    }
    if (best.isEmpty())
        return {};
    // The lock covers the lookup and the load, so two threads cannot change the hash at once or
    // read the same file twice. An image that fails to load is cached as null and is not tried
    // again.
    QMutexLocker lock(&mutex);
    auto found = cache.constFind(best);
    if (found != cache.constEnd())
        return *found;
    QImage image(best);
    cache.insert(best, image);
    return image;
}

} // namespace

qreal lineWidth(SymbolWeight weight)
{
    switch (weight) {
    case SymbolWeight::UltraLight: return 0.8;
    case SymbolWeight::Thin: return 1.1;
    case SymbolWeight::Light: return 1.5;
    case SymbolWeight::Regular: return 1.9;
    case SymbolWeight::Medium: return 2.2;
    case SymbolWeight::Semibold: return 2.5;
    case SymbolWeight::Bold: return 2.9;
    case SymbolWeight::Heavy: return 3.3;
    case SymbolWeight::Black: return 3.7;
    }
    // Reached only by a value outside the enumerators; it gets the same width as Regular.
    return 1.9;
}

QPainterPath circle(qreal cx, qreal cy, qreal r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

QPainterPath roundRect(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points, bool closed)
{
    // The explicit QList selects the other overload; passing the initializer list on unchanged
    // would call this function again.
    return polygon(QList<QPointF>(points), closed);
}

// The first point starts the path and the rest extend it. An empty list gives an empty path,
// closed or not.
QPainterPath polygon(const QList<QPointF>& points, bool closed)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF& point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    if (closed)
        path.closeSubpath();
    return path;
}

// Takes the text's outline at a fixed size and scales it into the box. For bounds of 50 × 80 and a
// box of 10 × 10 the scale is min(0.2, 0.125) = 0.125, so the shape becomes 6.25 × 10.
QPainterPath glyph(const QString& text, const QRectF& box, int weight)
{
    // The fonts must be registered before the family is asked for, or Qt could substitute another
    // one.
    registerFonts();
    QFont font(QString::fromLatin1(Theme::kFontFamily));
    font.setPixelSize(100);
    font.setWeight(QFont::Weight(weight));
    QPainterPath path;
    path.addText(QPointF(0, 0), font, text);
    const QRectF bounds = path.boundingRect();
    // Empty text or plain spaces have no outline; returning here avoids dividing by a zero width
    // or height.
    if (bounds.isEmpty())
        return path;
    const qreal scale = std::min(box.width() / bounds.width(), box.height() / bounds.height());
    QTransform transform;
    // The steps act on the path in reverse order: its centre moves to the origin, it is scaled
    // there, then it moves to the centre of the box.
    transform.translate(box.center().x(), box.center().y());
    transform.scale(scale, scale);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    return transform.map(path);
}

// Each tooth takes four evenly spaced points: inner, outer, outer, inner. Eight teeth give 32
// points, 11.25 degrees apart, and the half step in the angle puts the first at 5.625 degrees.
QPainterPath gear(qreal cx, qreal cy, qreal outer, qreal inner, int teeth, qreal hole)
{
    QList<QPointF> points;
    const int steps = teeth * 4;
    for (int i = 0; i < steps; ++i) {
        // Two points on the tooth's top, two in the gap.
        const bool top = (i % 4) == 1 || (i % 4) == 2;
        const qreal r = top ? outer : inner;
        const qreal angle = 2 * M_PI * (i + 0.5) / steps;
        points.append(QPointF(cx + r * std::cos(angle), cy + r * std::sin(angle)));
    }
    QPainterPath path = polygon(points);
    if (hole > 0)
        path.addEllipse(QPointF(cx, cy), hole, hole);
    // With the odd-even rule the circle inside the outline counts as outside, so it stays open
    // when the path is filled.
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

// The tab runs along the top to 36% of the width and slopes down to the body's edge at 44%. In a
// box of 20 × 20 the slope goes from x 7.2 to 8.8 and drops 3.2.
QPainterPath folder(const QRectF& b)
{
    const qreal tab = b.height() * 0.16;
    QPainterPath path;
    path.moveTo(b.left(), b.top() + tab + 1);
    path.lineTo(b.left(), b.top() + 1);
    path.quadTo(b.left(), b.top(), b.left() + 1, b.top());
    path.lineTo(b.left() + b.width() * 0.36, b.top());
    path.lineTo(b.left() + b.width() * 0.44, b.top() + tab);
    path.lineTo(b.right() - 1, b.top() + tab);
    path.quadTo(b.right(), b.top() + tab, b.right(), b.top() + tab + 1);
    path.lineTo(b.right(), b.bottom() - 1);
    path.quadTo(b.right(), b.bottom(), b.right() - 1, b.bottom());
    path.lineTo(b.left() + 1, b.bottom());
    path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - 1);
    path.closeSubpath();
    return path;
}

// Five corners, with the top right one cut off diagonally by fold. The crease is not part of the
// path.
QPainterPath document(const QRectF& b, qreal fold)
{
    return polygon({b.topLeft(), QPointF(b.right() - fold, b.top()), QPointF(b.right(), b.top() + fold), b.bottomRight(), b.bottomLeft()});
}

// Goes from the top centre down the right side to the point and back up the left. The two halves
// mirror each other, so a change to one offset needs the same change on the other side.
QPainterPath shield(const QRectF& b)
{
    QPainterPath path;
    const qreal cx = b.center().x();
    path.moveTo(cx, b.top());
    path.cubicTo(cx + b.width() * 0.2, b.top() + b.height() * 0.1, b.right() - b.width() * 0.1, b.top() + b.height() * 0.12, b.right(),
                 b.top() + b.height() * 0.15);
    path.cubicTo(b.right(), b.top() + b.height() * 0.6, cx + b.width() * 0.3, b.bottom() - b.height() * 0.1, cx, b.bottom());
    path.cubicTo(cx - b.width() * 0.3, b.bottom() - b.height() * 0.1, b.left(), b.top() + b.height() * 0.6, b.left(),
                 b.top() + b.height() * 0.15);
    path.cubicTo(b.left() + b.width() * 0.1, b.top() + b.height() * 0.12, cx - b.width() * 0.2, b.top() + b.height() * 0.1, cx, b.top());
    path.closeSubpath();
    return path;
}

QPainterPath heart(const QRectF& b)
{
    QPainterPath path;
    const qreal cx = b.center().x();
    path.moveTo(cx, b.bottom());
    // Some control points lie 5% outside the box, but they only pull the curve; the outline itself
    // stays inside.
    path.cubicTo(b.left() + b.width() * 0.1, b.top() + b.height() * 0.62, b.left() - b.width() * 0.05, b.top() + b.height() * 0.25,
                 b.left() + b.width() * 0.2, b.top() + b.height() * 0.06);
    path.cubicTo(b.left() + b.width() * 0.35, b.top() - b.height() * 0.05, cx - b.width() * 0.05, b.top() + b.height() * 0.05, cx,
                 b.top() + b.height() * 0.22);
    path.cubicTo(cx + b.width() * 0.05, b.top() + b.height() * 0.05, b.right() - b.width() * 0.35, b.top() - b.height() * 0.05,
                 b.right() - b.width() * 0.2, b.top() + b.height() * 0.06);
    path.cubicTo(b.right() + b.width() * 0.05, b.top() + b.height() * 0.25, b.right() - b.width() * 0.1, b.top() + b.height() * 0.62, cx,
                 b.bottom());
    path.closeSubpath();
    return path;
}

// Each corner is cut back by round along both sides, and the corner itself becomes the control
// point of the curve. The sides need a length above zero, and round should stay below half the
// shortest side or the cuts overlap.
QPainterPath triangle(const QRectF& b, qreal round)
{
    const QPointF top(b.center().x(), b.top());
    const QPointF right = b.bottomRight();
    const QPointF left = b.bottomLeft();
    auto toward = [](QPointF from, QPointF to, qreal distance) {
        const QPointF d = to - from;
        const qreal length = std::hypot(d.x(), d.y());
        return from + d * (distance / length);
    };
    QPainterPath path;
    path.moveTo(toward(top, left, round));
    path.quadTo(top, toward(top, right, round));
    path.lineTo(toward(right, top, round));
    path.quadTo(right, toward(right, left, round));
    path.lineTo(toward(left, right, round));
    path.quadTo(left, toward(left, top, round));
    path.closeSubpath();
    return path;
}

QPainterPath octagon(qreal cx, qreal cy, qreal r)
{
    QList<QPointF> points;
    for (int i = 0; i < 8; ++i) {
        // Starting at 22.5 degrees puts flat edges at the top, bottom and sides. r reaches the
        // corners, so with r = 10 the flat edges lie about 9.24 from the centre.
        const qreal angle = M_PI / 8 + i * M_PI / 4;
        points.append(QPointF(cx + r * std::cos(angle), cy + r * std::sin(angle)));
    }
    return polygon(points);
}

QPainterPath cloud(const QRectF& b)
{
    const qreal w = b.width();
    const qreal h = b.height();
    auto ellipse = [](const QRectF& r) {
        QPainterPath part;
        part.addEllipse(r);
        return part;
    };
    QPainterPath base;
    // The middle ellipse ends at 80% of the height, so this rectangle fills the gap below it and
    // gives the cloud a flat bottom.
    base.addRect(QRectF(b.left() + w * 0.19, b.top() + h * 0.6, w * 0.62, h * 0.4));
    // United, so that only the outline shows when it is stroked.
    return ellipse(QRectF(b.left(), b.top() + h * 0.45, w * 0.38, h * 0.55))
        .united(ellipse(QRectF(b.left() + w * 0.2, b.top(), w * 0.5, h * 0.8)))
        .united(ellipse(QRectF(b.left() + w * 0.55, b.top() + h * 0.3, w * 0.45, h * 0.7)))
        .united(base);
}

void fill(QPainter& p, const QPainterPath& path, const QBrush& brush)
{
    p.fillPath(path, brush);
}

void stroke(QPainter& p, const QPainterPath& path, qreal width, const QColor& color)
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.strokePath(path, pen);
}

// Clear mode sets covered pixels to transparent whatever the brush colour, so the black has no
// effect. The target needs an alpha channel, and the earlier mode is put back so that later
// drawing paints again.
void cut(QPainter& p, const QPainterPath& path)
{
    const auto mode = p.compositionMode();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(path, Qt::black);
    p.setCompositionMode(mode);
}

void cutStroke(QPainter& p, const QPainterPath& path, qreal width)
{
    const auto mode = p.compositionMode();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    stroke(p, path, width);
    p.setCompositionMode(mode);
}

QLinearGradient vertical(const QColor& top, const QColor& bottom, qreal y0, qreal y1)
{
    // Both ends share the same x, so the colour changes with y alone.
    QLinearGradient gradient(0, y0, 0, y1);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

void themeIcon(QPainter& p, const QString& icon, const QRectF& box)
{
    // Rounding up keeps the icon from being smaller than the area it covers: a box spanning 33.6
    // pixels asks for 34.
    const QImage image = loadThemeIcon(icon, int(std::ceil(devicePixels(p, box))));
    if (image.isNull()) {
        // Never blank, even on a machine without the icon theme.
        fill(p, roundRect(box.x() + box.width() * 0.1, box.y() + box.height() * 0.1, box.width() * 0.8, box.height() * 0.8, box.width() * 0.15),
             vertical(QColor(0xB8, 0xBC, 0xC4), QColor(0x8A, 0x90, 0x9A), box.top(), box.bottom()));
        return;
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(box, image);
    p.restore();
}

// An unknown name draws nothing. The scale passed on is device pixels per unit of the box: a box
// 12 wide that covers 30 pixels asks for 2.5. The minimum of one pixel keeps the scale above zero
// when the transform shrinks the box to almost nothing.
void picture(QPainter& p, ImageCatalogue::Kind kind, const QString& name, const QRectF& box)
{
    const CatalogueImage image = ImageCatalogue::find(kind, name);
    if (image.isNull())
        return;
    const qreal pixels = std::max<qreal>(1, devicePixels(p, box));
    const QImage drawn = image.image(QSizeF(box.width(), box.height()), pixels / box.width());
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(box, drawn);
    p.restore();
}

// Works like picture(), but hands the colour to the catalogue, so the symbol arrives already
// tinted.
void symbol(QPainter& p, const QString& name, const QRectF& box, const QColor& color)
{
    const CatalogueImage image = ImageCatalogue::symbol(name);
    if (image.isNull())
        return;
    const qreal pixels = std::max<qreal>(1, devicePixels(p, box));
    const QImage drawn = image.image(QSizeF(box.width(), box.height()), pixels / box.width(), color);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(box, drawn);
    p.restore();
}

void arcArrow(QPainter& p, qreal cx, qreal cy, qreal r, qreal start, qreal sweep, qreal width, qreal head, qreal spread)
{
    QPainterPath arc;
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    arc.arcMoveTo(box, start);
    arc.arcTo(box, start, sweep);
    stroke(p, arc, width);
    const qreal end = qDegreesToRadians(start + sweep);
    // The angle runs counter-clockwise while y runs down, hence the minus before the sine.
    const QPointF tip(cx + r * std::cos(end), cy - r * std::sin(end));
    const qreal direction = sweep > 0 ? 1 : -1;
    // The direction of travel where the arc ends. For centre (12, 12), r 8, start 0 and sweep 90
    // the arc ends at (12, 4) heading left, (-1, 0). A head of 3 then has its point at (9, 4) and
    // its base from (12, 1) to (12, 7), so it extends beyond the arc.
    const QPointF along(-std::sin(end) * direction, -std::cos(end) * direction);
    const QPointF across(-along.y(), along.x());
    fill(p, polygon({tip + along * head, tip + across * head * spread, tip - across * head * spread}));
}

} // namespace kx::ui::art
