// Pictures: representations chosen by size and scale, the pixel surface,
// files written and read, and a sample drawing kept as PNG for people.
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/GraphicsPath.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/RGBSurface.h"

#include "platform/core/RuntimeException.h"

#include "tests/support/GuiFixture.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <cmath>

namespace {

using kx::Color;
using kx::ui::Graphics;
using kx::ui::GraphicsPath;
using kx::ui::Picture;
using kx::ui::PictureRef;

// Draws into pictures and reads single pixels back to see what was drawn. A picture is either a
// bitmap, with a Graphics to draw with and an RGBSurface to read, or an image, which holds bitmaps
// and picks one by the pixels the destination needs. Sizes are in points and surface coordinates
// in pixels, so a bitmap at scale 2 has twice as many pixels each way as points. The fourth value
// of a colour is its transparency: 0 is opaque and 255 is clear.
const Color kPictureRed{255, 0, 0, 0};
const Color kPictureBlue{0, 0, 255, 0};
const Color kGreen{0, 255, 0, 0};

// Makes a square bitmap with one pixel per point and paints all of it, so that any one pixel later
// tells which bitmap was used.
PictureRef filled(int pixels, Color color)
{
    auto picture = std::make_shared<Picture>(pixels, pixels);
    picture->Graphics().setDrawingColor(color);
    picture->Graphics().FillRectangle(0, 0, pixels, pixels);
    return picture;
}

using PictureTest = kxtest::GuiTest;

TEST_F(PictureTest, RepresentationsChosenBySizeAndScale)
{
    // A 16-point image at 16, 32 and 64 pixels, given out of order.
    const PictureRef p16 = filled(16, kPictureRed), p32 = filled(32, kPictureBlue), p64 = filled(64, kGreen);
    // The middle size comes first, so a choice that simply took the first or last entry would fail
    // the rows below.
    Picture image(16, 16, {p32, p16, p64});
    ASSERT_EQ(image.ImageCount(), 3);
    EXPECT_EQ(image.ImageAt(0), p32) << "representations keep their order";

    // Width and height are in points; multiplied by the scale they give the pixels a
    // representation has to cover.
    struct Row {
        double width, height, scale;
        PictureRef expected;
    };
    // 16 × 24 at 2 needs 32 × 48 pixels: the 32-pixel bitmap is too low, so the 64-pixel one is
    // taken. 40 × 40 at 2 needs 80 pixels, which none covers, so the largest has to do.
    const Row rows[] = {
        {16, 16, 1, p16}, {16, 16, 2, p32}, {20, 20, 1, p32},  // the smallest that covers
        {16, 24, 2, p64}, {16, 16, 3, p64}, {40, 40, 2, p64},  // else the largest
        {8, 8, 1, p16},
    };
    // The results are compared as pointers, so the very bitmap that was put in must come back, not
    // an equal copy.
    for (const Row& row : rows)
        EXPECT_EQ(image.BestRepresentation(row.width, row.height, row.scale), row.expected)
            << row.width << " × " << row.height << " at " << row.scale;

    // Drawing picks by the destination's pixels: 16 points at 1× and 2×, and
    // 16 points enlarged to 32 at 1×.
    struct Drawn {
        double scale, size;
        Color expected;
    };
    // The pixels needed are size times scale: 16, 32, 32 and 64, which pick red, blue, blue and
    // green.
    for (const Drawn& d : {Drawn{1, 16, kPictureRed}, Drawn{2, 16, kPictureBlue}, Drawn{1, 32, kPictureBlue}, Drawn{2, 32, kGreen}}) {
        const PictureRef target = Picture::bitmapForScale(32, 32, d.scale);
        target->Graphics().DrawPicture(image, 0, 0, d.size, d.size);
        // Pixel (1, 1) lies inside the drawn area in all four cases, the smallest of which covers
        // 16 pixels.
        EXPECT_EQ(target->RGBSurface().Pixel(1, 1), d.expected) << d.size << " points at " << d.scale;
    }

    // An image adds another image's bitmaps, not the image itself.
    Picture both(16, 16, {});
    both.addRepresentation(std::make_shared<Picture>(16, 16, QList<PictureRef>{p16, p32}));
    // The inner image holds two bitmaps and both are taken over; adding the image as one entry
    // would give a count of 1.
    EXPECT_EQ(both.ImageCount(), 2);
}

TEST_F(PictureTest, ImagesAndBadSizesRaise)
{
    Picture image(16, 16, {filled(16, kPictureRed)});
    // An image has several bitmaps and no single buffer to draw into or read, so both accessors
    // raise even when it holds just one.
    EXPECT_THROW(image.Graphics(), kx::NilObjectException);
    EXPECT_THROW(image.RGBSurface(), kx::NilObjectException);
    EXPECT_THROW(image.ImageAt(1), kx::OutOfBoundsException);
    EXPECT_THROW(image.ImageAt(-1), kx::OutOfBoundsException);
    EXPECT_THROW(image.addRepresentation(nullptr), kx::NilObjectException);
    Picture bitmap(4, 4);
    EXPECT_EQ(bitmap.ImageCount(), 0);
    // A bitmap takes no representations, and says so with the same exception as an image given
    // null.
    EXPECT_THROW(bitmap.addRepresentation(filled(8, kPictureRed)), kx::NilObjectException);
    EXPECT_THROW(Picture(0, 5), kx::OutOfBoundsException);
    EXPECT_THROW(Picture(5, -1), kx::OutOfBoundsException);
    // The factory checks the size in points just as the constructor does; a scale of 2 does not
    // rescue a width of 0.
    EXPECT_THROW(Picture::bitmapForScale(0, 5, 2), kx::OutOfBoundsException);
    // An image with nothing in it draws nothing and converts to nothing.
    Picture empty(16, 16, {});
    // Nothing to choose from is an ordinary answer, null, and not an exception, so callers have to
    // check for it.
    EXPECT_EQ(empty.BestRepresentation(16, 16, 1), nullptr);
    EXPECT_TRUE(empty.toQImage().isNull());
    Picture target(16, 16);
    target.Graphics().DrawPicture(empty, 0, 0);
    // Drawing the empty image leaves the new bitmap as it started, fully transparent.
    EXPECT_EQ(target.RGBSurface().Pixel(0, 0).transparency, 255);
}

TEST_F(PictureTest, DrawPictureSourceAndDestinationRectangles)
{
    // Left half red, right half blue, at 2×: the source is in points.
    const PictureRef source = Picture::bitmapForScale(10, 10, 2);
    source->Graphics().setDrawingColor(kPictureRed);
    source->Graphics().FillRectangle(0, 0, 5, 10);
    source->Graphics().setDrawingColor(kPictureBlue);
    source->Graphics().FillRectangle(5, 0, 5, 10);
    // Width() stays in points while bitmap() is the pixel buffer, 10 × 2 = 20 wide.
    EXPECT_EQ(source->Width(), 10);
    EXPECT_EQ(source->bitmap().width(), 20);

    Picture target(40, 20);
    Graphics& g = target.Graphics();
    // The checks below compare exact colours right up to the corner at (19, 19), so edges must not
    // be blended.
    g.setAntiAlias(false);
    // The first four numbers are the destination, the last four the source. The source starts at 5
    // points, which is pixel 10 of this bitmap; read as pixels it would fall in the red half.
    g.DrawPicture(*source, 0, 0, 20, 20, 5, 0, 5, 10);   // the blue half, stretched
    g.DrawPicture(*source, 20, 0);                        // all of it, natural size
    auto& surface = target.RGBSurface();
    EXPECT_EQ(surface.Pixel(1, 1), kPictureBlue);
    EXPECT_EQ(surface.Pixel(19, 19), kPictureBlue);
    // At natural size the source covers x 20 to 29 and y 0 to 9: red up to 24, blue from 25. So x
    // = 31 and y = 12 must both still be clear.
    EXPECT_EQ(surface.Pixel(22, 5), kPictureRed);
    EXPECT_EQ(surface.Pixel(27, 5), kPictureBlue);
    EXPECT_EQ(surface.Pixel(31, 5).transparency, 255);
    EXPECT_EQ(surface.Pixel(22, 12).transparency, 255);

    // A picture drawn into itself draws from its pixels as they were.
    g.DrawPicture(target, 0, 10, 40, 10);
    // The whole 40 × 20 picture was squeezed into its lower half, so row 12 comes from around row
    // 4, where column 22 was red. The same pixel was clear before.
    EXPECT_EQ(surface.Pixel(22, 12), kPictureRed);
}

TEST_F(PictureTest, PixelSurfaceRoundTrip)
{
    Picture picture(8, 4);
    auto& surface = picture.RGBSurface();
    EXPECT_EQ(surface.Width(), 8);
    EXPECT_EQ(surface.Height(), 4);
    // Four opaque colours and two translucent ones, which take different checks when they are read
    // back.
    const Color colours[] = {
        {0, 0, 0, 0}, {255, 255, 255, 0}, {18, 52, 86, 0}, {200, 100, 50, 0}, {255, 128, 0, 127}, {10, 200, 30, 200},
    };
    for (int i = 0; i < int(std::size(colours)); ++i)
        surface.setPixel(i, 1, colours[i]);
    for (int i = 0; i < int(std::size(colours)); ++i) {
        const Color seen = surface.Pixel(i, 1);
        if (colours[i].transparency == 0) {
            EXPECT_EQ(seen, colours[i]) << i;
        } else {
            // Premultiplied storage: the transparency is exact, colours nearly.
            EXPECT_EQ(seen.transparency, colours[i].transparency) << i;
            // With transparency 200 the alpha is 55, so a blue of 30 is stored as 30 × 55 / 255,
            // about 6, and comes back as about 28. That rounding is why a difference of 2 is
            // allowed.
            EXPECT_NEAR(seen.red, colours[i].red, 2) << i;
            EXPECT_NEAR(seen.green, colours[i].green, 2) << i;
            EXPECT_NEAR(seen.blue, colours[i].blue, 2) << i;
        }
    }
    EXPECT_EQ(surface.Pixel(7, 3).transparency, 255) << "a new bitmap is transparent";

    // Rows are premultiplied ARGB.
    surface.scanLine(2)[3] = qPremultiply(qRgba(0, 0, 255, 255));
    // The raw row is indexed by row and then column, while Pixel takes x first: row 2, entry 3 is
    // Pixel(3, 2). The alpha of 255 reads back as transparency 0.
    EXPECT_EQ(surface.Pixel(3, 2), kPictureBlue);

    // The surface sees drawing done before it, and drawing after it keeps
    // what was set through it.
    picture.Graphics().setDrawingColor(kPictureRed);
    picture.Graphics().FillRectangle(0, 0, 2, 4);
    // This pixel was set to black through the surface earlier, so red here shows that the surface
    // sees the later drawing.
    EXPECT_EQ(surface.Pixel(0, 1), kPictureRed);
    surface.setPixel(7, 0, kGreen);
    picture.Graphics().FillRectangle(6, 3, 1, 1);
    // The same surface reference serves throughout, so neither writing through it nor drawing
    // afterwards may leave it looking at an old buffer.
    EXPECT_EQ(surface.Pixel(7, 0), kGreen);
    EXPECT_EQ(surface.Pixel(6, 3), kPictureRed);
    // A copy taken earlier does not change with later drawing.
    const QImage before = picture.toQImage();
    // QImage shares its data between copies, so this fill must not reach the copy. Pixel (5, 3)
    // had not been drawn on when the copy was taken.
    picture.Graphics().FillRectangle(0, 0, 8, 4);
    EXPECT_EQ(qAlpha(before.pixel(5, 3)), 0);

    // Valid x runs from 0 to 7 and y from 0 to 3; each pair steps just past one of the four edges.
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{8, 0}, std::pair{0, 4}, std::pair{0, -1}}) {
        EXPECT_THROW(surface.Pixel(x, y), kx::OutOfBoundsException) << x << ", " << y;
        EXPECT_THROW(surface.setPixel(x, y, kPictureRed), kx::OutOfBoundsException) << x << ", " << y;
    }
    EXPECT_THROW(surface.scanLine(4), kx::OutOfBoundsException);
}

TEST_F(PictureTest, SaveAndOpenFiles)
{
    // 6 × 4 points at scale 2 give a file of 12 × 8 pixels, with the colour changing at pixel 6.
    const PictureRef picture = Picture::bitmapForScale(6, 4, 2);
    picture->Graphics().setDrawingColor(Color{255, 0, 0, 100});
    picture->Graphics().FillRectangle(0, 0, 3, 4);
    picture->Graphics().setDrawingColor(kPictureBlue);
    picture->Graphics().FillRectangle(3, 0, 3, 4);
    const QString png = m_sandbox.path(QStringLiteral("pic.png"));
    picture->Save(png, Picture::Format::PNG);

    // python3 reads the header and the resolution chunk as another reader.
    const kxtest::ProgramResult python = kxtest::runProgram(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import struct,sys\n"
                        "d=open(sys.argv[1],'rb').read()\n"
                        "assert d[:8]==b'\\x89PNG\\r\\n\\x1a\\n'\n"
                        "w,h,depth,kind=struct.unpack('>IIBB',d[16:26])\n"
                        "i=d.index(b'pHYs')\n"
                        "x,y,unit=struct.unpack('>IIB',d[i+4:i+13])\n"
                        "print(w,h,depth,kind,x,y,unit)\n"),
         png});
    // A wrong signature or a missing pHYs chunk makes the script raise and end with an error, so
    // it is caught here with Python's own message. The expected 5669 is 144 / 0.0254, rounded.
    ASSERT_TRUE(python.ok()) << python.errText().toStdString();
    // 12 × 8 pixels, 8 bits, colour with alpha, 144 dpi in pixels per metre.
    EXPECT_EQ(python.outText().trimmed(), QStringLiteral("12 8 8 6 5669 5669 1"));

    const PictureRef opened = Picture::Open(png);
    EXPECT_EQ(opened->Width(), 12) << "a file opens as one pixel per point";
    // The file keeps whole pixels per metre: 5669 × 0.0254 is 143.993, hence the tolerance and not
    // an exact 144.
    EXPECT_NEAR(opened->HorizontalResolution(), 144, 0.01);
    EXPECT_EQ(opened->RGBSurface().Pixel(11, 7), kPictureBlue);
    EXPECT_EQ(opened->RGBSurface().Pixel(0, 0).transparency, 100);

    const QString jpeg = m_sandbox.path(QStringLiteral("pic.jpg"));
    picture->Save(jpeg, Picture::Format::JPEG, 95);
    // JPEG is lossy and has no alpha channel, so the blue is held to limits and the pixel must
    // come back opaque. Pixel (10, 4) lies well inside the blue half.
    const Color blue = Picture::Open(jpeg)->RGBSurface().Pixel(10, 4);
    EXPECT_LT(blue.red, 40);
    EXPECT_GT(blue.blue, 215);
    EXPECT_EQ(blue.transparency, 0);

    // The three failures below are told apart: a missing file and an unwritable path raise
    // IOException, while a file that opens but holds no picture raises UnsupportedFormatException.
    EXPECT_THROW(Picture::Open(m_sandbox.path(QStringLiteral("missing.png"))), kx::IOException);
    QFile text(m_sandbox.path(QStringLiteral("text.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_THROW(Picture::Open(text.fileName()), kx::UnsupportedFormatException);
    EXPECT_THROW(picture->Save(m_sandbox.path(QStringLiteral("no/such/folder/x.png")), Picture::Format::PNG), kx::IOException);
}

TEST_F(PictureTest, QtConversionsCarryTheScale)
{
    Picture image(16, 16, {filled(16, kPictureRed), filled(32, kPictureBlue)});
    // 16 points at 2 ask for 32 pixels, so the blue bitmap is taken, and the ratio of 2 keeps its
    // size at 16 points for Qt.
    const QImage twice = image.toQImage(2);
    EXPECT_EQ(twice.width(), 32);
    EXPECT_DOUBLE_EQ(twice.devicePixelRatio(), 2);
    EXPECT_EQ(image.toQPixmap(1).width(), 16);
    const QIcon icon = image.toQIcon();
    // The icon has to carry both bitmaps: the same 16-point request gives blue at ratio 2 and red
    // at 1.
    EXPECT_EQ(icon.pixmap(QSize(16, 16), 2.0).toImage().pixelColor(4, 4), QColor(Qt::blue));
    EXPECT_EQ(icon.pixmap(QSize(16, 16), 1.0).toImage().pixelColor(4, 4), QColor(Qt::red));

    QImage small(14, 14, QImage::Format_ARGB32), large(28, 28, QImage::Format_ARGB32);
    small.fill(Qt::red);
    large.fill(Qt::blue);
    // The size is given in points, so each image's scale follows from its pixels: 14 / 14 = 1 and
    // 28 / 14 = 2.
    const PictureRef fromImages = Picture::fromQImages(14, 14, {small, large});
    ASSERT_EQ(fromImages->ImageCount(), 2);
    EXPECT_EQ(fromImages->BestRepresentation(14, 14, 2)->RGBSurface().Pixel(27, 27), kPictureBlue);
    EXPECT_EQ(fromImages->ImageAt(1)->Width(), 14) << "each representation has the image's size in points";
    EXPECT_DOUBLE_EQ(fromImages->ImageAt(1)->scale(), 2);

    QImage source(10, 6, QImage::Format_RGB32);
    source.fill(Qt::green);
    source.setDevicePixelRatio(2);
    const PictureRef fromQt = Picture::fromQImage(source);
    // The 10 pixels at a ratio of 2 make 5 points, and the resolution is 72 × 2 = 144. Pixels keep
    // their own coordinates, so (9, 5) is the last one.
    EXPECT_EQ(fromQt->Width(), 5);
    EXPECT_DOUBLE_EQ(fromQt->HorizontalResolution(), 144);
    EXPECT_EQ(fromQt->RGBSurface().Pixel(9, 5), kGreen);
}

// A pill badge as the list rows draw them: a round rectangle as high as its
// corners, the text centred on its baseline; the cut-out style clears the
// letters out of the pill.
void drawBadge(Graphics& g, double x, double y, const QString& caption, Color fill, bool cutOut)
{
    // The font comes first because every measurement below depends on it.
    g.setTextFont(QStringLiteral("SmallSystem"));
    g.setBold(true);
    const double h = g.TextHeight() + 6;
    // Never narrower than high, so a single digit gets a round badge and only longer captions
    // stretch it.
    const double w = std::max(g.TextWidth(caption) + 6, h);
    g.setDrawingColor(fill);
    g.FillRoundRectangle(x, y, w, h, h, h);
    g.setDrawingColor(Color{255, 255, 255, 0});
    // DrawText places text by its baseline. The 3 is half of the 6 added to the height, leaving
    // equal room above and below.
    const double baseline = y + g.TextAscent() + 3;
    if (!cutOut) {
        g.DrawText(caption, x + (w - g.TextWidth(caption)) / 2, baseline);
        return;
    }
    auto* painter = g.nativePainter();
    // In Clear mode the glyphs erase whatever they cover, so the white set above plays no part in
    // this style. The ground under the pill is erased along with it.
    painter->setCompositionMode(QPainter::CompositionMode_Clear);
    g.DrawText(caption, x + (w - g.TextWidth(caption)) / 2, baseline);
    // The painter belongs to the Graphics and outlives this call; left in Clear mode, it would
    // make later drawing erase too.
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Works in points throughout and takes its size from the Graphics, so the same calls serve both
// scales. Colour, font and pen carry over from one part to the next unless they are set between
// SaveState and RestoreState.
void drawSample(Graphics& g)
{
    const double width = g.Width(), height = g.Height();
    g.setDrawingColor(Color{236, 236, 236, 0});
    g.FillRectangle(0, 0, width, height);
    // Pinstripes: white lines two points thick every four points.
    g.SaveState();
    g.setDrawingColor(Color{255, 255, 255, 170});
    // Set inside the saved state, so the separator lines further down get the earlier pen back.
    g.setPenSize(2);
    for (double y = 0; y <= 60; y += 4)
        g.DrawLine(0, y, width, y);
    g.RestoreState();
    // Honeycomb tiles, stroked as one open path per tile.
    GraphicsPath tile;
    tile.MoveToPoint(20, 0);
    tile.AddLineToPoint(40, 11.666666666666666);
    // A move in mid-path starts a new piece without joining it to the last. It skips the tile's
    // right side, from (40, 11.67) to (40, 35), which the next tile draws as its left side.
    tile.MoveToPoint(40, 35);
    tile.AddLineToPoint(20, 46.666666666666664);
    tile.AddLineToPoint(0, 35);
    tile.AddLineToPoint(0, 11.666666666666666);
    tile.AddLineToPoint(20, 0);
    tile.MoveToPoint(20, 46.666666666666664);
    tile.AddLineToPoint(20, 70);
    g.SaveState();
    // The clip is set before the origin moves, so it is in the drawing's own coordinates: y from
    // 64 to 140. Two rows of 70 would otherwise reach 204.
    g.ClipToRectangle(0, 64, width, 76);
    g.setDrawingColor(Color{150, 150, 150, 0});
    g.Translate(0, 64);
    for (int row = 0; row < 2; ++row) {
        g.SaveState();
        for (double x = 0; x <= width; x += 40) {
            g.DrawPath(tile);
            g.Translate(40, 0);
        }
        // Undoes the steps to the right, so the next row starts at the left edge again, and only
        // the move down by 70 adds up.
        g.RestoreState();
        g.Translate(0, 70);
    }
    g.RestoreState();
    // Separator lines fading out, one point apart.
    g.setDrawingColor(Color{120, 120, 120, 0});
    g.DrawLine(0, 62, width, 62);
    // Applies to all drawing that follows, not just to this line, so it goes back to 0 before the
    // badges.
    g.setTransparency(65);
    g.DrawLine(0, 63, width, 63);
    g.setTransparency(0);
    // Badges, a focus ring, an oval and text.
    drawBadge(g, 10, 10, QStringLiteral("3"), Color{255, 59, 48, 0}, false);
    drawBadge(g, 40, 10, QStringLiteral("1,234"), Color{255, 59, 48, 0}, false);
    drawBadge(g, 100, 10, QStringLiteral("42"), Color{0, 122, 255, 0}, true);
    g.setDrawingColor(Color{0, 122, 255, 60});
    g.setPenSize(3);
    g.DrawRoundRectangle(140, 6, 70, 28, 12, 12);
    g.setPenSize(1);
    g.setDrawingColor(Color{52, 199, 89, 0});
    g.FillOval(150, 40, 20, 20);
    g.setDrawingColor(Color{0, 0, 0, 0});
    g.setTextFont(QStringLiteral("System"));
    g.setBold(false);
    g.setUnderline(true);
    g.DrawText(QStringLiteral("Authority Intermediate Certificates"), 10, 52, 130, true);
    g.setUnderline(false);
    g.setItalic(true);
    g.DrawText(QStringLiteral("Wrapped text breaks between its words"), 180, 52, 60);
}

TEST_F(PictureTest, SampleDrawingAtBothScales)
{
    // Unset or empty means no files are written; the checks on the drawing run either way.
    const QString folder = qEnvironmentVariable("KX_SCREENSHOT_DIR");
    for (double scale : {1.0, 2.0}) {
        const PictureRef sample = Picture::bitmapForScale(260, 140, scale);
        drawSample(sample->Graphics());
        EXPECT_TRUE(hasContent(sample->bitmap()));
        EXPECT_EQ(sample->bitmap().width(), int(260 * scale));
        // The cut-out badge's letters are holes through the pill.
        auto& surface = sample->RGBSurface();
        int holes = 0;
        // The area is given in points around the "42" drawn at (100, 10) and then scaled: at 2 it
        // covers y 24 to 43 and x 206 to 249.
        for (int y = int(12 * scale); y < int(22 * scale); ++y)
            for (int x = int(103 * scale); x < int(125 * scale); ++x)
                holes += surface.Pixel(x, y).transparency > 200 ? 1 : 0;
        // Ground and pill are opaque, so only erased pixels can exceed 200, and the half-covered
        // edges of letters are left out. The count is a low minimum because glyph shapes vary with
        // the font.
        EXPECT_GT(holes, 10) << "at " << scale;
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            sample->Save(QDir(folder).filePath(QStringLiteral("graphics-sample-%1x.png").arg(int(scale))), Picture::Format::PNG);
        }
    }
}

} // namespace
