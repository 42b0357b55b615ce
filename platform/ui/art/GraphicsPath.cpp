/*
 * Builds an outline in one QPainterPath, which the drawing methods extend in call order and the
 * const queries read back. Steps that need a current point test elementCount() rather than
 * isEmpty(), because Qt calls a path holding a lone move empty although it already has a current
 * point. IsRectangle then judges the stored elements, whichever methods added them.
 */
#include "platform/ui/art/GraphicsPath.h"

#include <QList>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kx::ui {

void GraphicsPath::MoveToPoint(double x, double y)
{
    m_path.moveTo(x, y);
}

void GraphicsPath::AddLineToPoint(double x, double y)
{
    if (m_path.elementCount() == 0)
        m_path.moveTo(x, y);
    else
        m_path.lineTo(x, y);
}

void GraphicsPath::AddCurveToPoint(double cp1x, double cp1y, double cp2x, double cp2y, double x, double y)
{
    // Without this move Qt would start the curve at (0, 0); the first control point becomes the
    // start instead.
    if (m_path.elementCount() == 0)
        m_path.moveTo(cp1x, cp1y);
    m_path.cubicTo(cp1x, cp1y, cp2x, cp2y, x, y);
}

void GraphicsPath::AddQuadraticCurveToPoint(double cpx, double cpy, double x, double y)
{
    if (m_path.elementCount() == 0)
        m_path.moveTo(cpx, cpy);
    m_path.quadTo(cpx, cpy, x, y);
}

void GraphicsPath::AddRectangle(double x, double y, double width, double height)
{
    m_path.addRect(x, y, width, height);
}

void GraphicsPath::AddRoundRectangle(double x, double y, double width, double height, double cornerWidth, double cornerHeight)
{
    // Qt takes radii, hence the halving: a corner width of 10 gives a radius of 5, and a negative
    // one gives 0.
    m_path.addRoundedRect(QRectF(x, y, width, height), std::max(0.0, cornerWidth / 2), std::max(0.0, cornerHeight / 2));
}

void GraphicsPath::AddArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise)
{
    constexpr double fullTurn = 2 * std::numbers::pi;
    // Sweep in our angle's direction (clockwise on screen) or against it.
    double sweep = endAngle - startAngle;
    // Only a sweep running the wrong way gets full turns added: clockwise from 3π/2 to 0 begins as
    // -3π/2 and becomes π/2. Equal angles keep a sweep of 0 in both directions.
    if (clockwise) {
        while (sweep < 0)
            sweep += fullTurn;
    } else {
        while (sweep > 0)
            sweep -= fullTurn;
    }
    const QRectF box(x - radius, y - radius, 2 * radius, 2 * radius);
    const QPointF start(x + radius * std::cos(startAngle), y + radius * std::sin(startAngle));
    if (m_path.elementCount() == 0)
        m_path.moveTo(start);
    else
        m_path.lineTo(start);
    // Qt counts degrees counter-clockwise on screen: the opposite sign of ours.
    m_path.arcTo(box, -startAngle * 180 / std::numbers::pi, -sweep * 180 / std::numbers::pi);
}

void GraphicsPath::CloseSubpath()
{
    m_path.closeSubpath();
}

bool GraphicsPath::IsRectangle() const
{
    QList<QPointF> corners;
    for (int i = 0; i < m_path.elementCount(); ++i) {
        const QPainterPath::Element e = m_path.elementAt(i);
        if (e.isCurveTo() || (e.isMoveTo() && i > 0))
            return false;
        corners.append(QPointF(e.x, e.y));
    }
    // Four corners and the closing step back to the start: an open outline of
    // three sides is no rectangle.
    if (corners.size() != 5 || corners.first() != corners.last())
        return false;
    // With the repeated point gone, the modulo below makes the last side run from corner 3 back to
    // corner 0.
    corners.removeLast();
    // Sides alternate horizontal and vertical, and none is empty.
    for (int start : {0, 1}) {
        // Start 0 expects the first side to be horizontal, start 1 vertical: (0,0), (10,0),
        // (10,5), (0,5) passes with 0.
        bool alternate = true;
        for (int i = 0; i < 4 && alternate; ++i) {
            const QPointF a = corners[i];
            const QPointF b = corners[(i + 1) % 4];
            const bool horizontal = (i + start) % 2 == 0;
            alternate = horizontal ? (a.y() == b.y() && a.x() != b.x()) : (a.x() == b.x() && a.y() != b.y());
        }
        if (alternate)
            return true;
    }
    return false;
}

} // namespace kx::ui
