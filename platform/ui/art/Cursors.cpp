/*
 * Draws the cursor shapes in code and decides which one the application shows. A stack of pushed
 * kinds takes precedence over an optional application-wide kind, and the arrow is the last resort.
 * Each function that changes this state then calls apply(), which mirrors the outcome into a
 * single override cursor in Qt. The state is one shared static without a lock, so it belongs to
 * the GUI thread. Names and kinds are matched through one table, read in both directions.
 */
#include "platform/ui/art/Cursors.h"

#include "platform/ui/art/CatalogueArt.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace kx::ui {

namespace {

struct State {
    // The last entry is the one shown. The same kind may appear more than once, and each push
    // needs its own pop.
    QList<CursorKind> stack;
    std::optional<CursorKind> application;
    // Whether we hold one of Qt's override cursors.
    bool overriding = false;
};

State& state()
{
    static State s;
    return s;
}

// The order here is also the order all() returns. A new kind needs an entry here, a case in draw()
// and, unless its hot spot is the centre, one in hotSpot().
const std::pair<CursorKind, const char*> kSelectors[] = {
    {CursorKind::Arrow, "arrowCursor"},
    {CursorKind::IBeam, "IBeamCursor"},
    {CursorKind::PointingHand, "pointingHandCursor"},
    {CursorKind::OpenHand, "openHandCursor"},
    {CursorKind::ClosedHand, "closedHandCursor"},
    {CursorKind::DragCopy, "dragCopyCursor"},
    {CursorKind::DragLink, "dragLinkCursor"},
    {CursorKind::OperationNotAllowed, "operationNotAllowedCursor"},
    {CursorKind::ContextualMenu, "contextualMenuCursor"},
    {CursorKind::Crosshair, "crosshairCursor"},
    {CursorKind::ResizeLeftRight, "resizeLeftRightCursor"},
    {CursorKind::ResizeUpDown, "resizeUpDownCursor"},
};

// Black shapes with a white outline, so they read on any background.
void outlined(QPainter& p, const QPainterPath& path, const QColor& fill = Qt::black)
{
    // The outline is centred on the edge and the fill covers its inner half, so one unit of white
    // remains visible outside.
    p.strokePath(path, QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.fillPath(path, fill);
}

void arrow(QPainter& p)
{
    // The first point is the tip, and hotSpot() returns the same (4, 2); move them together.
    outlined(p, art::polygon({{4, 2}, {4, 18.5}, {8, 14.8}, {10.6, 20.6}, {13.2, 19.5}, {10.7, 13.8}, {16, 13.8}}));
}

void badge(QPainter& p, const QColor& color)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(18, 17.5), 5, 5);
    p.strokePath(disc, QPen(Qt::white, 1.6));
    p.fillPath(disc, color);
}

void draw(QPainter& p, CursorKind kind)
{
    const QPen white(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (kind) {
    case CursorKind::Arrow:
        arrow(p);
        break;
    case CursorKind::IBeam: {
        QPainterPath beam;
        beam.moveTo(9, 4);
        beam.quadTo(12, 4, 12, 7);
        beam.quadTo(12, 4, 15, 4);
        beam.moveTo(12, 7);
        beam.lineTo(12, 17);
        beam.moveTo(9, 20);
        beam.quadTo(12, 20, 12, 17);
        beam.quadTo(12, 20, 15, 20);
        // The wide white line goes first and the narrow black one on top, leaving a rim of (3.2 -
        // 1.4) / 2 = 0.9 on each side.
        p.strokePath(beam, QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.strokePath(beam, QPen(Qt::black, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        break;
    }
    case CursorKind::PointingHand:
    case CursorKind::OpenHand:
    case CursorKind::ClosedHand: {
        QPainterPath hand;
        hand.addRoundedRect(QRectF(7, 10, 11, 10), 3, 3);
        if (kind == CursorKind::PointingHand) {
            // The finger is centred on x 10 and starts at y 2, which is the hot spot of this
            // cursor.
            hand.addRoundedRect(QRectF(8.5, 2, 3, 11), 1.5, 1.5);
        } else if (kind == CursorKind::OpenHand) {
            for (qreal x : {7.0, 10.0, 13.0, 16.0})
                hand.addRoundedRect(QRectF(x, 4, 2.6, 9), 1.3, 1.3);
        } else {
            hand.addRoundedRect(QRectF(7, 7.5, 11, 5), 2, 2);
        }
        // The palm and fingers overlap; simplified() merges them, so the black outline does not
        // run through the inside of the hand.
        outlined(p, hand.simplified(), Qt::white);
        p.strokePath(hand.simplified(), QPen(Qt::black, 1.1));
        break;
    }
    case CursorKind::DragCopy:
        arrow(p);
        badge(p, QColor(0x2E, 0xB8, 0x4B));
        p.setPen(white);
        p.drawLine(QPointF(15.5, 17.5), QPointF(20.5, 17.5));
        p.drawLine(QPointF(18, 15), QPointF(18, 20));
        break;
    case CursorKind::DragLink: {
        arrow(p);
        badge(p, QColor(0x3A, 0x3A, 0x3C));
        QPainterPath curve;
        curve.moveTo(16, 20);
        curve.quadTo(16, 16, 19.5, 16);
        p.strokePath(curve, white);
        p.fillPath(art::polygon({{18.8, 14.2}, {21.2, 16}, {18.8, 17.8}}), Qt::white);
        break;
    }
    case CursorKind::OperationNotAllowed:
        arrow(p);
        badge(p, QColor(0xE5, 0x3B, 0x30));
        p.setPen(white);
        p.drawLine(QPointF(15.6, 17.5), QPointF(20.4, 17.5));
        break;
    case CursorKind::ContextualMenu: {
        arrow(p);
        QPainterPath menu;
        menu.addRoundedRect(QRectF(13.5, 13.5, 9, 9), 1.5, 1.5);
        p.strokePath(menu, QPen(Qt::white, 1.6));
        p.fillPath(menu, Qt::black);
        p.setPen(QPen(Qt::white, 1.1));
        for (qreal y : {16.0, 18.0, 20.0})
            p.drawLine(QPointF(15.3, y), QPointF(20.7, y));
        break;
    }
    case CursorKind::Crosshair: {
        QPainterPath cross;
        cross.moveTo(12, 3);
        cross.lineTo(12, 21);
        cross.moveTo(3, 12);
        cross.lineTo(21, 12);
        p.strokePath(cross, QPen(Qt::white, 3, Qt::SolidLine, Qt::FlatCap));
        p.strokePath(cross, QPen(Qt::black, 1.2, Qt::SolidLine, Qt::FlatCap));
        break;
    }
    case CursorKind::ResizeLeftRight:
    case CursorKind::ResizeUpDown: {
        p.save();
        if (kind == CursorKind::ResizeUpDown) {
            // Turning about the grid's centre reuses the horizontal arrow: its left tip at (2.5,
            // 12) lands at (12, 2.5).
            p.translate(12, 12);
            p.rotate(90);
            p.translate(-12, -12);
        }
        outlined(p, art::polygon({{2.5, 12}, {7.5, 7}, {7.5, 10.5}, {16.5, 10.5}, {16.5, 7}, {21.5, 12}, {16.5, 17}, {16.5, 13.5}, {7.5, 13.5}, {7.5, 17}}));
        p.restore();
        break;
    }
    }
}

// Must follow every change to the state, or Qt keeps showing the earlier cursor.
void apply()
{
    State& s = state();
    // Without a GUI application there is no cursor to set. The state is still kept, and the next
    // change made once the application exists will show it.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const bool wanted = !s.stack.isEmpty() || s.application.has_value();
    if (wanted) {
        const QCursor shape = Cursors::cursor(Cursors::current());
        // setOverrideCursor() adds to Qt's own stack, so it is used only for the first cursor.
        // Later ones replace that entry, and a single restore then removes it.
        if (s.overriding)
            QGuiApplication::changeOverrideCursor(shape);
        else
            QGuiApplication::setOverrideCursor(shape);
        s.overriding = true;
    } else if (s.overriding) {
        QGuiApplication::restoreOverrideCursor();
        s.overriding = false;
    }
}

} // namespace

QImage Cursors::image(CursorKind kind, qreal scale)
{
    if (scale <= 0)
        scale = 1;
    // Rounded up, so a fractional scale does not cut off the last row and column.
    const int pixels = int(std::ceil(kSize * scale));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        draw(painter, kind);
    }
    // Set after painting: a painter opened on an image that already has a ratio applies it as
    // well, and the shape would be scaled twice.
    image.setDevicePixelRatio(scale);
    return image;
}

// Positions are in the units of the drawing, before any scale. Cursors built on the arrow share
// its tip; kinds not listed use the centre.
QPoint Cursors::hotSpot(CursorKind kind)
{
    switch (kind) {
    case CursorKind::Arrow:
    case CursorKind::DragCopy:
    case CursorKind::DragLink:
    case CursorKind::OperationNotAllowed:
    case CursorKind::ContextualMenu:
        return {4, 2};
    case CursorKind::PointingHand:
        return {10, 2};
    default:
        return {12, 12};
    }
}

QCursor Cursors::cursor(CursorKind kind)
{
    const QPoint spot = hotSpot(kind);
    // The pixmap is drawn at double resolution and carries that ratio, so the hot spot stays in
    // unscaled units.
    return QCursor(QPixmap::fromImage(image(kind, 2.0)), spot.x(), spot.y());
}

// The match is exact and case-sensitive; an unknown name gives no value rather than a default
// cursor.
std::optional<CursorKind> Cursors::fromSelector(const QString& selector)
{
    for (const auto& [kind, name] : kSelectors) {
        if (selector == QLatin1String(name))
            return kind;
    }
    return std::nullopt;
}

QString Cursors::selector(CursorKind kind)
{
    for (const auto& [k, name] : kSelectors) {
        if (k == kind)
            return QString::fromLatin1(name);
    }
    return {};
}

QList<CursorKind> Cursors::all()
{
    QList<CursorKind> kinds;
    for (const auto& entry : kSelectors)
        kinds << entry.first;
    return kinds;
}

void Cursors::push(CursorKind kind)
{
    state().stack.append(kind);
    apply();
}

void Cursors::pop()
{
    // A pop without a matching push is ignored, so it cannot disturb the application cursor.
    if (state().stack.isEmpty())
        return;
    state().stack.removeLast();
    apply();
}

int Cursors::depth()
{
    return int(state().stack.size());
}

// While anything is on the stack the new kind is stored but not shown; it appears after the last
// pop. An empty optional removes it.
void Cursors::setApplicationCursor(std::optional<CursorKind> kind)
{
    state().application = kind;
    apply();
}

std::optional<CursorKind> Cursors::applicationCursor()
{
    return state().application;
}

// With IBeam pushed over an application cursor of Crosshair this gives IBeam; after the pop it
// gives Crosshair, and Arrow once that is cleared too.
CursorKind Cursors::current()
{
    const State& s = state();
    if (!s.stack.isEmpty())
        return s.stack.last();
    return s.application.value_or(CursorKind::Arrow);
}

void Cursors::reset()
{
    state().stack.clear();
    state().application.reset();
    // One call after both are cleared is enough: nothing is wanted any more, so the override held
    // in Qt is released.
    apply();
}

} // namespace kx::ui
