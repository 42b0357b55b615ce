// Colour and image conversion and the window backgrounds, read back from the
// pixels they leave in pictures: colours both ways (fractions dropped),
// native images into pictures of one or two resolutions and back, pinstripes
// by offset and appearance, the pocket's three fading lines, and the
// honeycomb's tiles and wash.
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/ColorConversion.h"
#include "app/core/kit/ImageConversion.h"

#include "tests/app/core/kit/KitDrawingSupport.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/RGBSurface.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/appkit/NSImage.h"

#include <QApplication>

namespace {

using kx::Color;
using kx::ui::Picture;

class DrawingTest : public kxtest::KitDrawingTest {};

kx::ns::Object* colorClassSend(const char* selector, const QVariantList& arguments = {})
{
    return kx::ns::objectFromValue(kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSColor")), selector, arguments));
}

QVariantList components(const kx::ns::Object* color)
{
    return kx::ns::sendMessage(color, "getRed:green:blue:alpha:").toList();
}

// A native image of one colour, size × size points at scale 1.
kx::ns::Object* solidImage(int size, const QColor& color)
{
    QImage pixels(size, size, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(color);
    return kx::ns::objectFromValue(kx::ui::appkit::imageValue(pixels));
}

bool painted(Picture& picture, int x, int y)
{
    return picture.RGBSurface().Pixel(x, y).transparency < 255;
}

TEST_F(DrawingTest, ColoursConvertBothWays)
{
    struct Row {
        Color color;
        double red, green, blue, alpha;
    };
    const Row rows[] = {
        {{0xFF, 0x80, 0x00, 0}, 1.0, 128 / 255.0, 0.0, 1.0},
        {{0, 0, 0, 255}, 0.0, 0.0, 0.0, 0.0},
        {{10, 20, 30, 51}, 10 / 255.0, 20 / 255.0, 30 / 255.0, 0.8},
    };
    for (const Row& row : rows) {
        const QVariantList c = components(Tarnkit::NSColor(row.color));
        ASSERT_EQ(c.size(), 4);
        EXPECT_NEAR(c[0].toDouble(), row.red, 1e-3) << row.color.toString().toStdString();
        EXPECT_NEAR(c[1].toDouble(), row.green, 1e-3);
        EXPECT_NEAR(c[2].toDouble(), row.blue, 1e-3);
        EXPECT_NEAR(c[3].toDouble(), row.alpha, 1e-3);
    }
    // 127.5 loses its fraction.
    kx::ns::Object* half = colorClassSend("colorWithCalibratedRed:green:blue:alpha:", {0.5, 0.5, 0.5, 1.0});
    EXPECT_EQ(Tarnkit::radoColorFromNSColor(half), (Color{127, 127, 127, 0}));

    kx::ns::Ref<CoreGraphics::Color> cg = Tarnkit::CGColorCreateFromNSColor(Tarnkit::NSColor({255, 0, 51, 127}));
    ASSERT_TRUE(cg);
    EXPECT_NEAR(cg->red(), 1.0, 1e-3);
    EXPECT_NEAR(cg->blue(), 0.2, 1e-3);
    EXPECT_NEAR(cg->alpha(), 128 / 255.0, 1e-3);

    // A pattern has no RGB form: no Core Graphics colour, but still a framework one.
    QImage tile(2, 2, QImage::Format_ARGB32_Premultiplied);
    tile.fill(QColor(10, 200, 30));
    kx::ns::Object* pattern = colorClassSend("colorWithPatternImage:", {kx::ui::appkit::imageValue(tile)});
    EXPECT_FALSE(Tarnkit::CGColorCreateFromNSColor(pattern));
    EXPECT_FALSE(Tarnkit::CGColorCreateFromNSColor(nullptr));
    EXPECT_EQ(Tarnkit::radoColorFromNSColor(pattern), (Color{10, 200, 30, 0}));
}

TEST_F(DrawingTest, NativeImagesBecomePicturesAndBack)
{
    kx::ns::Object* red = solidImage(8, QColor(255, 0, 0));
    std::shared_ptr<Picture> single = Tarnkit::radoPictureFromNSImage(red, 16, 16, 1.0, false);
    ASSERT_TRUE(single->isBitmap());
    EXPECT_EQ(single->RGBSurface().Pixel(15, 15), (Color{255, 0, 0, 0}));

    std::shared_ptr<Picture> both = Tarnkit::radoPictureFromNSImage(red, 16, 16, 0.5, true);
    ASSERT_EQ(both->ImageCount(), 2);
    EXPECT_EQ(both->Width(), 16);
    EXPECT_EQ(both->ImageAt(0)->bitmap().size(), QSize(16, 16));
    EXPECT_EQ(both->ImageAt(1)->bitmap().size(), QSize(32, 32));
    for (int i = 0; i < 2; ++i) {
        const int last = both->ImageAt(i)->bitmap().width() - 1;
        const Color corner = both->ImageAt(i)->RGBSurface().Pixel(last, last);
        EXPECT_EQ(corner.red, 255) << i;
        EXPECT_NEAR(corner.transparency, 127, 1) << i;
    }

    // No image: the picture is there, and empty.
    std::shared_ptr<Picture> none = Tarnkit::radoPictureFromNSImage(nullptr, 4, 4, 1.0, true);
    ASSERT_EQ(none->ImageCount(), 2);
    EXPECT_EQ(none->ImageAt(1)->RGBSurface().Pixel(7, 7).transparency, 255);

    // The picture as a native image keeps both representations at their scales.
    auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(Tarnkit::NSImage(*both));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSizeF(16, 16));
    ASSERT_EQ(image->representations().size(), 2);
    EXPECT_EQ(image->bestImage(2.0).size(), QSize(32, 32));
    EXPECT_EQ(image->bestImage(2.0).devicePixelRatio(), 2.0);
}

TEST_F(DrawingTest, NativeImagesDrawWhereTheGraphicsSays)
{
    // (0, 0) is the graphics' top-left, as all its drawing is.
    Picture picture(6, 6);
    Tarnkit::drawNSImage(picture.Graphics(), solidImage(2, QColor(0, 0, 255)), 1, 0, 2, 2, 1.0, 2);
    EXPECT_EQ(picture.RGBSurface().Pixel(1, 0), (Color{0, 0, 255, 0}));
    EXPECT_EQ(picture.RGBSurface().Pixel(2, 1), (Color{0, 0, 255, 0}));
    EXPECT_FALSE(painted(picture, 1, 5));
    EXPECT_FALSE(painted(picture, 0, 0));
    EXPECT_EQ(kx::ui::appkit::NSGraphicsContext::current(), nullptr);
}

TEST_F(DrawingTest, AViewSnapshotIsTheControlAtItsScale)
{
    kx::ui::Control loose;
    EXPECT_EQ(Tarnkit::copyViewAsCGImage(loose), nullptr);

    auto window = std::make_shared<kx::ui::Window>();
    window->setBounds(100, 100, 200, 120);
    auto control = std::make_unique<kx::ui::Control>();
    control->setFrame(10, 10, 50, 30);
    kx::ui::Control* placed = control.get();
    window->addControl(std::move(control));
    window->Show();
    CoreGraphics::Image* image = Tarnkit::copyViewAsCGImage(*placed);
    ASSERT_NE(image, nullptr);
    const double scale = placed->widget()->devicePixelRatioF();
    EXPECT_EQ(image->width(), std::uint64_t(50 * scale));
    EXPECT_EQ(image->height(), std::uint64_t(30 * scale));
}

TEST_F(DrawingTest, PinstripesRunEveryFourPointsFromTheOffset)
{
    // Offset 6 on a graphics 10 high: lines at 2, 6 and 10, each 2 thick.
    Picture picture(4, 10);
    Tarnkit::pinstripesForContentDraw(picture.Graphics(), 6);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(painted(picture, 0, y), y == 2 || y == 3 || y == 6 || y == 7) << y;
    EXPECT_EQ(picture.RGBSurface().Pixel(3, 2), (Color{255, 255, 255, 170}));

    // Moved up by 2, the line at 10 shows at the bottom (and nothing at 14).
    Picture shifted(4, 10);
    shifted.Graphics().Translate(0, -2);
    Tarnkit::pinstripesForContentDraw(shifted.Graphics(), 6);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(painted(shifted, 0, y), y % 4 < 2) << y;

    // A negative offset keeps its sign: the first line starts at −1.
    Picture negative(4, 10);
    Tarnkit::pinstripesForContentDraw(negative.Graphics(), -1);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(painted(negative, 0, y), y == 0 || y == 3 || y == 4 || y == 7 || y == 8) << y;

    // Dark drawing makes them fainter.
    kx::ui::appkit::setCurrentDrawingAppearanceName(QString::fromLatin1(kx::ui::Theme::kDarkAqua));
    Picture dark(4, 10);
    Tarnkit::pinstripesForContentDraw(dark.Graphics(), 6);
    EXPECT_EQ(dark.RGBSurface().Pixel(0, 2), (Color{255, 255, 255, 250}));
}

TEST_F(DrawingTest, AWindowsPinstripesFollowItsAppearance)
{
    auto window = std::make_shared<kx::ui::Window>();
    window->setBounds(100, 100, 200, 120);
    window->Show();
    struct Row {
        const char* appearance;
        quint8 transparency;
    };
    for (const Row& row : {Row{kx::ui::Theme::kDarkAqua, 250}, Row{kx::ui::Theme::kAqua, 170}}) {
        kx::ui::Theme::instance().setAppearance(window->widget(), QString::fromLatin1(row.appearance));
        Picture picture(4, 4);
        Tarnkit::pinstripesForContentDraw(*window, picture.Graphics(), 0);
        EXPECT_EQ(picture.RGBSurface().Pixel(0, 0).transparency, row.transparency) << row.appearance;
    }
}

TEST_F(DrawingTest, APocketIsThreeFadingSeparatorLines)
{
    Picture picture(30, 10);
    Tarnkit::drawPocket(picture.Graphics(), 5, 3, 20);
    const Color separator = Tarnkit::radoColorFromNSColor(AppKit::NSColor_seperatorColorToUse());
    const double opacity = (255 - separator.transparency) / 255.0;
    const double expected[] = {opacity, opacity * 0.35, opacity * 0.15};
    for (int line = 0; line < 3; ++line) {
        const Color pixel = picture.RGBSurface().Pixel(10, 3 + line);
        EXPECT_NEAR((255 - pixel.transparency) / 255.0, expected[line], 0.02) << line;
    }
    EXPECT_FALSE(painted(picture, 10, 2));
    EXPECT_FALSE(painted(picture, 10, 6));
    EXPECT_FALSE(painted(picture, 3, 3));
    // The graphics' state is as it was.
    EXPECT_EQ(picture.Graphics().Transparency(), 0);
}

TEST_F(DrawingTest, HoneycombTilesCoverTheRectangleUnderTheWash)
{
    const int buildsBefore = Tarnkit::detail::honeyCombPatternBuilds();
    // 100 wide from x 10: tiles at 10, 50 and 90 (130 is past 110), in rows at
    // 0 and 70. Each tile's left edge runs down from 11.7 to 35.
    Picture picture(200, 110);
    Tarnkit::fillRectangleWithHoneyCombTexture(picture.Graphics(), 10, 0, 100, 100);
    kxtest::KitDrawingTest::keep(picture.bitmap(), QStringLiteral("honeycomb-part"));
    for (int row : {0, 70}) {
        for (int x : {10, 50, 90})
            EXPECT_EQ(picture.RGBSurface().Pixel(x, row + 20), (Color{255, 255, 255, 0})) << x << " " << row;
        EXPECT_FALSE(painted(picture, 130, row + 20)) << row;
    }
    // The wash: white at 0.8 in the middle, fading out before the edges.
    const Color middle = picture.RGBSurface().Pixel(60, 55);
    EXPECT_EQ(middle.red, 255);
    EXPECT_GT(middle.transparency, 51);
    EXPECT_LT(middle.transparency, 120);
    EXPECT_FALSE(painted(picture, 15, 95));

    // No size: the whole graphics, up to a tile at x 200 and rows down to 70.
    Picture whole(200, 100);
    Tarnkit::fillRectangleWithHoneyCombTexture(whole.Graphics(), 0, 0, 0, 0);
    for (int x : {0, 40, 80, 120, 160})
        EXPECT_EQ(whole.RGBSurface().Pixel(x, 90).transparency, 0) << x;

    // Dark: the lines are the shadow colour at 0.4, and the tile is still the first one built.
    kx::ui::appkit::setCurrentDrawingAppearanceName(QString::fromLatin1(kx::ui::Theme::kDarkAqua));
    Picture dark(200, 110);
    Tarnkit::fillRectangleWithHoneyCombTexture(dark.Graphics(), 10, 0, 100, 100);
    kxtest::KitDrawingTest::keep(dark.bitmap(), QStringLiteral("honeycomb-part-dark"));
    const Color shadow = Tarnkit::radoColorFromNSColor(colorClassSend("shadowColor"));
    const Color line = dark.RGBSurface().Pixel(10, 20);   // far from the wash
    EXPECT_NEAR(line.red, shadow.red, 2);
    EXPECT_NEAR(line.transparency, 255 - 102, 2);
    EXPECT_EQ(Tarnkit::detail::honeyCombPatternBuilds(), std::max(buildsBefore, 1));
}

TEST_F(DrawingTest, StampedTilesMatchTilesStrokedOneByOne)
{
    // Laying one stroked tile along rows must leave the pixels that stroking
    // every tile leaves, at any scale, fraction of a pixel, pen and colour.
    struct Row {
        double scale;
        double x, y;
        double pen;
        Color color;
    };
    const Row rows[] = {
        {1, 0, 0, 1, {255, 255, 255, 0}},
        {2, 10.25, 3.5, 1, {0, 0, 0, 153}},      // translucent, off the pixel grid
        {1.5, 7, 11, 2, {40, 90, 200, 60}},
        {2, -30, -50, 3, {250, 250, 250, 0}},    // starting off the surface
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        QImage images[2];
        for (int stamped = 0; stamped < 2; ++stamped) {
            auto picture = Picture::bitmapForScale(260, 180, row.scale);
            kx::ui::Graphics& g = picture->Graphics();
            g.setDrawingColor(row.color);
            g.setPenSize(row.pen);
            Tarnkit::detail::honeyCombTiles(g, row.x, row.y, row.x + 200, row.y + 150, stamped == 1);
            images[stamped] = picture->bitmap();
        }
        ASSERT_TRUE(hasContent(images[0]));
        int worst = 0;
        for (int y = 0; y < images[0].height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(images[0].constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(images[1].constScanLine(y));
            for (int x = 0; x < images[0].width(); ++x) {
                worst = std::max({worst, std::abs(qAlpha(a[x]) - qAlpha(b[x])), std::abs(qRed(a[x]) - qRed(b[x])),
                                  std::abs(qBlue(a[x]) - qBlue(b[x]))});
            }
        }
        EXPECT_LE(worst, 2);
    }

    // With a transparency of its own the graphics strokes tile by tile.
    Picture faint(100, 100);
    faint.Graphics().setTransparency(50);
    faint.Graphics().setDrawingColor({255, 255, 255, 0});
    Tarnkit::detail::honeyCombTiles(faint.Graphics(), 0, 0, 50, 50, true);
    EXPECT_NEAR(faint.RGBSurface().Pixel(0, 20).transparency, 127, 2);
}

TEST_F(DrawingTest, WindowBackgroundsForALook)
{
    // A window-sized look at the three backgrounds, light and dark.
    for (const char* appearance : {kx::ui::Theme::kAqua, kx::ui::Theme::kDarkAqua}) {
        kx::ui::appkit::setCurrentDrawingAppearanceName(QString::fromLatin1(appearance));
        const QColor base = QColor(QString::fromLatin1(appearance) == QLatin1String(kx::ui::Theme::kAqua) ? "#ececec" : "#323232");
        auto picture = Picture::bitmapForScale(480, 300, 2);
        kx::ui::Graphics& g = picture->Graphics();
        g.setDrawingColor({quint8(base.red()), quint8(base.green()), quint8(base.blue()), 0});
        g.FillRectangle(0, 0, 480, 300);
        Tarnkit::fillRectangleWithHoneyCombTexture(g, 0, 0, 320, 0);
        Tarnkit::pinstripesForContentDraw(g, 0);
        Tarnkit::drawPocket(g, 330, 150, 140);
        const QImage image = picture->bitmap();
        EXPECT_TRUE(kxtest::GuiTest::hasContent(image));
        keep(image, QStringLiteral("backgrounds-") + QString::fromLatin1(appearance));
    }
}

} // namespace
