// Drawing checked at pixels: each row draws on a 40 × 40 point bitmap and
// probes points that must be covered (in a colour) or left clear. Every row
// runs at scale 1 and at scale 2, where the same points are four pixels each.
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/GraphicsPath.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/RGBSurface.h"

#include "tests/support/GuiFixture.h"

#include <QPainter>
#include <QWidget>

#include <cmath>
#include <functional>
#include <numbers>

namespace {

using kx::Color;
using kx::ui::Graphics;
using kx::ui::GraphicsPath;
using kx::ui::Picture;

// The fourth channel is transparency, not alpha: 0 is opaque and 255 is fully clear, the reverse
// of a QColor's last value.
const Color kRed{255, 0, 0, 0};
const Color kBlue{0, 0, 255, 0};
const Color kClear{0, 0, 0, 255};

// A point to look at after the drawing, in points rather than pixels. The fractions are
// deliberate: a value just inside or just outside an edge picks the last covered pixel or the
// first clear one at both scales.
struct Probe {
    double x;
    double y;
    Color expected;   // kClear: nothing drawn there
    // The largest difference allowed in each channel. Zero demands the exact colour, so a row
    // raises it only where blending rounds.
    int tolerance = 0;
};

// One row of the table: draw gets the graphics of a blank bitmap, and the probes are then read
// from that same bitmap.
struct DrawingCase {
    const char* name;
    std::function<void(Graphics&)> draw;
    std::vector<Probe> probes;
};

// The colour at a point of a picture drawn at any scale.
Color at(Picture& picture, double x, double y)
{
    // Scaling comes before the cut to int, so a fraction still counts at scale 2. In "fill colour"
    // the square ends at 30: 29.6 reads pixel 29 or 59, the last one covered, and 30.2 reads pixel
    // 30 or 60, the first one outside.
    const double scale = picture.scale();
    return picture.RGBSurface().Pixel(int(x * scale), int(y * scale));
}

bool near(Color a, Color b, int tolerance)
{
    // Without this, a cleared pixel would have to match the black channels of kClear as well. Both
    // colours must be fully clear; if only one is, the channels are compared below and the
    // transparency differs.
    if (a.transparency == 255 && b.transparency == 255)
        return true;   // fully transparent: the colour channels carry nothing
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance
        && std::abs(a.blue - b.blue) <= tolerance && std::abs(a.transparency - b.transparency) <= tolerance;
}

const std::vector<DrawingCase>& drawingCases()
{
    // Built once and shared by both scales. The functions capture nothing and draw only on the
    // graphics passed in, so no row depends on another or on the order they run in.
    static const std::vector<DrawingCase> cases = {
        {"fill colour",
         [](Graphics& g) {
             g.setDrawingColor(kRed);
             g.FillRectangle(10, 10, 20, 20);
         },
         {{15, 15, kRed}, {29.6, 29.6, kRed}, {5, 5, kClear}, {30.2, 15, kClear}}},
        {"colour transparency",
         [](Graphics& g) {
             // Transparency 128 is about half covered, so the colour read back may be off by a
             // rounding step; hence the tolerance of 2.
             g.setDrawingColor(Color{0, 0, 255, 128});
             g.FillRectangle(0, 0, 40, 40);
         },
         {{20, 20, Color{0, 0, 255, 128}, 2}}},
        {"graphics transparency in percent",
         [](Graphics& g) {
             g.setDrawingColor(kBlue);
             // Here the scale is percent, not 0 to 255: 75 percent of 255 is 191.25, and the probe
             // expects 191 give or take 4.
             g.setTransparency(75);
             g.FillRectangle(0, 0, 40, 40);
         },
         {{20, 20, Color{0, 0, 255, 191}, 4}}},
        {"pen hangs below a line",
         [](Graphics& g) {
             g.setDrawingColor(kRed);
             // The pen is a 3 by 3 square hanging right and down from each point of the line, so
             // the ink covers x from 5 to 33 and y from 10 to 13. The probes sit just inside and
             // just outside those edges.
             g.setPenSize(3);
             g.DrawLine(5, 10, 30, 10);
         },
         {{5.2, 10.2, kRed}, {15, 12.8, kRed}, {32.8, 11, kRed}, {15, 9.8, kClear}, {15, 13.2, kClear}, {4.8, 11, kClear}}},
        {"rectangle outline lies inside",
         [](Graphics& g) {
             g.setDrawingColor(kRed);
             // The 2 point pen stays within the rectangle's bounds: the left side covers x from 10
             // to 12 and the right side ends at 30. A pen centred on the edge would colour 9.8 and
             // 30.2.
             g.setPenSize(2);
             g.DrawRectangle(10, 10, 20, 20);
         },
         {{10.2, 20, kRed}, {11.8, 20, kRed}, {12.2, 20, kClear}, {9.8, 20, kClear}, {29.8, 20, kRed}, {30.2, 20, kClear},
          {20, 29.8, kRed}, {20, 20, kClear}}},
        {"round rectangle leaves its corners clear",
         [](Graphics& g) {
             g.setDrawingColor(kBlue);
             // The last two arguments are the full width and height of the corner ovals, so the
             // radius is 10. The probe at (5, 5) tells the difference: with a radius of 20 the
             // shape would be a circle of radius 20 about the middle, and that point would lie
             // outside it.
             g.FillRoundRectangle(0, 0, 40, 40, 20, 20);
         },
         {{0.5, 0.5, kClear}, {39.5, 39.5, kClear}, {20, 0.5, kBlue}, {0.5, 20, kBlue}, {5, 5, kBlue}}},
        {"round rectangle outline",
         [](Graphics& g) {
             g.setDrawingColor(kBlue);
             g.setPenSize(2);
             g.DrawRoundRectangle(0, 0, 40, 40, 20, 20);
         },
         {{0.5, 0.5, kClear}, {20, 1, kBlue}, {1, 20, kBlue}, {20, 20, kClear}}},
        {"oval",
         [](Graphics& g) {
             g.setDrawingColor(kRed);
             g.FillOval(0, 0, 40, 20);
         },
         {{20, 10, kRed}, {1, 1, kClear}, {20, 21, kClear}, {1.5, 10, kRed}}},
        {"polygon",
         [](Graphics& g) {
             g.setDrawingColor(kRed);
             // Three points are enough, as the fill joins the last to the first. The slanted side
             // is x + y = 40, so (18, 18) with 36 is inside and (22, 22) with 44 is outside.
             g.FillPolygon(QPolygonF{{0, 0}, {40, 0}, {0, 40}});
         },
         {{5, 5, kRed}, {35, 35, kClear}, {18, 18, kRed}, {22, 22, kClear}}},
        {"path",
         [](Graphics& g) {
             // A diamond whose last side is left open, as CloseSubpath is not called; filling must
             // still cover it as if it were closed.
             GraphicsPath path;
             path.MoveToPoint(0, 20);
             path.AddLineToPoint(20, 0);
             path.AddLineToPoint(40, 20);
             path.AddLineToPoint(20, 40);
             g.setDrawingColor(kBlue);
             g.FillPath(path);
         },
         {{20, 20, kBlue}, {2, 2, kClear}, {38, 38, kClear}}},
        {"clip to rectangle",
         [](Graphics& g) {
             g.setDrawingColor(kRed);
             g.ClipToRectangle(0, 0, 20, 40);
             g.FillRectangle(0, 0, 40, 40);
         },
         {{10, 10, kRed}, {19.8, 30, kRed}, {20.2, 30, kClear}}},
        {"save and restore undo clip, colour, pen and transform",
         [](Graphics& g) {
             g.setDrawingColor(kRed);
             // Everything changed between here and RestoreState would spoil the fill that follows,
             // which sets no colour itself: a kept clip would leave (30, 30) clear, a kept colour
             // would turn (2, 2) blue, and a kept translation would move the fill off the bitmap.
             g.SaveState();
             g.ClipToRectangle(0, 0, 5, 5);
             g.setDrawingColor(kBlue);
             g.setPenSize(7);
             g.Translate(100, 100);
             g.RestoreState();
             g.FillRectangle(0, 0, 40, 40);
             g.setDrawingColor(kBlue);
             g.DrawLine(0, 39, 40, 39);
         },
         {{2, 2, kRed}, {30, 30, kRed}, {30, 38.8, kRed}, {30, 39.5, kBlue}}},
        {"translate",
         [](Graphics& g) {
             g.setDrawingColor(kRed);
             g.Translate(20, 20);
             g.FillRectangle(0, 0, 10, 10);
         },
         {{25, 25, kRed}, {5, 5, kClear}, {31, 25, kClear}}},
        {"scale",
         [](Graphics& g) {
             g.setDrawingColor(kRed);
             // The drawing's own scale multiplies the bitmap's: 10 units become 20 points, which
             // are 20 pixels at scale 1 and 40 at scale 2.
             g.Scale(2, 2);
             g.FillRectangle(0, 0, 10, 10);
         },
         {{19.5, 19.5, kRed}, {20.5, 10, kClear}}},
        {"rotate a quarter turn clockwise about the centre",
         [](Graphics& g) {
             g.setDrawingColor(kRed);
             // With y growing downwards, a clockwise quarter turn takes an offset (dx, dy) from
             // the centre to (-dy, dx). The strip spans dx 0 to 20 and dy -20 to -10, so it lands
             // on x 30 to 40 and y 20 to 40.
             g.Rotate(std::numbers::pi / 2, 20, 20);
             g.FillRectangle(20, 0, 20, 10);   // top right strip → right lower side
         },
         {{35, 30, kRed}, {30, 5, kClear}}},
        {"clear rectangle makes pixels transparent",
         [](Graphics& g) {
             g.setDrawingColor(kRed);
             g.FillRectangle(0, 0, 40, 40);
             // Set after the red fill so that it can affect only the clearing; set earlier it
             // would make the fill itself half transparent and fail the exact red probes.
             g.setTransparency(50);   // clearing is total whatever the transparency
             g.ClearRectangle(10, 10, 10, 10);
         },
         {{15, 15, kClear}, {5, 5, kRed}, {25, 15, kRed}}},
    };
    return cases;
}

// The parameter is the bitmap's scale, which each test reads with GetParam().
class GraphicsDrawing : public kxtest::GuiTest, public ::testing::WithParamInterface<double> {};

TEST_P(GraphicsDrawing, TableAtPixels)
{
    const double scale = GetParam();
    for (const DrawingCase& row : drawingCases()) {
        SCOPED_TRACE(row.name);
        // A new bitmap for each row keeps the clip, transform, colour and pixels of one row out of
        // the next.
        const auto picture = Picture::bitmapForScale(40, 40, scale);
        Graphics& g = picture->Graphics();
        // The width is reported in points, so it stays 40 at scale 2 as well.
        EXPECT_DOUBLE_EQ(g.Width(), 40);
        EXPECT_DOUBLE_EQ(g.ScaleX(), scale);
        row.draw(g);
        for (const Probe& probe : row.probes) {
            const Color seen = at(*picture, probe.x, probe.y);
            // An expectation rather than an assertion, so one run reports every wrong probe of
            // every row, under the row's name.
            EXPECT_TRUE(near(seen, probe.expected, probe.tolerance))
                << "at (" << probe.x << ", " << probe.y << "): " << seen.toString().toStdString() << ", expected "
                << probe.expected.toString().toStdString();
        }
    }
}

TEST_P(GraphicsDrawing, AntiAliasOffLeavesNoPartialPixels)
{
    const auto picture = Picture::bitmapForScale(40, 40, GetParam());
    Graphics& g = picture->Graphics();
    g.setAntiAlias(false);
    g.setDrawingColor(kRed);
    // The fractional bounds put the oval's edges between pixels, where smoothing would leave
    // partly covered ones; the sloping line does the same for strokes.
    g.FillOval(3.3, 2.7, 31, 33);
    g.DrawLine(0, 0, 39, 27);
    const QImage image = picture->bitmap();
    // Every pixel is checked instead of chosen probes, since a partial one could turn up anywhere
    // along an edge.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_TRUE(qAlpha(image.pixel(x, y)) == 0 || qAlpha(image.pixel(x, y)) == 255) << x << ", " << y;
}

TEST_P(GraphicsDrawing, TextMeasuresAreSaneAndScaleFree)
{
    const double scale = GetParam();
    const auto picture = Picture::bitmapForScale(10, 10, scale);
    Graphics& g = picture->Graphics();
    EXPECT_EQ(g.TextWidth(QString()), 0);
    const double a = g.TextWidth(QStringLiteral("W")), ab = g.TextWidth(QStringLiteral("WW")), abc = g.TextWidth(QStringLiteral("WWW"));
    EXPECT_GT(a, 5);
    EXPECT_LT(a, 20);
    EXPECT_LT(a, ab);
    EXPECT_LT(ab, abc);
    EXPECT_GT(g.TextHeight(), g.TextAscent());
    EXPECT_GT(g.TextAscent(), 8);

    // Measured in the untouched font, this is the yardstick for the bold, small, doubled and
    // other-scale widths below, so it must be taken before the first font change.
    const double plain = g.TextWidth(QStringLiteral("Certificates"));
    g.setBold(true);
    EXPECT_GT(g.TextWidth(QStringLiteral("Certificates")), plain);
    g.setBold(false);
    g.setTextFont(QStringLiteral("SmallSystem"));
    EXPECT_LT(g.TextWidth(QStringLiteral("Certificates")), plain) << "the small system font's default size is smaller";
    g.setTextFont(QStringLiteral("System"));
    // Twice the system font's own size of 13. The width need not double exactly, as glyph widths
    // may be rounded at each size, so a tenth of the plain width is allowed.
    g.setTextSize(26);
    EXPECT_NEAR(g.TextWidth(QStringLiteral("Certificates")), 2 * plain, 0.1 * plain);

    // The same measures at 1× and 2×: badges and rows are laid out in points.
    const auto other = Picture::bitmapForScale(10, 10, scale == 1 ? 2 : 1);
    // The other bitmap has its own graphics in its starting state, so the font and size set on g
    // above do not reach it.
    EXPECT_DOUBLE_EQ(other->Graphics().TextWidth(QStringLiteral("Certificates")), plain);
}

TEST_P(GraphicsDrawing, TextLinesWrapAndCondense)
{
    const auto picture = Picture::bitmapForScale(120, 80, GetParam());
    Graphics& g = picture->Graphics();
    const QString text = QStringLiteral("one two three four five six");
    // Just wide enough for "three four", with a point to spare against rounding, so the six words
    // need at least three lines.
    const double wrap = g.TextWidth(QStringLiteral("three four")) + 1;
    const double lineHeight = g.TextHeight();
    EXPECT_DOUBLE_EQ(g.StringHeight(text), lineHeight);
    EXPECT_GE(g.StringHeight(text, wrap), 3 * lineHeight);
    EXPECT_LE(g.StringWidth(text, wrap), wrap);
    // The width of a text of several lines is that of its widest line, and a lone carriage return
    // breaks a line as a line feed does.
    EXPECT_DOUBLE_EQ(g.StringWidth(QStringLiteral("ab\nabcdef\rabc")), g.TextWidth(QStringLiteral("abcdef")));
    // A carriage return and line feed together count as one break; counted as two they would give
    // four lines.
    EXPECT_DOUBLE_EQ(g.StringHeight(QStringLiteral("ab\nabcdef\r\nabc")), 3 * lineHeight);

    // Condensed text stays on its line and inside its width.
    g.setDrawingColor(Color{0, 0, 0, 0});
    // The text is far wider than the 40 points given, and the last argument asks for condensing
    // instead of wrapping. The 20 is the baseline, so ink may reach up by the ascent and down by
    // the descent.
    g.DrawText(text + text, 5, 20, 40, true);
    const QImage image = picture->bitmap();
    const double s = picture->scale();
    bool inked = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Nothing else was drawn on this bitmap, so any pixel that is not fully clear is ink,
            // faint smoothed edges included.
            if (qAlpha(image.pixel(x, y)) == 0)
                continue;
            inked = true;
            // Dividing by the scale turns pixels back into points. The limits leave a little slack
            // for smoothing at the glyphs' edges.
            ASSERT_LE(x / s, 5 + 40 + 0.5) << "ink past the wrap width";
            ASSERT_GE(y / s, 20 - g.TextAscent() - 1) << "ink above the line";
            ASSERT_LE(y / s, 20 + g.TextDescent() + 1) << "ink on a second line";
        }
    }
    // Without this the limits above would also hold for a bitmap on which nothing was drawn.
    EXPECT_TRUE(inked);
}

// Runs each TEST_P above once per scale. The names must be unique, and every value but 1.0 is
// called Scale2, so a further scale needs a name of its own here.
INSTANTIATE_TEST_SUITE_P(Scales, GraphicsDrawing, ::testing::Values(1.0, 2.0),
                         [](const auto& info) { return info.param == 1.0 ? std::string("Scale1") : std::string("Scale2"); });

using GraphicsTest = kxtest::GuiTest;

TEST_F(GraphicsTest, ScaleSetOnADoubleBitmapDrawsThePointsOfTheSingleOne)
{
    // A picture twice the size whose graphics are set to scale 2 reports the
    // size in points, so drawing over (0, 0, Width, Height) fills all of it.
    Picture twice(32, 32);
    Graphics& g = twice.Graphics();
    g.setScaleX(2);
    g.setScaleY(2);
    EXPECT_DOUBLE_EQ(g.Width(), 16);
    g.setDrawingColor(kRed);
    g.FillRectangle(0, 0, g.Width(), g.Height());
    // Pixel takes pixels, not points: 16 points at scale 2 reach exactly to the last pixel, 31.
    EXPECT_EQ(twice.RGBSurface().Pixel(31, 31), kRed);
}

TEST_F(GraphicsTest, HandleFindsTheLiveGraphicsOnly)
{
    // Declared outside the block so that it outlives the picture and can be looked up again
    // afterwards.
    kx::ns::Handle handle = 0;
    {
        Picture picture(4, 4);
        Graphics& g = picture.Graphics();
        handle = g.Handle();
        EXPECT_EQ(Graphics::fromHandle(handle), &g);
        // An assertion, because the next line dereferences the result.
        ASSERT_NE(kx::ns::NativeHandles::classOf(handle), nullptr);
        EXPECT_EQ(kx::ns::NativeHandles::classOf(handle)->name(), QStringLiteral("CGContext"));
        // Native drawing lands on the picture with the graphics' state applied.
        g.Translate(2, 2);
        // Drawn at the origin but expected at pixel (2, 2), which shows that the native painter
        // carries the translation; pixel (0, 0) must stay clear.
        g.nativePainter()->fillRect(QRectF(0, 0, 1, 1), Qt::red);
        EXPECT_EQ(picture.RGBSurface().Pixel(2, 2), kRed);
        EXPECT_EQ(picture.RGBSurface().Pixel(0, 0).transparency, 255);
    }
    // The graphics went with its picture, so the old handle must find nothing rather than a
    // dangling pointer.
    EXPECT_EQ(Graphics::fromHandle(handle), nullptr);
}

TEST_F(GraphicsTest, PathShapes)
{
    struct Row {
        const char* name;
        std::function<void(GraphicsPath&)> build;
        bool rectangle;
    };
    const std::vector<Row> rows = {
        {"empty", [](GraphicsPath&) {}, false},
        {"added rectangle", [](GraphicsPath& p) { p.AddRectangle(1, 2, 30, 40); }, true},
        {"four sides closed",
         [](GraphicsPath& p) {
             p.MoveToPoint(0, 0);
             p.AddLineToPoint(0, 10);
             p.AddLineToPoint(20, 10);
             p.AddLineToPoint(20, 0);
             p.CloseSubpath();
         },
         true},
        {"three sides open",
         [](GraphicsPath& p) {
             // Filled, this would look like a rectangle, but the fourth side is neither drawn nor
             // closed, so it does not count as one.
             p.MoveToPoint(0, 0);
             p.AddLineToPoint(10, 0);
             p.AddLineToPoint(10, 5);
             p.AddLineToPoint(0, 5);
         },
         false},
        {"tilted square",
         [](GraphicsPath& p) {
             // Closed, with four equal sides and right angles, yet not a rectangle here because
             // its sides are not parallel to the axes.
             p.MoveToPoint(10, 0);
             p.AddLineToPoint(20, 10);
             p.AddLineToPoint(10, 20);
             p.AddLineToPoint(0, 10);
             p.CloseSubpath();
         },
         false},
        {"round rectangle", [](GraphicsPath& p) { p.AddRoundRectangle(0, 0, 20, 10, 4, 4); }, false},
        {"two rectangles",
         [](GraphicsPath& p) {
             p.AddRectangle(0, 0, 5, 5);
             p.AddRectangle(10, 10, 5, 5);
         },
         false},
    };
    for (const Row& row : rows) {
        GraphicsPath path;
        row.build(path);
        EXPECT_EQ(path.IsRectangle(), row.rectangle) << row.name;
    }

    // Arcs turn clockwise on screen with growing angles.
    GraphicsPath clockwise;
    // Angle 0 is (30, 20) and a quarter turn is (20, 30), as y grows downwards. Both arcs share
    // these ends, so the end point cannot tell them apart; only the top of the bounds shows which
    // way round each went.
    clockwise.AddArc(20, 20, 10, 0, std::numbers::pi / 2, true);
    EXPECT_NEAR(clockwise.CurrentPoint().x(), 20, 1e-6);
    EXPECT_NEAR(clockwise.CurrentPoint().y(), 30, 1e-6);
    EXPECT_NEAR(clockwise.path().boundingRect().top(), 20, 1e-6) << "a quarter below the centre";
    GraphicsPath counter;
    counter.AddArc(20, 20, 10, 0, std::numbers::pi / 2, false);
    EXPECT_NEAR(counter.CurrentPoint().y(), 30, 1e-6);
    EXPECT_NEAR(counter.path().boundingRect().top(), 10, 1e-6) << "three quarters, over the top";

    // Curves keep to their control hull.
    GraphicsPath curve;
    curve.MoveToPoint(0, 0);
    // At its middle this curve reaches three quarters of its control points' height, y = 30,
    // between the limits of 25 and 40. The quadratic one goes halfway to its control point, y =
    // -10, which is above -5.
    curve.AddCurveToPoint(0, 40, 40, 40, 40, 0);
    curve.AddQuadraticCurveToPoint(20, -20, 0, 0);
    const QRectF bounds = curve.path().boundingRect();
    EXPECT_GT(bounds.bottom(), 25);
    EXPECT_LE(bounds.bottom(), 40);
    EXPECT_LT(bounds.top(), -5);
}

// A canvas-like widget whose paint fills itself blue and clears its left
// half, then draws a frame that it cuts out again behind a text box.
class ClearingCanvas : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // No call hands the drawing over to the widget, so g must stay a local that ends with the
        // paint event.
        Graphics g(this);
        g.setDrawingColor(kBlue);
        g.FillRectangle(0, 0, g.Width(), g.Height());
        g.ClearRectangle(0, 0, g.Width() / 2, g.Height());
        // A clear composition through the native painter stays in the layer too.
        g.nativePainter()->setCompositionMode(QPainter::CompositionMode_Clear);
        // In the Clear mode the brush colour does not matter: the pixels become transparent, not
        // black. On the 100 point wide canvas this cuts out x 90 to 100, y 0 to 10, where the test
        // looks at (95, 5).
        g.nativePainter()->fillRect(QRectF(g.Width() - 10, 0, 10, 10), Qt::black);
    }
};

// Fills the widget with one colour before anything is drawn on it.
void fillBackground(QWidget& widget, Qt::GlobalColor color)
{
    // Qt fills a widget with its palette's Window colour before the paint event only when this is
    // on; the palette alone would not be enough for a child widget.
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, color);
    widget.setPalette(palette);
}

TEST_F(GraphicsTest, ClearingInAWidgetPaintShowsWhatLiesBeneath)
{
    QWidget window;
    window.resize(120, 80);
    fillBackground(window, Qt::white);

    // Beneath the canvas: a sibling made first, so it paints first.
    QWidget beneath(&window);
    // Lies wholly within the left half that the canvas clears, x 0 to 50, so it is visible only if
    // the clearing lets it through.
    beneath.setGeometry(10, 10, 30, 30);
    fillBackground(beneath, Qt::red);

    // Made after the sibling, so it is stacked above it; swapping the two would leave the red
    // square on top and the test would prove nothing.
    ClearingCanvas canvas(&window);
    canvas.setGeometry(0, 0, 100, 60);
    // On top of the canvas: its own child.
    QWidget child(&canvas);
    child.setGeometry(70, 30, 10, 10);
    fillBackground(child, Qt::green);
    window.show();

    const QImage shot = screenshot(&window, QStringLiteral("graphics-clear-in-widget")).convertToFormat(QImage::Format_RGB32);
    const qreal ratio = shot.devicePixelRatio();
    // Takes points and multiplies by the device pixel ratio, so the checks hold on a display of
    // any scale.
    auto pixel = [&](int x, int y) { return QColor(shot.pixel(int(x * ratio), int(y * ratio))); };
    EXPECT_EQ(pixel(20, 20), QColor(Qt::red)) << "the sibling beneath shows through the cleared half";
    EXPECT_EQ(pixel(5, 50), QColor(Qt::white)) << "the window's background shows through, not black";
    EXPECT_EQ(pixel(75, 50), QColor(Qt::blue));
    EXPECT_EQ(pixel(95, 5), QColor(Qt::white)) << "a native clear composition cuts only the canvas' own drawing";
    EXPECT_EQ(pixel(75, 35), QColor(Qt::green)) << "the canvas' child";
    EXPECT_EQ(pixel(110, 70), QColor(Qt::white));
}

// Paints only the right half of itself, in its own coordinates, with a
// painter of its own open on itself.
class AreaCanvas : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The paint event's own painter, active on the widget, lays the layer.
        QPainter own(this);
        // This shift must not move the layer. If it did, the red would start at y = 3 and the
        // check at (50, 1) would fail.
        own.translate(3, 3);
        // Only one painter can be active on a widget, so the open one is passed in. It is declared
        // before g and therefore outlives it. The area's width is taken as the remainder so that
        // an odd width loses no column: 101 splits into 50 and 51.
        Graphics g(this, QRect(width() / 2, 0, width() - width() / 2, height()), &own);
        EXPECT_DOUBLE_EQ(g.Width(), width()) << "the graphics covers the widget whatever area it lays";
        g.setDrawingColor(kRed);
        // Asks for the whole widget although only the right half is laid, so the left half staying
        // white shows that the area limits the drawing.
        g.FillRectangle(0, 0, g.Width(), g.Height());
        g.setDrawingColor(kBlue);
        g.FillRectangle(60, 10, 10, 10);
    }
};

TEST_F(GraphicsTest, AWidgetPaintLaysOnlyItsArea)
{
    QWidget window;
    window.resize(100, 40);
    fillBackground(window, Qt::white);
    AreaCanvas canvas(&window);
    canvas.setGeometry(0, 0, 100, 40);
    window.show();
    const QImage shot = screenshot(&window, QStringLiteral("graphics-area")).convertToFormat(QImage::Format_RGB32);
    // Columns 49 and 50 are the two sides of the area's left edge. The blue square's first and
    // last pixels, (60, 10) and (69, 19), show that coordinates count from the widget's corner,
    // not from the area's.
    EXPECT_EQ(QColor(shot.pixel(49, 20)), QColor(Qt::white));
    EXPECT_EQ(QColor(shot.pixel(50, 1)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(75, 30)), QColor(Qt::red));
    EXPECT_EQ(QColor(shot.pixel(60, 10)), QColor(Qt::blue));
    EXPECT_EQ(QColor(shot.pixel(69, 19)), QColor(Qt::blue));
}

} // namespace
