/*
 * Exercises bitmap context creation, colour and gradient values, the choice of one image out of a
 * source, and the image wrappers, judged by the values the calls report. The image-source cases
 * get their input from sourceOf, which turns width, height and orientation triples into property
 * dictionaries, so they need no picture files. A refused context surfaces as
 * kx::NilObjectException, and its message is also looked for in the captured log.
 */
#include "shared/bridge/Foundation.h"
#include "shared/bridge/gui/CGImage.h"
#include "shared/bridge/gui/CoreGraphics.h"
#include "tests/shared/bridge/LogCapture.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Number.h"

#include <gtest/gtest.h>

namespace CoreGraphics {
namespace {

// An orientation of 0 leaves the key out of the dictionary instead of storing a zero, so the
// source sees an image without that property.
kx::ns::Ref<ImageSource> sourceOf(const QList<std::tuple<int, int, int>>& images)
{
    QList<kx::ns::Ref<kx::ns::Dictionary>> properties;
    for (const auto& [w, h, orientation] : images) {
        QList<std::pair<QString, kx::ns::Ref<kx::ns::Object>>> entries{
            {"PixelWidth", kx::ns::Number::withInteger(w)}, {"PixelHeight", kx::ns::Number::withInteger(h)}};
        if (orientation)
            entries.append({"Orientation", kx::ns::Number::withInteger(orientation)});
        properties.append(kx::ns::Dictionary::make(entries));
    }
    return ImageSource::withProperties(properties);
}

TEST(CoreGraphics, BitmapContextsAskForThePixelFormat)
{
    const auto rgb = ColorSpace::deviceRGB();
    const auto withAlpha = CGBitmapContextMake(10, 5, rgb.get(), 8, true);
    EXPECT_EQ(withAlpha->alphaInfo(), 1u);
    EXPECT_EQ(withAlpha->bytesPerRow(), 40u);
    // Without alpha a pixel still takes four bytes, so ten pixels need 40 bytes a row in both
    // cases.
    const auto without = CGBitmapContextMake(10, 5, rgb.get(), 8, false);
    EXPECT_EQ(without->alphaInfo(), 5u);
    EXPECT_EQ(without->bytesPerRow(), 40u);
    // Four 32-bit components make 16 bytes a pixel and 160 a row; 257 is the float component bit,
    // 256, plus the 1 seen above for alpha.
    const auto floats = CGBitmapContextMake(10, 5, rgb.get(), 32, true);
    EXPECT_EQ(floats->alphaInfo(), 257u);
    EXPECT_EQ(floats->bytesPerRow(), 160u);
    const auto gray = CGBitmapContextMake(10, 5, ColorSpace::deviceGray().get(), 8, false);
    EXPECT_EQ(gray->alphaInfo(), 0u);
    EXPECT_EQ(gray->bytesPerRow(), 10u);
}

TEST(CoreGraphics, RefusedContextsRaiseWithTheirParameters)
{
    kxtest::LogCapture log;
    try {
        CGBitmapContextMake(10, 5, nullptr, 8, true);
        FAIL();
    } catch (const kx::NilObjectException& e) {
        EXPECT_EQ(e.message(), "Failed to create CGBitmapContext {w:10 h:5 d:8 bpr:0 cs:nil ac:0");
    }
    // The log line is the exception's message with the class and method name in front.
    EXPECT_EQ(log.lines.value(0), "CoreGraphics.CGBitmapContextMake Failed to create CGBitmapContext {w:10 h:5 d:8 bpr:0 cs:nil ac:0");
    // Gray with alpha only is refused here, as Quartz may.
    EXPECT_THROW(CGBitmapContextMake(10, 5, ColorSpace::deviceGray().get(), 8, true), kx::NilObjectException);
}

TEST(CoreGraphics, ColoursAndGradients)
{
    // The fourth number of kx::Color runs against Core Graphics alpha: 0 gives 1.0 and 255 gives
    // 0.0.
    EXPECT_EQ(CGColorCreate(kx::Color{255, 0, 0, 0})->alpha(), 1.0);
    EXPECT_EQ(CGColorCreate(kx::Color{0, 0, 0, 255})->alpha(), 0.0);
    EXPECT_EQ(CGColorCreate(kx::Color{255, 51, 0, 0})->green(), 0.2);
    // One location for two colours does not pair up; the gradient ends with 0.0 and 1.0, one for
    // each colour.
    const auto gradient = CGGradientCreateWithColors(ColorSpace::deviceRGB().get(),
        {CGColorCreate({0, 0, 0, 0}), CGColorCreate({255, 255, 255, 0})}, {0.0});
    EXPECT_EQ(gradient->locations(), (QList<double>{0.0, 1.0}));
}

TEST(CoreGraphics, ChoosesImagesOfASource)
{
    Foundation::init();
    // The two 32x32 images tie, and the earlier index is expected.
    EXPECT_EQ(CGImageSourceLargestImage(sourceOf({{16, 16, 0}, {32, 32, 0}, {32, 32, 0}}).get()), 1u);
    // Both images cover 1024 pixels, so this is a tie by area, and index 0 is expected again.
    EXPECT_EQ(CGImageSourceLargestImage(sourceOf({{64, 16, 0}, {32, 32, 0}}).get()), 0u);
    // An empty source also answers 0, so the index alone does not prove that there is an image.
    EXPECT_EQ(CGImageSourceLargestImage(sourceOf({}).get()), 0u);

    std::int64_t orientation = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    // Orientation 6 is a quarter turn, so the stored 100x200 is reported as 200 wide and 100 high.
    EXPECT_EQ(CGImageSourceLargestImageAndDimensions(sourceOf({{100, 200, 6}}).get(), orientation, width, height), 0u);
    EXPECT_EQ(width, 200u);
    EXPECT_EQ(height, 100u);
    EXPECT_EQ(orientation, 6);

    EXPECT_EQ(CGImageSourceClosestMatchingSize(sourceOf({{16, 16, 0}, {64, 64, 0}, {32, 32, 0}}).get(), {32, 32}), 2u);
    // 16 and 48 are both 16 away from 32; the first is expected.
    EXPECT_EQ(CGImageSourceClosestMatchingSize(sourceOf({{16, 16, 0}, {48, 48, 0}}).get(), {32, 32}), 0u);
    EXPECT_FALSE(UTTypeIsLossyFormat("public.png"));
    EXPECT_TRUE(UTTypeIsLossyFormat("public.heic"));
}

TEST(CoreGraphics, ImageWrappers)
{
    const auto empty = Foundation::CGImage::fromPtr(nullptr, true);
    EXPECT_EQ(empty, nullptr);
    Foundation::CGImage none(nullptr, true);
    EXPECT_EQ(none.width(), 0u);
    EXPECT_EQ(none.ptrValue(), nullptr);
    QImage picture(7, 3, QImage::Format_ARGB32);
    // leak gives up the Ref's hold without releasing it. The count is still 1 after fromPtr with
    // false, so the wrapper added no reference of its own.
    kx::ns::Object* owned = copyCGImageInstance(picture).leak();
    const auto image = Foundation::CGImage::fromPtr(owned, false);
    EXPECT_EQ(image->width(), 7u);
    EXPECT_EQ(image->height(), 3u);
    EXPECT_EQ(owned->retainCount(), 1);
}

} // namespace
} // namespace CoreGraphics
