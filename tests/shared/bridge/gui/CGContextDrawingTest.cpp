// Core Graphics drawing on a paint's native context and on a bitmap context:
// an image drawn into a y-up rectangle, the clear blend mode, and saved states.
#include "shared/bridge/gui/CGContextDrawing.h"
#include "shared/bridge/gui/CoreGraphics.h"

#include "platform/ui/art/Graphics.h"

#include <gtest/gtest.h>

namespace {

kx::ns::Ref<CoreGraphics::Image> redImage()
{
    QImage red(2, 2, QImage::Format_ARGB32_Premultiplied);
    red.fill(QColor(255, 0, 0));
    return CoreGraphics::Image::fromImage(red);
}

TEST(CGContextDrawingTest, APaintsNativeContextTakesImagesAndBlendModes)
{
    QImage surface(8, 8, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::white);
    {
        kx::ui::Graphics graphics(&surface);
        const kx::ns::Handle context = graphics.Handle();
        // (0, 0, 4, 4) from the bottom: the bottom-left quarter.
        CoreGraphics::CGContextDrawImage(context, Foundation::NSMakeRect(0, 0, 4, 4), redImage().get());
        CoreGraphics::CGContextSaveGState(context);
        CoreGraphics::CGContextSetBlendMode(context, 16);
        graphics.FillRectangle(6, 0, 2, 2); // cleared, whatever the colour
        CoreGraphics::CGContextRestoreGState(context);
        graphics.setDrawingColor(kx::Color{0, 0, 255, 0});
        graphics.FillRectangle(4, 0, 2, 2); // normal again
        graphics.end();
    }
    EXPECT_EQ(surface.pixelColor(1, 6), QColor(255, 0, 0));
    EXPECT_EQ(surface.pixelColor(1, 1), QColor(255, 255, 255));
    EXPECT_EQ(surface.pixelColor(7, 1).alpha(), 0);
    EXPECT_EQ(surface.pixelColor(5, 1), QColor(0, 0, 255));
    // A handle that is no graphics draws nothing and fails nothing.
    CoreGraphics::CGContextDrawImage(kx::ns::Handle(1), Foundation::NSMakeRect(0, 0, 4, 4), redImage().get());
}

TEST(CGContextDrawingTest, ABitmapContextTakesTheSameDrawing)
{
    auto context = CoreGraphics::CGBitmapContextMake(8, 8, CoreGraphics::ColorSpace::deviceRGB().get(), 8, true);
    ASSERT_TRUE(context);
    context->image().fill(Qt::transparent);
    CoreGraphics::CGContextDrawImage(context.get(), Foundation::NSMakeRect(4, 4, 4, 4), redImage().get());
    EXPECT_EQ(context->image().pixelColor(6, 1), QColor(255, 0, 0));
    EXPECT_EQ(context->image().pixelColor(6, 6).alpha(), 0);
}

// A layer's content lies within its rectangle: a source-atop fill across the
// whole surface tints only what the layer drew, and what lay outside the
// rectangle before the layer began stays as it was.
TEST(CGContextDrawingTest, ATransparencyLayerHoldsItsDrawingInsideItsRectangle)
{
    QImage surface(12, 4, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    {
        kx::ui::Graphics graphics(&surface);
        const kx::ns::Handle context = graphics.Handle();
        graphics.setDrawingColor(kx::Color{0, 255, 0, 0});
        graphics.FillRectangle(0, 0, 4, 4); // already there: the left third
        CoreGraphics::CGContextBeginTransparencyLayerWithRect(context, Foundation::NSMakeRect(6, 0, 4, 4));
        CoreGraphics::CGContextDrawImage(context, Foundation::NSMakeRect(6, 0, 2, 4), redImage().get());
        CoreGraphics::CGContextSetBlendMode(context, 20); // source atop
        graphics.setDrawingColor(kx::Color{0, 0, 255, 0});
        graphics.FillRectangle(0, 0, 12, 4);
        CoreGraphics::CGContextSetBlendMode(context, 0);
        graphics.setDrawingColor(kx::Color{255, 255, 0, 0});
        graphics.FillRectangle(10, 0, 2, 4); // outside the layer: dropped
        CoreGraphics::CGContextEndTransparencyLayer(context);
        graphics.setDrawingColor(kx::Color{255, 255, 0, 0});
        graphics.FillRectangle(11, 0, 1, 4); // after the layer: drawn again
        graphics.end();
    }
    EXPECT_EQ(surface.pixelColor(1, 1), QColor(0, 255, 0)) << "outside the layer, untouched by the fill";
    EXPECT_EQ(surface.pixelColor(6, 1), QColor(0, 0, 255)) << "the layer's image, tinted";
    EXPECT_EQ(surface.pixelColor(9, 1).alpha(), 0) << "inside the layer, where it drew nothing";
    EXPECT_EQ(surface.pixelColor(10, 1).alpha(), 0);
    EXPECT_EQ(surface.pixelColor(11, 1), QColor(255, 255, 0));
}

} // namespace
