#include "app/core/kit/BackgroundDrawing.h"

#include "app/core/appkit/macOSThemeColors.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/GraphicsPath.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/NSColor.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace Tarnkit {

namespace {

constexpr double kTileWidth = 40;
constexpr double kTileHeight = 70;
// Where the wash has faded out, as a fraction of its radius.
constexpr double kWashEnd = 0.66;

int gPatternBuilds = 0;

const kx::ns::Class* nativeClass(const char* name)
{
    return kx::ns::Class::named(QString::fromLatin1(name));
}

bool isDarkName(const QString& name)
{
    return name.contains(QLatin1String("Dark"), Qt::CaseInsensitive);
}

QString appearanceName(const QVariant& appearance)
{
    return kx::ns::sendMessage(kx::ns::objectFromValue(appearance), "name").toString();
}

// The appearance native drawing resolves colours in now.
bool currentAppearanceIsDark()
{
    const kx::ns::Class* appearance = nativeClass("NSAppearance");
    const char* selector = kx::ns::respondsToSelector(appearance, "currentDrawingAppearance") ? "currentDrawingAppearance"
                                                                                              : "currentAppearance";
    return isDarkName(appearanceName(kx::ns::sendMessage(appearance, selector)));
}

bool windowAppearanceIsDark(const kx::ui::Window& window)
{
    const QVariant answer = kx::ns::sendMessage(window.handle(), "performSelector:",
                                                {QVariant(appearanceFunctionSelector.toLatin1())});
    if (kx::ns::objectFromValue(answer))
        return isDarkName(appearanceName(answer));
    // Our window handles answer no appearance message: the theme keeps the
    // appearance a window draws in.
    return isDarkName(kx::ui::Theme::instance().effectiveAppearance(window.widget()));
}

void drawPinstripes(kx::ui::Graphics& graphics, int offset, bool dark)
{
    graphics.setDrawingColor(kx::Color::fromPacked(dark ? 0xFAFFFFFFu : 0xAAFFFFFFu));
    graphics.setPenSize(2);
    const double width = graphics.Width();
    const double height = graphics.Height();
    for (double y = offset % 4; y <= height; y += 4)
        graphics.DrawLine(0, y, width, y);
}

// One hexagon without its right side, and the stem down to the next row's
// top corner: side by side every 40 and row under row every 70 they make
// the whole comb.
const kx::ui::GraphicsPath& honeyCombPattern()
{
    static const kx::ui::GraphicsPath pattern = [] {
        ++gPatternBuilds;
        kx::ui::GraphicsPath path;
        path.MoveToPoint(20, 0);
        path.AddLineToPoint(40, 11.666666666666666);
        path.MoveToPoint(40, 35);
        path.AddLineToPoint(20, 46.666666666666664);
        path.AddLineToPoint(0, 35);
        path.AddLineToPoint(0, 11.666666666666666);
        path.AddLineToPoint(20, 0);
        path.MoveToPoint(20, 46.666666666666664);
        path.AddLineToPoint(20, 70);
        return path;
    }();
    return pattern;
}

// How many tiles the loops below lay from `start` while not past `end`.
int tileCount(double start, double end, double step)
{
    int count = 0;
    for (double at = start; at <= end; at += step)
        ++count;
    return count;
}

// The tiles stroked one by one, as the comb is defined: the path at each
// tile's place.
void strokeTiles(kx::ui::Graphics& graphics, const kx::ui::GraphicsPath& pattern, double x, double y, int columns, int rows)
{
    graphics.SaveState();
    graphics.Translate(x, y);
    for (int row = 0; row < rows; ++row) {
        graphics.SaveState();
        for (int column = 0; column < columns; ++column) {
            graphics.DrawPath(pattern, false);
            graphics.Translate(kTileWidth, 0);
        }
        graphics.RestoreState();
        graphics.Translate(0, kTileHeight);
    }
    graphics.RestoreState();
}

// The same pixels, fast: when every tile lands a whole number of device
// pixels from the first (a plain scale, steps of whole pixels), one tile is
// stroked into a stamp, the stamp laid along a row, and the row laid down
// once per row. Translucent lines stroked one by one cost several times
// more than opaque ones, and a window-sized comb has some 500 tiles. Source
// over is associative, so stamping into a row first blends as stroking each
// tile onto the surface does. False (nothing drawn) where that does not
// hold: another transform, a composition mode, the graphics' transparency.
bool stampTiles(kx::ui::Graphics& graphics, const kx::ui::GraphicsPath& pattern, double x, double y, int columns, int rows)
{
    QPainter& painter = *graphics.nativePainter();
    const QTransform transform = painter.worldTransform();
    if (transform.type() > QTransform::TxScale || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const double scaleX = transform.m11();
    const double scaleY = transform.m22();
    const double stepX = kTileWidth * scaleX;
    const double stepY = kTileHeight * scaleY;
    if (scaleX <= 0 || scaleY <= 0 || stepX != std::round(stepX) || stepY != std::round(stepY))
        return false;

    // The stamp holds the stroked tile with room for the pen and its mitres
    // on every side, at the first tile's fraction of a pixel.
    const QPointF origin = transform.map(QPointF(x, y));
    const QPoint whole(int(std::floor(origin.x())), int(std::floor(origin.y())));
    const QPointF fraction = origin - QPointF(whole);
    const int margin = int(std::ceil(2 * std::max(graphics.PenWidth(), graphics.PenHeight()) * std::max(scaleX, scaleY))) + 2;
    QImage stamp(int(std::ceil(stepX)) + 2 * margin, int(std::ceil(stepY)) + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    stamp.fill(Qt::transparent);
    {
        kx::ui::Graphics tile(&stamp, 1);
        tile.setScaleX(scaleX);
        tile.setScaleY(scaleY);
        tile.setDrawingColor(graphics.DrawingColor());
        tile.setPenWidth(graphics.PenWidth());
        tile.setPenHeight(graphics.PenHeight());
        tile.setAntiAlias(graphics.AntiAlias());
        tile.Translate((margin + fraction.x()) / scaleX, (margin + fraction.y()) / scaleY);
        tile.DrawPath(pattern, false);
        tile.end();
    }
    QImage row(int(std::lround((columns - 1) * stepX)) + stamp.width(), stamp.height(), QImage::Format_ARGB32_Premultiplied);
    row.fill(Qt::transparent);
    {
        QPainter along(&row);
        for (int column = 0; column < columns; ++column)
            along.drawImage(QPoint(int(std::lround(column * stepX)), 0), stamp);
    }
    painter.save();
    // The clip was set in device pixels and stays.
    painter.resetTransform();
    for (int r = 0; r < rows; ++r)
        painter.drawImage(QPoint(whole.x() - margin, whole.y() + int(std::lround(r * stepY)) - margin), row);
    painter.restore();
    return true;
}

QColor nativeColorValue(const QVariant& color)
{
    const kx::ui::appkit::NSColor* native = kx::ui::appkit::colorFromValue(color);
    return native ? native->resolved() : QColor(Qt::transparent);
}

// The text background colour fading out from the centre, drawn straight
// onto the graphics' native painter.
void drawWash(kx::ui::Graphics& graphics, double x, double y, double width, double height)
{
    const kx::ns::Class* color = nativeClass("NSColor");
    kx::ns::Object* background = kx::ns::objectFromValue(kx::ns::sendMessage(color, "textBackgroundColor"));
    const auto faded = [background](double alpha) {
        const QVariant color = kx::ns::sendMessage(background, "colorWithAlphaComponent:", {alpha});
        return nativeColorValue(kx::ns::sendMessage(kx::ns::objectFromValue(color), "CGColor"));
    };

    // Our surface is top-down: the centre lies half the height below y.
    const QPointF centre(x + width / 2, y + height / 2);
    const double radius = std::sqrt(width * width / 4 + height * height / 4);
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, faded(0.8));
    gradient.setColorAt(kWashEnd, faded(0.0));
    QPainter* painter = graphics.nativePainter();
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    // Nothing beyond the end circle; past the last stop the wash is clear
    // anyway, so only the disc it shows in is filled.
    const double shown = radius * kWashEnd;
    painter->drawEllipse(centre, shown, shown);
    painter->restore();
}

} // namespace

void pinstripesForContentDraw(const kx::ui::Window& window, kx::ui::Graphics& graphics, int offset)
{
    drawPinstripes(graphics, offset, windowAppearanceIsDark(window));
}

void pinstripesForContentDraw(kx::ui::Graphics& graphics, int offset)
{
    drawPinstripes(graphics, offset, currentAppearanceIsDark());
}

void drawSheetBackground(const kx::ui::Window& sheet, kx::ui::Graphics& graphics)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    if (pinstripesShouldDraw)
        pinstripesForContentDraw(sheet, graphics, 0);
    graphics.setDrawingColor(macOSThemeColors::windowFrameColor());
    graphics.DrawRectangle(0, -1, graphics.Width(), graphics.Height() + 1);
}

void drawPocket(kx::ui::Graphics& graphics, int x, int y, int width)
{
    graphics.SaveState();
    graphics.setDrawingColor(radoColorFromNSColor(AppKit::NSColor_seperatorColorToUse()));
    graphics.DrawLine(x, y, x + width, y);
    graphics.setTransparency(65);
    graphics.DrawLine(x, y + 1, x + width, y + 1);
    graphics.setTransparency(85);
    graphics.DrawLine(x, y + 2, x + width, y + 2);
    graphics.RestoreState();
}

void fillRectangleWithHoneyCombTexture(kx::ui::Graphics& graphics, double x, double y, double width, double height)
{
    if (width <= 0)
        width = graphics.Width();
    if (height <= 0)
        height = graphics.Height();
    const double right = x + width;
    const double bottom = y + height;
    const kx::ns::Class* color = nativeClass("NSColor");
    QVariant line;
    if (currentAppearanceIsDark()) {
        const QVariant shadow = kx::ns::sendMessage(color, "shadowColor");
        line = kx::ns::sendMessage(kx::ns::objectFromValue(shadow), "colorWithAlphaComponent:", {0.4});
    } else {
        line = kx::ns::sendMessage(color, "whiteColor");
    }
    graphics.setDrawingColor(radoColorFromNSColor(kx::ns::objectFromValue(line)));

    detail::honeyCombTiles(graphics, x, y, right, bottom, true);

    drawWash(graphics, x, y, width, height);
}

namespace detail {

void honeyCombTiles(kx::ui::Graphics& graphics, double x, double y, double right, double bottom, bool stamped)
{
    // Tiles from (x, y) on while they start inside the rectangle; the last
    // ones may reach past it, and nothing clips them here.
    const kx::ui::GraphicsPath& pattern = honeyCombPattern();
    const int columns = tileCount(x, right, kTileWidth);
    const int rows = tileCount(y, bottom, kTileHeight);
    if (columns <= 0 || rows <= 0)
        return;
    if (!stamped || !stampTiles(graphics, pattern, x, y, columns, rows))
        strokeTiles(graphics, pattern, x, y, columns, rows);
}

int honeyCombPatternBuilds()
{
    return gPatternBuilds;
}
} // namespace detail

} // namespace Tarnkit
