/*
 * Renders a caption on an optional pill into two bitmaps, one at single and one at double
 * resolution, and joins them into one picture. The caption is measured first on a scratch picture,
 * and the resulting metrics in points drive both drawing passes, so the two bitmaps share one
 * layout. Within a pass the order is shadow or glow, fill, outline, text, each painted over the
 * one before. Shadows are built separately as a blurred mask in device pixels and then laid under
 * the pill.
 */
#include "app/core/kit/Badges.h"

#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/appkit/NSGraphicsContext.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Tarnkit {

namespace {

constexpr double kShadowBlur = 3;      // points, as pixels at scale 1
constexpr double kShadowMargin = 4;

QColor toQColor(kx::Color color)
{
    // Transparency runs opposite to Qt's alpha: 0 becomes 255 (opaque) and 255 becomes 0 (clear).
    return QColor(color.red, color.green, color.blue, 255 - color.transparency);
}

// Lengths in points, computed once by TWMakeBadge; margin is the total for both sides, so half of
// it lies on each.
struct Metrics {
    double captionWidth = 0;
    double lineHeight = 0;
    double width = 0;    // the pill's
    double height = 0;
    double margin = 0;
};

void setTextStyle(kx::ui::Graphics& g, const QString& fontName, double fontSize, bool bold)
{
    g.setTextFont(fontName);
    g.setTextSize(fontSize);
    g.setBold(bold);
}

// One pass of a blur over the alpha channel: a running box of 2 × radius + 1
// pixels along rows (horizontal) or columns.
void boxBlur(QImage& image, int radius, bool horizontal)
{
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // A copy of the line's alpha: the loop below overwrites pixels whose old values still have to
    // be taken out of the running sum.
    std::vector<int> source(static_cast<size_t>(length));
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> QRgb* {
            return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(line)) + i
                              : reinterpret_cast<QRgb*>(image.scanLine(i)) + line;
        };
        for (int i = 0; i < length; ++i)
            source[size_t(i)] = qAlpha(*at(i));
        // The sum starts as the box around pixel 0. Pixels past either end count as 0 while the
        // divisor stays full: with radius 1, alphas 0, 90, 0 become 30, 30, 30.
        int sum = 0;
        for (int i = 0; i <= radius && i < length; ++i)
            sum += source[size_t(i)];
        for (int i = 0; i < length; ++i) {
            const int alpha = sum / (2 * radius + 1);
            *at(i) = qRgba(0, 0, 0, alpha);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= source[size_t(leaving)];
            if (entering < length)
                sum += source[size_t(entering)];
        }
    }
}

// The pill's shadow: its shape blurred by `blurPixels` (three box passes each
// way come close to the platform's Gaussian), in `color`, moved by `offset`
// points down and right on the painter's top-down surface.
void drawShadow(QPainter& painter, const QPainterPath& pill, double scale, double blurPixels, const QColor& color,
                QPointF offset)
{
    // The mask is as large as the whole device, so it can later be drawn at (0, 0) without working
    // out where the pill lies.
    const QRect device = painter.viewport();
    QImage mask(device.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter shape(&mask);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.scale(scale, scale);
        shape.fillPath(pill.translated(offset), Qt::black);
    }
    // A blur of 3 pixels gives radius 1 and one of 6 gives 2; the floor of 1 keeps small blurs
    // from becoming no blur.
    const int radius = std::max(1, int(std::lround(blurPixels / 3)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(mask, radius, true);
        boxBlur(mask, radius, false);
    }
    // The blurred alpha becomes the colour's.
    QPainter tint(&mask);
    // SourceIn multiplies the colour by the mask's alpha, so a fully covered pixel under a colour
    // of alpha 85 ends at 85.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(mask.rect(), color);
    tint.end();

    painter.save();
    // The mask is already in device pixels; under the painter's scale of 2 it would be enlarged a
    // second time.
    painter.resetTransform();
    painter.drawImage(QPointF(0, 0), mask);
    painter.restore();
}

void drawBadge(kx::ui::Graphics& g, double scale, bool standardPass, const QString& caption, const QString& fontName,
               double fontSize, kx::Color fill, kx::Color text, bool bold, TWBadgeStyle style, const Metrics& m,
               double drawingWidth)
{
    setTextStyle(g, fontName, fontSize, bold);
    const double x = (drawingWidth - m.width) / 2;
    const double y = m.margin / 2;
    QPainterPath pill;
    // Qt takes corner radii, hence half the height; the graphics calls below get the full height
    // for the same half-circle ends.
    pill.addRoundedRect(QRectF(x, y, m.width, m.height), m.height / 2, m.height / 2);

    if (style != TWBadgeStyle::textOnly) {
        if (m.margin != 0)
            g.SaveState();
        QPainter& painter = *g.nativePainter();
        if (style == TWBadgeStyle::pillShadow) {
            // Offset (0, −1) is upward-y: the shadow falls one point down.
            drawShadow(painter, pill, scale, kShadowBlur * scale, QColor(0, 0, 0, 85), QPointF(0, 1));
        } else if (style == TWBadgeStyle::pillGlow) {
            drawShadow(painter, pill, scale, kShadowBlur * scale, toQColor(fill), QPointF(0, 0));
        }
        g.setDrawingColor(fill);
        g.FillRoundRectangle(x, y, m.width, m.height, m.height, m.height);
        if (m.margin != 0)
            g.RestoreState();
    }
    g.setDrawingColor(text);
    if (style == TWBadgeStyle::pillOutlined) {
        g.setPenSize(1);
        g.DrawRoundRectangle(x, y, m.width, m.height, m.height, m.height);
    }
    // Set only after the fill is down: from here the letters erase the pill instead of painting on
    // it. The mode is put back once the text is drawn.
    if (style == TWBadgeStyle::pillCutOut)
        kx::ui::appkit::setContextBlendMode(g.Handle(), kx::ui::appkit::kBlendModeClear);

    QFont font = g.font();
    // Font smoothing off in the standard pass; the text stays antialiased.
    if (standardPass)
        font.setStyleStrategy(QFont::NoSubpixelAntialias);
    // The ascent, plus half the spare height, plus the upper margin: ascent 12, line height 15,
    // pill height 19 and margin 4 give 12 + 2 + 2 = 16.
    const double baseline = g.TextAscent() + (m.height - m.lineHeight) / 2 + m.margin / 2;
    QPainter& painter = *g.nativePainter();
    painter.setFont(font);
    painter.setPen(toQColor(text));
    painter.drawText(QPointF((drawingWidth - m.captionWidth) / 2, baseline), caption);
    if (style == TWBadgeStyle::pillCutOut)
        kx::ui::appkit::setContextBlendMode(g.Handle(), 0);
    g.end();
}

} // namespace

std::shared_ptr<kx::ui::Picture> TWMakeBadge(const QString& caption, const QString& fontName, double fontSize,
                                             kx::Color fillColor, kx::Color textColor, bool bold, TWBadgeStyle style,
                                             double extraHeight, double extraWidth)
{
    if (caption.trimmed().isEmpty())
        return nullptr;

    Metrics m;
    {
        // Only for measuring: the real bitmaps can't be made before the text's size is known.
        kx::ui::Picture scratch(10, 10);
        kx::ui::Graphics& g = scratch.Graphics();
        setTextStyle(g, fontName, fontSize, bold);
        m.captionWidth = g.TextWidth(caption);
        m.lineHeight = g.TextHeight();
    }
    m.height = style != TWBadgeStyle::textOnly ? m.lineHeight + extraHeight : m.lineHeight;
    // Never narrower than high: a caption 7 wide with 8 extra and a height of 17 gives 17, not 15.
    m.width = std::max(m.captionWidth + extraWidth, m.height);
    m.margin = style == TWBadgeStyle::pillShadow || style == TWBadgeStyle::pillGlow ? kShadowMargin : 0;

    // Bitmaps need whole sizes, so fractions round up: a width of 20.3 with margin 4 gives 25, and
    // drawBadge centres the pill in it.
    const int width = int(std::ceil(m.width) + m.margin);
    const int height = int(std::ceil(m.height) + m.margin);
    auto standard = std::make_shared<kx::ui::Picture>(width, height);
    auto doubled = std::make_shared<kx::ui::Picture>(width * 2, height * 2);
    kx::ui::Graphics& g2 = doubled->Graphics();
    g2.setScaleX(2);
    g2.setScaleY(2);

    // Both passes draw in points across the standard bitmap's width.
    drawBadge(g2, 2, false, caption, fontName, fontSize, fillColor, textColor, bold, style, m, width);
    drawBadge(standard->Graphics(), 1, true, caption, fontName, fontSize, fillColor, textColor, bold, style, m, width);
    return std::make_shared<kx::ui::Picture>(width, height, QList<std::shared_ptr<kx::ui::Picture>>{standard, doubled});
}

} // namespace Tarnkit
