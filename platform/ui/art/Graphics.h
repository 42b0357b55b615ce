// The framework's graphics object: what a picture, a cell or a window's or
// control's Paint event draws with. Coordinates are points, origin top left,
// y down; the scale (ScaleX, ScaleY) maps points to the surface's pixels.
//
// Conventions the drawing code relies on:
// - Colours are framework colours (transparency 0 opaque … 255 invisible);
//   Transparency is the graphics' own, in percent (0 opaque … 100 invisible),
//   and applies on top of the colour's to everything drawn.
// - The pen hangs down and to the right of the points it is given: a line
//   from (x1, y) to (x2, y) with pen size p covers x1 … x2 + p, y … y + p, and
//   the outline of a rectangle, round rectangle or oval lies inside it.
// - Text is drawn with its baseline at y; TextSize is in points (a point is
//   a logical pixel, and sizes are whole points); size 0 is the font's
//   default size ("System" 13, "SmallSystem" 11, "MiniSystem" 9).
// - ClearRectangle makes pixels fully transparent in the graphics' own
//   surface. A widget's graphics draws into a transparent layer of its own
//   that is laid over the widget when the paint ends, so clearing (or any
//   clear or copy composition through the native painter) shows what lies
//   beneath — the parent and the widgets under it — and never punches a hole
//   into the window's shared backing store.
// - SaveState/RestoreState keep colour, pen, text style, transparency,
//   anti-aliasing, transform and clip.
//
// Native drawing (the CoreGraphics-like calls) uses nativePainter(): the
// QPainter on this graphics' surface with the graphics' state applied. What
// it changes there (composition mode, say) stays until the graphics changes
// that state itself. Handle() is the pointer-sized handle under which the
// graphics is registered for that layer ("CGContext"), valid while it lives.
#pragma once

#include "platform/core/Color.h"
#include "platform/foundation/Runtime.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QPolygonF>
#include <QRect>
#include <QString>
#include <QTransform>

#include <memory>
#include <optional>

class QPainter;
class QPaintDevice;
class QWidget;

namespace kx::ui {

class GraphicsPath;
class Picture;

class Graphics {
public:
    // The paint of a widget (call from its paintEvent). The layer covers
    // `area` (widget coordinates; empty: the whole widget); coordinates stay
    // those of the widget. Ends, and lays the layer over the widget, when the
    // graphics is destroyed or end() is called: through `onto` when the paint
    // event already has a painter active on the widget, else a painter of its own.
    explicit Graphics(QWidget* widget, const QRect& area = {}, QPainter* onto = nullptr);
    // Drawing into an image that the caller keeps (a picture's bitmap, a cell
    // layer); `scale` is pixels per point. The image must outlive the graphics.
    explicit Graphics(QImage* image, double scale = 1.0);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Finishes the drawing: a widget's layer is laid over the widget; an
    // image's painter ends (drawing afterwards begins it again with the
    // graphics' state).
    void end();

    // Size of the surface in points (its pixels divided by the scale).
    double Width() const;
    double Height() const;

    kx::Color DrawingColor() const { return m_state.color; }
    void setDrawingColor(kx::Color color);

    double PenSize() const { return m_state.penWidth; }
    void setPenSize(double size);
    double PenWidth() const { return m_state.penWidth; }
    void setPenWidth(double width);
    double PenHeight() const { return m_state.penHeight; }
    void setPenHeight(double height);

    double Transparency() const { return m_state.transparency; }
    void setTransparency(double percent);
    bool AntiAlias() const { return m_state.antiAlias; }
    void setAntiAlias(bool on);

    // Pixels per point of the surface, as drawing scales it (1 or 2 as a
    // rule). Setting it redraws at another scale: a picture twice as large
    // with scale 2 draws the same points as the original at scale 1.
    double ScaleX() const { return m_scaleX; }
    void setScaleX(double scale);
    double ScaleY() const { return m_scaleY; }
    void setScaleY(double scale);

    // Text style.
    QString TextFont() const { return m_state.fontName; }
    void setTextFont(const QString& name);
    double TextSize() const { return m_state.fontSize; }
    void setTextSize(double points);
    QString FontName() const { return TextFont(); }
    void setFontName(const QString& name) { setTextFont(name); }
    double FontSize() const { return TextSize(); }
    void setFontSize(double points) { setTextSize(points); }
    bool Bold() const { return m_state.bold; }
    void setBold(bool on);
    bool Italic() const { return m_state.italic; }
    void setItalic(bool on);
    bool Underline() const { return m_state.underline; }
    void setUnderline(bool on);
    // The font the text style resolves to (pixel-sized).
    QFont font() const;

    // Text measures in points.
    double TextAscent() const;
    double FontAscent() const { return TextAscent(); }
    double TextDescent() const;
    // Height of one line of text.
    double TextHeight() const;
    // Width of the text on one line.
    double TextWidth(const QString& text) const;
    // Width of the longest line (lines break at line ends, and at the wrap
    // width when one is given) and height of all lines.
    double StringWidth(const QString& text, double wrapWidth = 0) const;
    double StringHeight(const QString& text, double wrapWidth = 0) const;

    // Draws text with its first baseline at y. With a wrap width the text
    // breaks into lines no wider than it, one TextHeight apart; condensed, it
    // stays on one line cut to the wrap width, ending in an ellipsis.
    void DrawText(const QString& text, double x, double y, double wrapWidth = 0, bool condense = false);

    // Shapes.
    void DrawLine(double x1, double y1, double x2, double y2);
    void FillRectangle(double x, double y, double width, double height);
    void DrawRectangle(double x, double y, double width, double height);
    // Corner width and height are those of the corner's oval (twice its radii).
    void FillRoundRectangle(double x, double y, double width, double height, double cornerWidth, double cornerHeight);
    void DrawRoundRectangle(double x, double y, double width, double height, double cornerWidth, double cornerHeight);
    // The older framework names of the two outlines.
    void DrawRect(double x, double y, double width, double height) { DrawRectangle(x, y, width, height); }
    void DrawRoundRect(double x, double y, double width, double height, double cornerWidth, double cornerHeight)
    {
        DrawRoundRectangle(x, y, width, height, cornerWidth, cornerHeight);
    }
    void FillOval(double x, double y, double width, double height);
    void DrawOval(double x, double y, double width, double height);
    void FillPolygon(const QPolygonF& points);
    void DrawPolygon(const QPolygonF& points);
    void FillPath(const GraphicsPath& path);
    // Strokes the path as built; `closed` adds the closing line.
    void DrawPath(const GraphicsPath& path, bool closed = false);

    // Draws the picture (source rectangle, in the picture's points; a
    // negative size means to its edge) into the destination rectangle
    // (negative size: the source's size). The picture's representation that
    // best fits the destination at this graphics' scale is used.
    void DrawPicture(const Picture& picture, double x, double y, double destWidth = -1, double destHeight = -1,
                     double sourceX = 0, double sourceY = 0, double sourceWidth = -1, double sourceHeight = -1);

    // Makes the rectangle fully transparent in this graphics' surface (see above).
    void ClearRectangle(double x, double y, double width, double height);

    // Later drawing is limited to the rectangle or path too; RestoreState
    // gives back the clip saved with the state.
    void ClipToRectangle(double x, double y, double width, double height);
    void ClipToPath(const GraphicsPath& path);

    void SaveState();
    // Without a saved state nothing happens.
    void RestoreState();

    // Transforms of what is drawn next, in the current coordinates.
    void Translate(double dx, double dy);
    // Radians, clockwise on screen, about (centerX, centerY).
    void Rotate(double angle, double centerX = 0, double centerY = 0);
    void Scale(double sx, double sy);

    // The native side: the painter with this graphics' state applied, its
    // device and the handle the native layer finds the graphics by.
    QPainter* nativePainter();
    QPaintDevice* nativeDevice() const;
    kx::ns::Handle Handle() const { return reinterpret_cast<kx::ns::Handle>(this); }
    // The live graphics of a handle, or nullptr.
    static Graphics* fromHandle(kx::ns::Handle handle);

private:
    struct State {
        kx::Color color{0, 0, 0, 0};
        double penWidth = 1;
        double penHeight = 1;
        double transparency = 0;
        bool antiAlias = true;
        QString fontName = QStringLiteral("System");
        double fontSize = 0;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        QTransform user;           // the drawing's own transforms
        bool clipped = false;
        QPainterPath clip;         // in surface pixels
    };

    void registerHandle();
    QPainter& painter();
    void applyState();
    QTransform baseTransform() const;
    QTransform fullTransform() const { return m_state.user * baseTransform(); }
    void markDirty() { m_dirty = true; }
    double strokeWidth() const;
    void fillShape(const QPainterPath& shape);
    void strokeShape(const QPainterPath& shape);
    // The bounds' inner outline a stroke of the current pen follows.
    QRectF strokeRect(double x, double y, double width, double height) const;

    QPointer<QWidget> m_widget;    // a widget's paint: the layer is laid over it
    QPainter* m_onto = nullptr;    // the paint event's own painter, when it has one
    QRect m_area;                  // the widget area the layer covers
    QImage m_layer;                // a widget paint's own surface
    QImage* m_image = nullptr;     // the surface drawn into
    std::unique_ptr<QPainter> m_painter;
    double m_scaleX = 1;
    double m_scaleY = 1;
    double m_widthPoints = 0;      // a widget's size (an image's follows its pixels)
    double m_heightPoints = 0;
    State m_state;
    QList<State> m_saved;
    bool m_dirty = true;
    bool m_ended = false;
    mutable std::optional<QFont> m_font;   // the text style's font, made on first need
};

} // namespace kx::ui
