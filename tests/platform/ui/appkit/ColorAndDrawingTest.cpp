// Colours by name in both appearances, colour objects and their messages,
// and the graphics-context stack at pixels: NSRectFill in and out of a
// flipped context, NSRectFillUsingOperation's source atop (the source's alpha
// stays), drawInRect:fromRect:operation:fraction: with copy and source over,
// an image's lockFocus, and blend mode 16 clearing a framework graphics.
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/appkit/NSImage.h"
#include "tests/platform/ui/appkit/AppKitTestSupport.h"
#include "tests/support/GuiFixture.h"

#include <QPainter>

using namespace appkittest;
using kx::ui::Theme;
using kx::ui::appkit::NSColor;
using kx::ui::appkit::NSGraphicsContext;
using kx::ui::appkit::NSImage;

namespace {

class ColorAndDrawingTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
    }
    void TearDown() override
    {
        kx::ui::appkit::setCurrentDrawingAppearanceName({});
        GuiTest::TearDown();
    }
};

QColor resolved(const QVariant& color)
{
    auto* object = kx::ui::appkit::colorFromValue(color);
    return object ? object->resolved() : QColor();
}

QImage transparent(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Draws with `body` inside a context on the image, as drawing code brackets it.
template <typename Body>
void drawInto(QImage& image, bool flipped, Body body)
{
    auto context = NSGraphicsContext::withImage(&image, flipped);
    send("NSGraphicsContext", "saveGraphicsState");
    send("NSGraphicsContext", "setCurrentContext:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(context.get()))});
    body();
    send("NSGraphicsContext", "restoreGraphicsState");
    context->finish();
}

TEST_F(ColorAndDrawingTest, SystemColoursFollowTheDrawingAppearance)
{
    for (const char* name : {"labelColor", "controlAccentColor", "textBackgroundColor", "systemRedColor", "separatorColor"}) {
        SCOPED_TRACE(name);
        const QVariant color = send("NSColor", name);
        EXPECT_EQ(handle(color), handle(send("NSColor", name))); // one object per name
        for (const char* appearance : {Theme::kAqua, Theme::kDarkAqua}) {
            kx::ui::appkit::setCurrentDrawingAppearanceName(QLatin1String(appearance));
            EXPECT_EQ(resolved(color), kx::ui::toQColor(*Theme::instance().color(QLatin1String(name), QLatin1String(appearance))));
            const QVariantList components = sendTo(sendTo(color, "colorUsingColorSpace:", {QVariant()}), "getRed:green:blue:alpha:").toList();
            ASSERT_EQ(components.size(), 4);
            EXPECT_NEAR(components[0].toDouble(), resolved(color).redF(), 1e-6);
        }
    }
    // The two appearances differ where they should.
    kx::ui::appkit::setCurrentDrawingAppearanceName(QLatin1String(Theme::kAqua));
    const QColor light = resolved(send("NSColor", "labelColor"));
    kx::ui::appkit::setCurrentDrawingAppearanceName(QLatin1String(Theme::kDarkAqua));
    EXPECT_NE(resolved(send("NSColor", "labelColor")), light);
    // Lists are NSArrays of two colours, each taking its value as it is read.
    const QVariant rows = send("NSColor", "alternatingContentBackgroundColors");
    EXPECT_EQ(sendTo(rows, "count").toInt(), 2);
    const QVariant second = sendTo(rows, "objectAtIndex:", {1});
    for (const char* appearance : {Theme::kAqua, Theme::kDarkAqua}) {
        kx::ui::appkit::setCurrentDrawingAppearanceName(QLatin1String(appearance));
        EXPECT_EQ(resolved(second), kx::ui::toQColor(Theme::instance().colors(QStringLiteral("alternatingContentBackgroundColors"),
                                                                              QLatin1String(appearance)).value(1)));
    }
    EXPECT_TRUE(sendTo(second, "isEqual:", {sendTo(send("NSColor", "alternatingContentBackgroundColors"), "objectAtIndex:", {1})}).toBool());
    EXPECT_FALSE(sendTo(second, "isEqual:", {sendTo(rows, "objectAtIndex:", {0})}).toBool());
    // NSAppearance follows the drawing appearance.
    EXPECT_EQ(sendTo(send("NSAppearance", "currentAppearance"), "name").toString(), QLatin1String(Theme::kDarkAqua));
    send("NSAppearance", "setCurrentAppearance:", {send("NSAppearance", "appearanceNamed:", {QLatin1String(Theme::kAqua)})});
    EXPECT_EQ(kx::ui::appkit::currentDrawingAppearanceName(), QLatin1String(Theme::kAqua));

    // Fixed colours: components, alpha, equality; a pattern has no RGB form.
    const QVariant half = send("NSColor", "colorWithCalibratedRed:green:blue:alpha:", {1.0, 0.5, 0.0, 0.25});
    EXPECT_NEAR(sendTo(half, "alphaComponent").toDouble(), 0.25, 1e-4); // 16 bits a component
    EXPECT_TRUE(sendTo(half, "isEqual:", {send("NSColor", "colorWithSRGBRed:green:blue:alpha:", {1.0, 0.5, 0.0, 0.25})}).toBool());
    const QVariant pattern = send("NSColor", "colorWithPatternImage:", {kx::ui::appkit::imageValue(transparent(2, 2))});
    EXPECT_EQ(sendTo(pattern, "colorUsingColorSpace:", {QVariant()}), QVariant());
}

TEST_F(ColorAndDrawingTest, FillsLandBottomUpUnlessFlipped)
{
    QImage image = transparent(4, 4);
    drawInto(image, false, [] {
        sendTo(send("NSColor", "colorWithRed:green:blue:alpha:", {1.0, 0.0, 0.0, 1.0}), "set");
        kx::ui::appkit::NSRectFill(QRectF(0, 0, 1, 1));
    });
    EXPECT_EQ(image.pixelColor(0, 3), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);

    QImage flipped = transparent(4, 4);
    drawInto(flipped, true, [] {
        sendTo(send("NSColor", "colorWithRed:green:blue:alpha:", {0.0, 0.0, 1.0, 1.0}), "set");
        kx::ui::appkit::NSRectFill(QRectF(0, 0, 1, 1));
    });
    EXPECT_EQ(flipped.pixelColor(0, 0), QColor(0, 0, 255));
    // Without a current context nothing is drawn and nothing fails.
    kx::ui::appkit::NSRectFill(QRectF(0, 0, 1, 1));
    EXPECT_EQ(NSGraphicsContext::current(), nullptr);
}

TEST_F(ColorAndDrawingTest, SourceAtopKeepsTheSourcesAlphaAndImagesComposite)
{
    // A source: opaque red left half, 50 % red top-right, transparent bottom-right.
    QImage source = transparent(4, 4);
    {
        QPainter painter(&source);
        painter.fillRect(0, 0, 2, 4, QColor(255, 0, 0));
        painter.fillRect(2, 0, 2, 2, QColor(255, 0, 0, 128));
    }
    auto image = NSImage::fromQImage(source);

    // What colourising does: copy the source, then fill atop with the colour.
    QImage tinted = transparent(4, 4);
    drawInto(tinted, false, [&] {
        kx::ns::sendMessage(image.get(), "drawInRect:fromRect:operation:fraction:", {QRectF(0, 0, 4, 4), QRectF(0, 0, 4, 4), 1, 1.0});
        sendTo(send("NSColor", "colorWithRed:green:blue:alpha:", {0.0, 0.0, 1.0, 1.0}), "set");
        kx::ui::appkit::NSRectFillUsingOperation(QRectF(0, 0, 4, 4), 5);
    });
    EXPECT_EQ(tinted.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_NEAR(tinted.pixelColor(3, 0).alpha(), 128, 1);
    EXPECT_EQ(tinted.pixelColor(3, 0).blue(), 255);
    EXPECT_EQ(tinted.pixelColor(3, 3).alpha(), 0);

    // Source over at half strength onto white; copy replaces, transparency and all.
    QImage over(4, 4, QImage::Format_ARGB32_Premultiplied);
    over.fill(Qt::white);
    drawInto(over, false, [&] {
        kx::ns::sendMessage(image.get(), "drawInRect:fromRect:operation:fraction:", {QRectF(0, 0, 4, 4), QRectF(), 2, 0.5});
    });
    EXPECT_NEAR(over.pixelColor(0, 0).green(), 128, 2);
    EXPECT_EQ(over.pixelColor(3, 3), QColor(255, 255, 255));
    drawInto(over, false, [&] {
        kx::ns::sendMessage(image.get(), "drawInRect:fromRect:operation:fraction:", {QRectF(0, 0, 4, 4), QRectF(), 1, 1.0});
    });
    EXPECT_EQ(over.pixelColor(3, 3).alpha(), 0);

    // A source rectangle is y up in the image: its bottom half lands where drawn.
    QImage part = transparent(4, 4);
    drawInto(part, false, [&] {
        kx::ns::sendMessage(image.get(), "drawInRect:fromRect:operation:fraction:", {QRectF(0, 2, 4, 2), QRectF(0, 0, 4, 2), 1, 1.0});
    });
    EXPECT_EQ(part.pixelColor(3, 0).alpha(), 0); // the source's transparent bottom-right, now at the top
    EXPECT_EQ(part.pixelColor(0, 0), QColor(255, 0, 0));
}

TEST_F(ColorAndDrawingTest, LockFocusDrawsANewRepresentationAndScaledPaddingKeepsFractions)
{
    QImage wide = transparent(32, 16);
    wide.fill(QColor(0, 128, 0));
    auto source = NSImage::fromQImage(wide);
    // The source drawn into a 16×16 image at (0, 4) 16×8, the rest transparent.
    const QVariant made = send("NSImage", "alloc");
    sendTo(made, "initWithSize:", {QSizeF(16, 16)});
    sendTo(made, "lockFocus");
    kx::ns::sendMessage(source.get(), "drawInRect:fromRect:operation:fraction:", {QRectF(0, 4, 16, 8), QRectF(0, 0, 32, 16), 1, 1.0});
    sendTo(made, "unlockFocus");
    NSImage* result = kx::ui::appkit::imageFromValue(made);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->size(), QSizeF(16, 16));
    const QImage pixels = result->bestImage(1.0);
    ASSERT_EQ(pixels.size(), QSize(16, 16));
    EXPECT_EQ(pixels.pixelColor(8, 8), QColor(0, 128, 0));
    EXPECT_EQ(pixels.pixelColor(8, 1).alpha(), 0);
    EXPECT_EQ(pixels.pixelColor(8, 14).alpha(), 0);
    EXPECT_EQ(NSGraphicsContext::current(), nullptr); // the stack is back where it was
    sendTo(made, "release");
}

TEST_F(ColorAndDrawingTest, BlendModeClearEmptiesAFrameworkGraphics)
{
    QImage surface = transparent(10, 10);
    kx::ui::Graphics graphics(&surface);
    graphics.setDrawingColor(kx::Color{0, 0, 255, 0});
    graphics.FillRectangle(0, 0, 10, 10);
    kx::ui::appkit::setContextBlendMode(graphics.Handle(), 16);
    graphics.FillRectangle(0, 0, 5, 10);
    kx::ui::appkit::setContextBlendMode(graphics.Handle(), 0);
    graphics.FillRectangle(0, 0, 2, 2);
    graphics.end();
    EXPECT_EQ(surface.pixelColor(3, 5).alpha(), 0);
    EXPECT_EQ(surface.pixelColor(8, 5), QColor(0, 0, 255));
    EXPECT_EQ(surface.pixelColor(1, 1), QColor(0, 0, 255));
}

} // namespace
