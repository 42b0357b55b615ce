/*
 * Turns drawing calls made in points into QPainter work on an image, either one the caller passes
 * in or a layer allocated for a widget's paint. The setters only record values, and those that
 * affect transform, clip, opacity or smoothing also mark the state dirty. Drawing calls fetch the
 * QPainter through painter(), which begins it on first use and reapplies dirty state, then set
 * their own pen, brush or font. end() finishes the painter and, for a widget, lays the layer over
 * it once, after which that graphics can't draw again. The destructor calls end() and then
 * unregisters the handle, so a paint finishes even without an explicit end().
 */
#include "platform/ui/art/Graphics.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Class.h"
#include "platform/ui/controls/ControlFont.h"
#include "platform/ui/art/GraphicsPath.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/QtColor.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kx::ui {

namespace {

const kx::ns::Class* contextClass()
{
    // Registered on the first call and kept for the life of the program, so fromHandle() can tell
    // a graphics by comparing class pointers.
    static const kx::ns::Class* cls = kx::ns::Class::registerClass(QStringLiteral("CGContext"), nullptr);
    return cls;
}

QStringList paragraphs(const QString& text)
{
    // The pair stands first in the pattern so that it counts as one break: "a\r\nb" gives two
    // paragraphs, where matching \r first would give three. The split keeps empty parts, so empty
    // text is one empty paragraph and a trailing line end adds another.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnd);
}

// The lines text breaks into: at line ends, and at the wrap width when it is
// above 0 (between words where it can, inside a word that is wider alone).
QStringList layoutLines(const QString& text, const QFont& font, double wrapWidth)
{
    QStringList lines;
    for (const QString& paragraph : paragraphs(text)) {
        // An empty paragraph must still add a line, or blank lines would take no height in
        // StringHeight and DrawText.
        if (wrapWidth <= 0 || paragraph.isEmpty()) {
            lines.append(paragraph);
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the next createLine(), because it decides how many
            // characters this line takes and so where the next one starts.
            line.setLineWidth(wrapWidth);
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace

Graphics::Graphics(QWidget* widget, const QRect& area, QPainter* onto) : m_widget(widget), m_onto(onto)
{
    if (!widget)
        throw kx::NilObjectException(QStringLiteral("Graphics: no widget to paint"));
    const double ratio = widget->devicePixelRatioF();
    // A requested area is cut to the widget, so the layer is no larger than what can show.
    m_area = area.isEmpty() ? widget->rect() : area.intersected(widget->rect());
    m_scaleX = m_scaleY = ratio;
    m_widthPoints = widget->width();
    m_heightPoints = widget->height();
    // Fractional sizes round up so the last partial pixel has room: 5 points at ratio 1.5 need 8
    // pixels, not 7. The minimum of 1 keeps an empty widget from producing a null image, which
    // would be taken for lack of memory below.
    m_layer = QImage(std::max(1, int(std::ceil(m_area.width() * ratio))), std::max(1, int(std::ceil(m_area.height() * ratio))),
                     QImage::Format_ARGB32_Premultiplied);
    if (m_layer.isNull())
        throw kx::RuntimeException(QStringLiteral("Graphics: no memory for a layer of %1 × %2 points").arg(m_area.width()).arg(m_area.height()));
    // A new QImage holds undefined pixels. Whatever isn't drawn must be transparent to let the
    // content beneath show through.
    m_layer.fill(Qt::transparent);
    m_image = &m_layer;
    // Done last, because a constructor that throws doesn't run the destructor, and the destructor
    // is what removes the handle.
    registerHandle();
}

Graphics::Graphics(QImage* image, double scale) : m_image(image)
{
    if (!image)
        throw kx::NilObjectException(QStringLiteral("Graphics: no image to draw into"));
    // A scale of zero or less falls back to 1, since sizes are divided by it. The area stays at
    // its default corner (0, 0), so an image has no offset in baseTransform().
    m_scaleX = m_scaleY = scale > 0 ? scale : 1.0;
    registerHandle();
}

Graphics::~Graphics()
{
    end();
    kx::ns::NativeHandles::remove(Handle());
}

void Graphics::registerHandle()
{
    kx::ns::NativeHandles::add(Handle(), contextClass());
}

Graphics* Graphics::fromHandle(kx::ns::Handle handle)
{
    // The class check has to come before the cast: the handle is just an address, and only its
    // registration says that a Graphics is there.
    if (!handle || kx::ns::NativeHandles::classOf(handle) != contextClass())
        return nullptr;
    return reinterpret_cast<Graphics*>(handle);
}

void Graphics::end()
{
    if (m_painter) {
        // The painter must let go of the image before the layer is drawn below or the caller uses
        // its picture. State is marked dirty because a later painter starts with Qt's defaults.
        m_painter->end();
        m_painter.reset();
        m_dirty = true;
    }
    // The flag makes a second call, such as the destructor's after an explicit end(), do nothing
    // here. The pointer is null once the widget has been destroyed, and the layer is then dropped.
    // An image's graphics doesn't set the flag and so may draw again.
    if (m_widget && !m_ended) {
        m_ended = true;
        // Laid over what is beneath: the parent and the widgets under this one
        // were painted into the backing store before this widget's paint.
        if (m_onto && m_onto->isActive()) {
            // The paint event goes on using its painter afterwards, so its state is put back. The
            // transform is reset because the area is in plain widget coordinates; a clip set on
            // that painter still applies.
            m_onto->save();
            m_onto->resetTransform();
            m_onto->setOpacity(1.0);
            m_onto->setCompositionMode(QPainter::CompositionMode_SourceOver);
            // The target is in points while the layer is in pixels: at ratio 2 a 200 × 100 pixel
            // layer goes into 100 × 50 points, which the widget's own ratio maps back to 200 × 100
            // pixels.
            m_onto->drawImage(QRectF(m_area), m_layer);
            m_onto->restore();
        } else {
            QPainter onWidget(m_widget.data());
            onWidget.drawImage(QRectF(m_area), m_layer);
        }
    }
}

double Graphics::Width() const
{
    // Measures the whole widget even when the layer covers only part of it. A widget 300 points
    // wide at ratio 2 reports 300, and 600 once ScaleX is set to 1.
    if (m_widget)
        return m_widthPoints * m_widget->devicePixelRatioF() / m_scaleX;
    return m_image->width() / m_scaleX;
}

double Graphics::Height() const
{
    if (m_widget)
        return m_heightPoints * m_widget->devicePixelRatioF() / m_scaleY;
    return m_image->height() / m_scaleY;
}

// --- state

void Graphics::setDrawingColor(kx::Color color)
{
    // Needs no dirty mark, because fills, strokes and text read the colour each time they draw.
    m_state.color = color;
}

void Graphics::setPenSize(double size)
{
    m_state.penWidth = m_state.penHeight = std::max(0.0, size);
}

void Graphics::setPenWidth(double width)
{
    m_state.penWidth = std::max(0.0, width);
}

void Graphics::setPenHeight(double height)
{
    m_state.penHeight = std::max(0.0, height);
}

void Graphics::setTransparency(double percent)
{
    m_state.transparency = std::clamp(percent, 0.0, 100.0);
    markDirty();
}

void Graphics::setAntiAlias(bool on)
{
    m_state.antiAlias = on;
    markDirty();
}

void Graphics::setScaleX(double scale)
{
    // Zero or a negative value leaves the present scale in place; zero would flatten the drawing
    // and break the divisions in Width() and Height().
    if (scale > 0) {
        m_scaleX = scale;
        markDirty();
    }
}

void Graphics::setScaleY(double scale)
{
    if (scale > 0) {
        m_scaleY = scale;
        markDirty();
    }
}

void Graphics::setTextFont(const QString& name)
{
    m_state.fontName = name;
    // Drops the cached font so that font() builds a new one; each of the text style setters does
    // this. The painter needs no dirty mark, since DrawText hands it the font on every call.
    m_font.reset();
}

void Graphics::setTextSize(double points)
{
    m_state.fontSize = std::max(0.0, points);
    m_font.reset();
}

void Graphics::setBold(bool on)
{
    m_state.bold = on;
    m_font.reset();
}

void Graphics::setItalic(bool on)
{
    m_state.italic = on;
    m_font.reset();
}

void Graphics::setUnderline(bool on)
{
    m_state.underline = on;
    m_font.reset();
}

QFont Graphics::font() const
{
    if (m_font)
        return *m_font;
    QFont font = frameworkFont(m_state.fontName, m_state.fontSize);
    font.setBold(m_state.bold);
    font.setItalic(m_state.italic);
    font.setUnderline(m_state.underline);
    // Unhinted, so text measures and draws the same at every scale.
    font.setHintingPreference(QFont::PreferNoHinting);
    m_font = font;
    return font;
}

void Graphics::SaveState()
{
    m_saved.append(m_state);
}

void Graphics::RestoreState()
{
    if (m_saved.isEmpty())
        return;
    // Scale is not part of the saved state, so ScaleX and ScaleY keep their present values. The
    // cached font belongs to the style being replaced and has to go with it.
    m_state = m_saved.takeLast();
    m_font.reset();
    markDirty();
}

void Graphics::Translate(double dx, double dy)
{
    // Multiplying on the left makes the new transform act on points first, inside the earlier
    // ones: after Scale(2, 2), Translate(10, 0) moves drawing by 20. Rotate and Scale follow the
    // same order.
    m_state.user = QTransform::fromTranslate(dx, dy) * m_state.user;
    markDirty();
}

void Graphics::Rotate(double angle, double centerX, double centerY)
{
    QTransform turn;
    // QTransform applies the last call first, so a point is moved to the centre's origin, turned
    // and moved back. A quarter turn (π/2) about (10, 0) takes (20, 0) to (10, 10).
    turn.translate(centerX, centerY);
    turn.rotate(angle * 180 / std::numbers::pi);
    turn.translate(-centerX, -centerY);
    m_state.user = turn * m_state.user;
    markDirty();
}

void Graphics::Scale(double sx, double sy)
{
    m_state.user = QTransform::fromScale(sx, sy) * m_state.user;
    markDirty();
}

void Graphics::ClipToRectangle(double x, double y, double width, double height)
{
    GraphicsPath path;
    path.AddRectangle(x, y, std::max(0.0, width), std::max(0.0, height));
    ClipToPath(path);
}

void Graphics::ClipToPath(const GraphicsPath& path)
{
    // The shape is fixed in surface pixels at once, so later transforms or scale changes move what
    // is drawn but not the clip.
    QPainterPath surfaceShape = fullTransform().map(path.path());
    // With the winding rule, overlapping parts that run in the same direction stay inside; the
    // odd-even rule would cut a hole where they overlap.
    surfaceShape.setFillRule(Qt::WindingFill);
    // Clips can only narrow until RestoreState. The flag is needed because the default clip path
    // is empty, and intersecting with it would leave nothing to draw in.
    m_state.clip = m_state.clipped ? m_state.clip.intersected(surfaceShape) : surfaceShape;
    m_state.clipped = true;
    markDirty();
}

// --- the painter

QTransform Graphics::baseTransform() const
{
    // Points of the drawing to pixels of the surface (a widget's layer starts
    // at its area's corner).
    return QTransform::fromTranslate(-m_area.x(), -m_area.y()) * QTransform::fromScale(m_scaleX, m_scaleY);
}

QPainter& Graphics::painter()
{
    if (!m_painter) {
        // Reached only when no painter is running, which for a widget's graphics after end() means
        // that its layer has already been laid down and new drawing would be lost.
        if (m_ended)
            throw kx::RuntimeException(QStringLiteral("Graphics: drawing after the paint ended"));
        m_painter = std::make_unique<QPainter>(m_image);
        m_dirty = true;
    }
    if (m_dirty)
        applyState();
    return *m_painter;
}

void Graphics::applyState()
{
    QPainter& p = *m_painter;
    // The clip is stored in surface pixels, so it must be set under the identity transform; set
    // after the drawing's transform, it would be scaled and moved a second time.
    p.setWorldTransform(QTransform());
    if (m_state.clipped)
        p.setClipPath(m_state.clip);
    else
        p.setClipping(false);
    // User transforms act first, then the area's offset, then the scale. With the area at (10, 20)
    // and scale 2, widget point (15, 30) lands on layer pixel (10, 20).
    p.setWorldTransform(fullTransform());
    // A transparency of 25 percent becomes opacity 0.75.
    p.setOpacity(1.0 - m_state.transparency / 100.0);
    p.setRenderHint(QPainter::Antialiasing, m_state.antiAlias);
    p.setRenderHint(QPainter::TextAntialiasing, m_state.antiAlias);
    p.setRenderHint(QPainter::SmoothPixmapTransform, m_state.antiAlias);
    m_dirty = false;
}

QPainter* Graphics::nativePainter()
{
    // The pointer lasts until end(). State set after fetching it reaches the painter only at the
    // next drawing call or the next nativePainter(). Pen, brush and font are not part of what is
    // applied here; they are whatever the last drawing call left.
    return &painter();
}

QPaintDevice* Graphics::nativeDevice() const
{
    return m_image;
}

// --- shapes

double Graphics::strokeWidth() const
{
    // One pen for both directions; the framework's pens are square as a rule.
    return std::max(m_state.penWidth, m_state.penHeight);
}

void Graphics::fillShape(const QPainterPath& shape)
{
    QPainter& p = painter();
    // Without this, a pen left by an earlier stroke or text would outline the fill and make it
    // larger.
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(m_state.color));
    p.drawPath(shape);
}

void Graphics::strokeShape(const QPainterPath& shape)
{
    const double width = strokeWidth();
    // Qt draws a pen of width 0 as a one-pixel line, so a zero pen must stop here to draw nothing.
    if (width <= 0)
        return;
    QPainter& p = painter();
    // Square caps reach half a pen beyond the end points, which the offsets in DrawLine count on.
    p.setPen(QPen(toQColor(m_state.color), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

QRectF Graphics::strokeRect(double x, double y, double width, double height) const
{
    const double pen = strokeWidth();
    // Qt centres a stroke on its path, so the path moves in by half a pen: a 10 × 10 rectangle
    // with pen 2 is stroked along an 8 × 8 one at (1, 1) and still covers 0 to 10. A pen wider
    // than the bounds gives a negative size, which callers must check for.
    return QRectF(x + pen / 2, y + pen / 2, width - pen, height - pen);
}

void Graphics::DrawLine(double x1, double y1, double x2, double y2)
{
    // The pen hangs below and to the right of the line's points.
    const double half = strokeWidth() / 2;
    // From (0, 0) to (10, 0) with pen 2, the centre line runs from (1, 1) to (11, 1), and with its
    // caps the stroke covers x 0 to 12 and y 0 to 2.
    QPainterPath line(QPointF(x1 + half, y1 + half));
    line.lineTo(x2 + half, y2 + half);
    strokeShape(line);
}

void Graphics::FillRectangle(double x, double y, double width, double height)
{
    if (width <= 0 || height <= 0)
        return;
    QPainterPath shape;
    shape.addRect(x, y, width, height);
    fillShape(shape);
}

void Graphics::DrawRectangle(double x, double y, double width, double height)
{
    if (width <= 0 || height <= 0)
        return;
    const double pen = strokeWidth();
    // A pen as wide as the rectangle leaves no inside: it covers all of it.
    if (width <= 2 * pen || height <= 2 * pen) {
        // At width 4 and pen 2, the left and right strokes already meet, so a fill covers the same
        // area.
        FillRectangle(x, y, width, height);
        return;
    }
    QPainterPath shape;
    shape.addRect(strokeRect(x, y, width, height));
    strokeShape(shape);
}

void Graphics::FillRoundRectangle(double x, double y, double width, double height, double cornerWidth, double cornerHeight)
{
    if (width <= 0 || height <= 0)
        return;
    GraphicsPath path;
    path.AddRoundRectangle(x, y, width, height, std::min(cornerWidth, width), std::min(cornerHeight, height));
    fillShape(path.path());
}

void Graphics::DrawRoundRectangle(double x, double y, double width, double height, double cornerWidth, double cornerHeight)
{
    if (width <= 0 || height <= 0)
        return;
    const double pen = strokeWidth();
    const QRectF inner = strokeRect(x, y, width, height);
    // Must come before the clamps below, which need an upper bound that isn't negative.
    if (inner.width() <= 0 || inner.height() <= 0) {
        FillRoundRectangle(x, y, width, height, cornerWidth, cornerHeight);
        return;
    }
    QPainterPath shape;
    // Corner sizes are diameters and Qt takes radii along the centre of the stroke. A corner of 10
    // with pen 2 gives radius 4, and the outer edge, half a pen further out, has the expected 5.
    shape.addRoundedRect(inner, std::clamp((cornerWidth - pen) / 2, 0.0, inner.width() / 2),
                         std::clamp((cornerHeight - pen) / 2, 0.0, inner.height() / 2));
    strokeShape(shape);
}

void Graphics::FillOval(double x, double y, double width, double height)
{
    if (width <= 0 || height <= 0)
        return;
    QPainterPath shape;
    shape.addEllipse(QRectF(x, y, width, height));
    fillShape(shape);
}

void Graphics::DrawOval(double x, double y, double width, double height)
{
    if (width <= 0 || height <= 0)
        return;
    const QRectF inner = strokeRect(x, y, width, height);
    if (inner.width() <= 0 || inner.height() <= 0) {
        FillOval(x, y, width, height);
        return;
    }
    QPainterPath shape;
    shape.addEllipse(inner);
    strokeShape(shape);
}

void Graphics::FillPolygon(const QPolygonF& points)
{
    if (points.size() < 3)
        return;
    QPainterPath shape;
    // The path keeps Qt's default odd-even rule, so a polygon that crosses itself, such as a
    // five-pointed star drawn in one line, has a hollow centre.
    shape.addPolygon(points);
    shape.closeSubpath();
    fillShape(shape);
}

void Graphics::DrawPolygon(const QPolygonF& points)
{
    if (points.size() < 2)
        return;
    const double half = strokeWidth() / 2;
    QPainterPath shape;
    // The whole outline shifts by half a pen as in DrawLine, so it reaches past the points to the
    // right and below instead of staying inside as a rectangle's does.
    shape.addPolygon(points.translated(half, half));
    shape.closeSubpath();
    strokeShape(shape);
}

void Graphics::FillPath(const GraphicsPath& path)
{
    fillShape(path.path());
}

void Graphics::DrawPath(const GraphicsPath& path, bool closed)
{
    const double half = strokeWidth() / 2;
    QPainterPath shape = path.path().translated(half, half);
    if (closed)
        shape.closeSubpath();
    strokeShape(shape);
}

void Graphics::ClearRectangle(double x, double y, double width, double height)
{
    if (width <= 0 || height <= 0)
        return;
    QPainter& p = painter();
    // The painter lives on between calls and applyState() doesn't set the composition mode, so
    // both values must be put back or later drawing would erase too.
    const QPainter::CompositionMode mode = p.compositionMode();
    const double opacity = p.opacity();
    // Only ever into this graphics' own surface (a picture's bitmap or a
    // widget paint's layer), never into the shared backing store.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    // At partial opacity, clearing would only fade the pixels. The fill's colour doesn't matter in
    // this mode, while the transform and clip still apply.
    p.setOpacity(1.0);
    p.fillRect(QRectF(x, y, width, height), Qt::black);
    p.setCompositionMode(mode);
    p.setOpacity(opacity);
}

// --- pictures

void Graphics::DrawPicture(const Picture& picture, double x, double y, double destWidth, double destHeight,
                           double sourceX, double sourceY, double sourceWidth, double sourceHeight)
{
    // Source sizes are settled first because the destination falls back on them: for a picture 100
    // wide, sourceX 30 gives a source width of 70 and then a destination width of 70.
    if (sourceWidth < 0)
        sourceWidth = picture.Width() - sourceX;
    if (sourceHeight < 0)
        sourceHeight = picture.Height() - sourceY;
    if (destWidth < 0)
        destWidth = sourceWidth;
    if (destHeight < 0)
        destHeight = sourceHeight;
    // Also protects the divisions below from zero sizes.
    if (sourceWidth <= 0 || sourceHeight <= 0 || destWidth <= 0 || destHeight <= 0 || picture.Width() <= 0 || picture.Height() <= 0)
        return;
    // The representation drawn: the one whose pixels cover the destination
    // at this graphics' scale with the least waste.
    const double wantWidth = destWidth * picture.Width() / sourceWidth;
    // The size the whole picture would have at this enlargement: showing 50 of its 100 points
    // across 200 asks for a representation 400 points wide.
    const double wantHeight = destHeight * picture.Height() / sourceHeight;
    const std::shared_ptr<Picture> chosen = picture.BestRepresentation(wantWidth, wantHeight, std::max(m_scaleX, m_scaleY));
    const Picture& representation = chosen ? *chosen : picture;
    // Taken before this graphics' painter begins: drawing a picture into
    // itself then draws from a copy of its pixels.
    const QImage pixels = representation.bitmap();
    if (pixels.isNull())
        return;
    // The source rectangle is given in the picture's points but Qt wants the bitmap's pixels. With
    // 200 pixels for 100 points, source x 30 becomes pixel 60.
    const double perPointX = pixels.width() / double(picture.Width());
    const double perPointY = pixels.height() / double(picture.Height());
    const QRectF source(sourceX * perPointX, sourceY * perPointY, sourceWidth * perPointX, sourceHeight * perPointY);
    painter().drawImage(QRectF(x, y, destWidth, destHeight), pixels, source);
}

// --- text

double Graphics::TextAscent() const
{
    return QFontMetricsF(font()).ascent();
}

double Graphics::TextDescent() const
{
    return QFontMetricsF(font()).descent();
}

double Graphics::TextHeight() const
{
    return QFontMetricsF(font()).lineSpacing();
}

double Graphics::TextWidth(const QString& text) const
{
    return QFontMetricsF(font()).horizontalAdvance(text);
}

double Graphics::StringWidth(const QString& text, double wrapWidth) const
{
    const QFont f = font();
    const QFontMetricsF metrics(f);
    double widest = 0;
    for (const QString& line : layoutLines(text, f, wrapWidth)) {
        // A wrapped line keeps the blank it broke at; it takes no room.
        QString shown = line;
        // Only wrapped text is trimmed; without a wrap width, trailing blanks count towards the
        // width.
        while (wrapWidth > 0 && shown.endsWith(QLatin1Char(' ')))
            shown.chop(1);
        widest = std::max(widest, metrics.horizontalAdvance(shown));
    }
    return widest;
}

double Graphics::StringHeight(const QString& text, double wrapWidth) const
{
    const QFont f = font();
    return layoutLines(text, f, wrapWidth).size() * QFontMetricsF(f).lineSpacing();
}

void Graphics::DrawText(const QString& text, double x, double y, double wrapWidth, bool condense)
{
    const QFont f = font();
    const QFontMetricsF metrics(f);
    QStringList lines;
    // Eliding works on a single line, so line ends become blanks first. Without a wrap width there
    // is nothing to cut to, and condense has no effect.
    if (condense && wrapWidth > 0)
        lines.append(metrics.elidedText(paragraphs(text).join(QLatin1Char(' ')), Qt::ElideRight, wrapWidth));
    else
        lines = layoutLines(text, f, wrapWidth);
    QPainter& p = painter();
    p.setFont(f);
    p.setPen(toQColor(m_state.color));
    double baseline = y;
    for (const QString& line : lines) {
        p.drawText(QPointF(x, baseline), line);
        // With a line spacing of 16 and y at 20, the baselines fall at 20, 36 and 52; empty lines
        // move down too, in step with StringHeight.
        baseline += metrics.lineSpacing();
    }
}

} // namespace kx::ui
