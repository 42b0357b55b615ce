/*
 * Puts a small template artwork in a temporary program bundle, lets a LRLBigSurApplication2 load
 * it from there, and checks the result pixel by pixel. The fixture builds the bundle once for the
 * suite, so the tests share its files and the HOME variable it changes. A test gives the layer its
 * settings and calls render() or renderPair(), which lay the layer out, draw it and return the
 * surface as an image. Drawing leaves a transparency layer open and reports it through LROptions;
 * the caller, or the layer drawn next, has to end it.
 */
#include "app/tools/template-icons/LRLBigSurApplication2.h"
#include "app/tools/template-icons/LRLCGImage.h"
#include "app/tools/template-icons/LRLNSImage.h"
#include "app/tools/template-icons/appIconSettings.h"

#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/icons/icnsObject.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/gui/CGContextDrawing.h"
#include "shared/bridge/gui/CoreGraphics.h"

#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Graphics.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using kx::ui::appkit::NSGraphicsContext;

// The drawing code and expected pixels below use literal positions derived from this size: the
// shape runs from a quarter (16) to three quarters (48) of it. The element type in writeIcns is
// tied to it as well, so a new size needs all of these changed together.
constexpr int kArt = 64;
// The test artwork's shape: a centred square of 32 px (16 to 48).
bool inShape(int x, int y) { return x >= 16 && x < 48 && y >= 16 && y < 48; }

// Returns void because ASSERT_TRUE may only be used in such functions. A failed assertion returns
// from this helper alone; the caller carries on with its next statement.
void writeIcns(const QString& path, const QImage& picture)
{
    icnsObject icon;
    auto element = std::make_shared<icnsElement>();
    element->setIdentifier(QStringLiteral("icp6"));   // 64 px PNG
    element->setImage(picture);
    icon.elements.append(element);
    QString error;
    ASSERT_TRUE(icon.writeToICNSFile(kx::FileItem(path), error, QStringLiteral("test"))) << error.toStdString();
}

// A program bundle whose Resources hold a 64-px template artwork: the shape
// in grey with a dark shadow band below it, and the shape alone as the mask.
class TemplateArtwork : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The order matters: HOME has to point into the
    // temporary folder before writeIcns is called, and the artwork and Info.plist are in place
    // before the executable path makes this folder the main bundle. The executable itself is never
    // created; its path is all that is set.
    static void SetUpTestSuite()
    {
        kx::ui::appkit::install();
        IcnsImageReader::registerReader();
        s_dir = new QTemporaryDir;
        // The icns writer compresses through scratch files in the caches
        // folder: a home of its own keeps parallel test processes apart.
        s_home = qgetenv("HOME");
        qputenv("HOME", s_dir->filePath(QStringLiteral("home")).toUtf8());
        QDir().mkpath(s_dir->filePath(QStringLiteral("home/Library/Caches")));
        const QString resources = s_dir->filePath(QStringLiteral("Kestrix.app/Contents/Resources/macOSBS"));
        QDir().mkpath(resources);
        QDir().mkpath(s_dir->filePath(QStringLiteral("Kestrix.app/Contents/MacOS")));
        QFile plist(s_dir->filePath(QStringLiteral("Kestrix.app/Contents/Info.plist")));
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>CFBundleIdentifier</key><string>test.kestrix</string></dict></plist>\n");
        plist.close();
        QImage shadow(kArt, kArt, QImage::Format_ARGB32);
        shadow.fill(Qt::transparent);
        // Copied while still transparent, so the painting below changes one image and not the
        // other.
        QImage mask = shadow;
        {
            // Both painters end with this block, before the images are handed to the writer.
            QPainter painter(&shadow);
            // The band covers y 48 to 53, directly under the square, at about half opacity. Its
            // alpha of 128 lets the tests tell it from the opaque shape and from the empty
            // background.
            painter.fillRect(16, 48, 32, 6, QColor(0, 0, 0, 128));
            painter.fillRect(16, 16, 32, 32, QColor(128, 128, 128));
            QPainter maskPainter(&mask);
            maskPainter.fillRect(16, 16, 32, 32, Qt::black);
        }
        writeIcns(resources + QStringLiteral("/applicationIcon.icns"), shadow);
        writeIcns(resources + QStringLiteral("/applicationTemplateIcon.icns"), mask);
        Foundation::Bundle::setMainExecutablePath(s_dir->filePath(QStringLiteral("Kestrix.app/Contents/MacOS/Kestrix")));
    }
    // Puts the process-wide settings back before the folder they point into is deleted, so tests
    // of other suites in this process don't look for files there.
    static void TearDownTestSuite()
    {
        Foundation::Bundle::setMainExecutablePath(QString());
        qputenv("HOME", s_home);
        delete s_dir;
    }

    // One drawing pass of the layer on a 64-px surface, as the renderer makes it.
    static QImage render(LRLBigSurApplication2& layer, bool& leftOpen)
    {
        QImage surface(kArt, kArt, QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::transparent);
        {
            // Graphics lives in this inner block so that it is finished with the surface before
            // the pixels are converted and returned.
            kx::ui::Graphics graphics(&surface);
            auto context = NSGraphicsContext::withGraphics(&graphics, false);
            // Saved before the new context becomes current and restored before that context is
            // destroyed, so it doesn't remain the current one after the pass.
            NSGraphicsContext::saveGraphicsState();
            NSGraphicsContext::setCurrent(context.get());
            // Layout comes before drawing because it sets the destination rectangle. The surface
            // height goes along with it, since the rectangle is kept in bottom-up coordinates.
            layer.layoutUpdated(Foundation::NSMakeRect(0, 0, kArt, kArt), graphics.Height());
            LROptions options;
            layer.draw(graphics.Handle(), options);
            // Noted before the layer is ended below, so the test can check what draw() itself left
            // behind.
            leftOpen = options.hasTransparencyLayer;
            // With a single layer in the pass nothing drawn later would end it, and what was drawn
            // inside has to be composited onto the surface before the pixels are read.
            if (options.hasTransparencyLayer)
                CoreGraphics::CGContextEndTransparencyLayer(graphics.Handle());
            NSGraphicsContext::restoreGraphicsState();
        }
        return surface.convertToFormat(QImage::Format_ARGB32);
    }

    // The template and one layer above it in one pass; the renderer's end of
    // a transparency layer still open after the last layer.
    static QImage renderPair(LRLBigSurApplication2& below, LRLayer& above)
    {
        QImage surface(kArt, kArt, QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::transparent);
        {
            kx::ui::Graphics graphics(&surface);
            auto context = NSGraphicsContext::withGraphics(&graphics, false);
            NSGraphicsContext::saveGraphicsState();
            NSGraphicsContext::setCurrent(context.get());
            // One options object serves both layers: the flag set by the template is how the layer
            // above learns that a transparency layer is open. A fresh object for each would lose
            // it.
            LROptions options;
            // Bottom layer first. The cast gives both list entries the same pointer type, which
            // the braced list needs.
            for (LRLayer* layer : {static_cast<LRLayer*>(&below), &above}) {
                layer->layoutUpdated(Foundation::NSMakeRect(0, 0, kArt, kArt), graphics.Height());
                layer->draw(graphics.Handle(), options);
            }
            // The layer above must have ended the transparency layer; unlike render(), this pass
            // doesn't do it.
            EXPECT_FALSE(options.hasTransparencyLayer);
            NSGraphicsContext::restoreGraphicsState();
        }
        return surface.convertToFormat(QImage::Format_ARGB32);
    }

    // Made in SetUpTestSuite and deleted in TearDownTestSuite; a plain pointer, so the folder's
    // lifetime follows the suite and not the static objects of the process.
    static QTemporaryDir* s_dir;
    // The HOME value found at the start, kept for TearDownTestSuite.
    static QByteArray s_home;
};

QTemporaryDir* TemplateArtwork::s_dir = nullptr;
QByteArray TemplateArtwork::s_home;

// The colours' own alpha is dropped and 1 passed instead, so fills are opaque. In these tests mode
// 0 is a solid fill with the fore colour, 1 a linear gradient, 2 a radial one, and 3 gives no
// fill.
std::shared_ptr<appIconSettings> settingsWith(int mode, double angle, QColor fore, QColor back)
{
    auto settings = std::make_shared<appIconSettings>();
    settings->setForeColor(CoreGraphics::CGColorCreateGenericRGB(fore.redF(), fore.greenF(), fore.blueF(), 1));
    settings->setBackColor(CoreGraphics::CGColorCreateGenericRGB(back.redF(), back.greenF(), back.blueF(), 1));
    settings->angle = angle;
    settings->setMode(mode);
    return settings;
}

// Compares each channel by itself, alpha included, to absorb the rounding of blending and of the
// premultiplied surface. With the default tolerance an expected 128 accepts 125 to 131.
bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// The constructor alone must find both artworks in the bundle. Fitting 64 px into 512 is a scale
// of 8, and the circle follows the laid-out rectangle: half its side, 256, is the radius, and its
// middle is the centre.
TEST_F(TemplateArtwork, layoutFitsTheArtworkAndKeepsItsCircle)
{
    LRLBigSurApplication2 layer;
    ASSERT_TRUE(layer.bigSurIconWithShadow);
    ASSERT_TRUE(layer.bigSurMask);
    EXPECT_EQ(layer.sRect, Foundation::NSMakeRect(0, 0, kArt, kArt));
    layer.layoutUpdated(Foundation::NSMakeRect(0, 0, 512, 512), 512);
    EXPECT_EQ(layer.dRect, Foundation::NSMakeRect(0, 0, 512, 512));
    EXPECT_EQ(layer.radius(), 256);
    EXPECT_EQ(layer.center(), (Foundation::NSPoint{256, 256}));
}

// Checks all 4096 pixels: 1024 in the shape must be red, 192 in the shadow band must keep their
// half-opaque black, and the other 2880 must stay fully transparent. A fill that leaked by a
// single pixel past the mask would fail.
TEST_F(TemplateArtwork, solidFillCoversExactlyTheShapeAndLeavesTheShadow)
{
    LRLBigSurApplication2 layer;
    layer.settings = settingsWith(0, 0, Qt::red, Qt::blue);
    bool open = false;
    const QImage image = render(layer, open);
    EXPECT_TRUE(open);
    for (int y = 0; y < kArt; ++y)
        for (int x = 0; x < kArt; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (inShape(x, y))
                ASSERT_TRUE(near(pixel, Qt::red)) << x << "," << y;
            else if (x >= 16 && x < 48 && y >= 48 && y < 54)
                ASSERT_TRUE(near(pixel, QColor(0, 0, 0, 128))) << x << "," << y;
            else
                ASSERT_EQ(pixel.alpha(), 0) << x << "," << y;
        }
}

TEST_F(TemplateArtwork, linearGradientRunsFromBackBelowToForeAbove)
{
    LRLBigSurApplication2 layer;
    layer.settings = settingsWith(1, 0, Qt::red, Qt::blue);
    bool open = false;
    QImage image = render(layer, open);
    // The gradient spans the whole 64-px artwork; the shape takes its middle half.
    EXPECT_TRUE(near(image.pixelColor(32, 50), QColor(0, 0, 0, 128))) << "outside the shape: shadow only";
    // Row 16 lies about a quarter of the way down the 64-px gradient and row 47 about three
    // quarters, so neither shows a pure colour. That is why the channels are compared with each
    // other and not with red or blue.
    const QColor top = image.pixelColor(32, 16);
    const QColor bottom = image.pixelColor(32, 47);
    EXPECT_GT(top.red(), top.blue());
    EXPECT_GT(bottom.blue(), bottom.red());

    // The same layer gets new settings, which must take effect at the next draw. At 90 the fore
    // colour is on the left and the back colour on the right.
    layer.settings = settingsWith(1, 90, Qt::red, Qt::blue);
    image = render(layer, open);
    const QColor right = image.pixelColor(47, 32);
    const QColor left = image.pixelColor(16, 32);
    EXPECT_GT(right.blue(), right.red());
    EXPECT_GT(left.red(), left.blue());
}

TEST_F(TemplateArtwork, radialGradientHasTheForeColourInsideTheInnerCircle)
{
    // A full-size shape for this one: the mask must reach the circles.
    LRLBigSurApplication2 layer;
    layer.settings = settingsWith(2, 179.5, Qt::red, Qt::blue);
    bool open = false;
    const QImage image = render(layer, open);
    // Inner circle: radius 16 of the full 32; the shape spans 16 px about the centre.
    EXPECT_TRUE(near(image.pixelColor(32, 32), Qt::red));
    // 8 px from the centre and still within the inner circle, where the fore colour is flat.
    EXPECT_TRUE(near(image.pixelColor(40, 32), Qt::red));
    const QColor corner = image.pixelColor(16, 16);   // 22.6 px out: between the circles
    // 22.6 px is 6.6 px beyond the inner circle, out of the 16 px between the circles: roughly 0.4
    // of the way from red to blue, so both channels must be present.
    EXPECT_GT(corner.blue(), 0);
    EXPECT_GT(corner.red(), 0);
}

TEST_F(TemplateArtwork, withoutAFillOnlyTheArtworksAreDrawnAndTheLayerIsStillHandedOver)
{
    // Here -1 means that no settings are assigned at all and never reaches setMode; 3 is a real
    // mode. Both have to give the same picture.
    for (int mode : {-1, 3}) {
        LRLBigSurApplication2 layer;
        if (mode >= 0)
            layer.settings = settingsWith(mode, 0, Qt::red, Qt::blue);
        bool open = false;
        const QImage image = render(layer, open);
        EXPECT_TRUE(open);
        EXPECT_TRUE(near(image.pixelColor(32, 32), Qt::black));   // the mask over the grey shape
        EXPECT_TRUE(near(image.pixelColor(32, 50), QColor(0, 0, 0, 128)));
    }
}

// The list comparison covers the order of the keys too. Neither mode, angle nor colours are in the
// record, although the layer has settings, and the tag differs from the class name.
TEST_F(TemplateArtwork, recordHoldsItsTagAndTheCommonKeysOnly)
{
    LRLBigSurApplication2 layer;
    layer.settings = settingsWith(2, 10, Qt::red, Qt::blue);
    const auto record = layer.JSONItem();
    EXPECT_EQ(record.keys(), (QStringList{"centerX", "centerY", "scale", "displayName", "identifier", "blending", "_class"}));
    EXPECT_EQ(record.value(QStringLiteral("_class")).toString(), QStringLiteral("LRLBSApp"));
}

} // namespace

namespace {

TEST_F(TemplateArtwork, anImageAboveIsClampedToTheShapeOnlyWhenComposedSourceAtop)
{
    QTemporaryDir dir;
    const QString green = dir.filePath(QStringLiteral("green.png"));
    QImage picture(kArt, kArt, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(green, "PNG"));

    // The name is more than a label: its first word chooses the layer class below and its last
    // character the blending, so rewording a case changes what is tested.
    const struct {
        const char* name;
        bool clamped;
    } cases[] = {{"named image, blending 5", true}, {"named image, blending 2", false}, {"image file, blending 5", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LRLBigSurApplication2 below;
        below.settings = settingsWith(0, 0, Qt::red, Qt::blue);
        // Both kinds are made in each round, but just the one that above points to is loaded and
        // drawn.
        LRLNSImage named;
        LRLCGImage file;
        LRLayer* above = &named;
        if (QByteArray(c.name).startsWith("named")) {
            named.loadImage(green);
            named.blending = QByteArray(c.name).endsWith("5") ? 5 : 2;
        } else {
            file.loadImage(kx::FileItem(green));
            file.blending = 5;   // drawn source-over all the same
            above = &file;
        }
        // Source-atop keeps the alpha of what lies beneath, so the opaque green picture can't
        // appear where the open transparency layer is empty. The shadow pixel staying black shows
        // that the shadow lies outside that transparency layer; otherwise its half-opaque pixels
        // would have been tinted green.
        const QImage image = renderPair(below, *above);
        EXPECT_TRUE(near(image.pixelColor(32, 32), Qt::green));
        if (c.clamped) {
            EXPECT_TRUE(near(image.pixelColor(32, 50), QColor(0, 0, 0, 128)));   // the shadow stays
            EXPECT_EQ(image.pixelColor(4, 4).alpha(), 0);                       // the background too
        } else {
            EXPECT_TRUE(near(image.pixelColor(32, 50), Qt::green));
            EXPECT_TRUE(near(image.pixelColor(4, 4), Qt::green));
        }
    }
}

} // namespace
