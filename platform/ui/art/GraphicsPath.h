// The framework's graphics path: an outline built step by step (move, line,
// curves, arcs, rectangles) and then stroked or filled by a Graphics. A path
// may stay open; DrawPath strokes it as built and closes it only when asked.
//
// Angles of arcs are radians measured from the positive x axis towards the
// positive y axis, which on our top-down surfaces turns clockwise on screen;
// `clockwise` names that visible direction.
#pragma once

#include <QPainterPath>
#include <QPointF>

namespace kx::ui {

class GraphicsPath {
public:
    void MoveToPoint(double x, double y);
    // A step from the current point; with no current point yet it starts there.
    void AddLineToPoint(double x, double y);
    void AddCurveToPoint(double cp1x, double cp1y, double cp2x, double cp2y, double x, double y);
    void AddQuadraticCurveToPoint(double cpx, double cpy, double x, double y);
    void AddRectangle(double x, double y, double width, double height);
    // Corner width and height are those of the corner's oval (twice its radii).
    void AddRoundRectangle(double x, double y, double width, double height, double cornerWidth, double cornerHeight);
    // An arc of the circle around (x, y); a line joins it to the current point.
    void AddArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise);
    void CloseSubpath();

    bool IsEmpty() const { return m_path.isEmpty(); }
    // True when the path is one axis-aligned rectangle and nothing else.
    bool IsRectangle() const;
    QPointF CurrentPoint() const { return m_path.currentPosition(); }

    const QPainterPath& path() const { return m_path; }

private:
    QPainterPath m_path;
};

} // namespace kx::ui
