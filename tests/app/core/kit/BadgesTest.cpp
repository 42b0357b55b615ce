// Badges: nothing for a blank caption; sizes by style (the margin of the
// shadow and the glow, the circle of a short caption, the text-only line);
// the double representation exactly twice the standard one; the letters
// cut out of style 5; the shadow falling downward.
#include "app/core/kit/Badges.h"

#include "tests/app/core/kit/KitDrawingSupport.h"

#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/RGBSurface.h"

#include <QPainter>

#include <cmath>

namespace {

using kx::Color;
using kx::ui::Picture;
using Tarnkit::TWBadgeStyle;

class BadgesTest : public kxtest::KitDrawingTest {};

const Color kRed{255, 59, 48, 0};
const Color kWhite{255, 255, 255, 0};

std::shared_ptr<Picture> badge(const QString& caption, TWBadgeStyle style, double extraHeight = 6, double extraWidth = 6)
{
    return Tarnkit::TWMakeBadge(caption, QStringLiteral("SmallSystem"), 0, kRed, kWhite, true, style, extraHeight, extraWidth);
}

struct TextMeasure {
    double width;
    double lineHeight;
};

TextMeasure measure(const QString& caption)
{
    Picture scratch(10, 10);
    kx::ui::Graphics& g = scratch.Graphics();
    g.setTextFont(QStringLiteral("SmallSystem"));
    g.setBold(true);
    return {g.TextWidth(caption), g.TextHeight()};
}

TEST_F(BadgesTest, BlankCaptionsMakeNoBadge)
{
    for (const QString& caption : {QString(), QStringLiteral("   "), QStringLiteral("\t\n")})
        EXPECT_EQ(badge(caption, TWBadgeStyle::pill), nullptr);
}

TEST_F(BadgesTest, SizesFollowTheStyle)
{
    const TextMeasure one = measure(QStringLiteral("7"));
    const double h = one.lineHeight + 6;
    // A single digit plus 6 is narrower than the badge is high: a circle.
    ASSERT_LT(one.width + 6, h);
    const int circle = int(std::ceil(h));
    struct Row {
        TWBadgeStyle style;
        QSize size;
    };
    const Row rows[] = {
        {TWBadgeStyle::textOnly, QSize(int(std::ceil(std::max(one.width + 6, one.lineHeight))), int(std::ceil(one.lineHeight)))},
        {TWBadgeStyle::pill, QSize(circle, circle)},
        {TWBadgeStyle::pillOutlined, QSize(circle, circle)},
        {TWBadgeStyle::pillShadow, QSize(circle + 4, circle + 4)},
        {TWBadgeStyle::pillGlow, QSize(circle + 4, circle + 4)},
        {TWBadgeStyle::pillCutOut, QSize(circle, circle)},
    };
    for (const Row& row : rows) {
        std::shared_ptr<Picture> image = badge(QStringLiteral("7"), row.style);
        ASSERT_NE(image, nullptr);
        SCOPED_TRACE(int(row.style));
        EXPECT_EQ(QSize(image->Width(), image->Height()), row.size);
        ASSERT_EQ(image->ImageCount(), 2);
        EXPECT_EQ(image->ImageAt(0)->bitmap().size(), row.size);
        EXPECT_EQ(image->ImageAt(1)->bitmap().size(), row.size * 2);
    }

    // A long caption is as wide as its text plus the extra width; its blanks count.
    const TextMeasure wide = measure(QStringLiteral(" 1,234 "));
    std::shared_ptr<Picture> image = badge(QStringLiteral(" 1,234 "), TWBadgeStyle::pill);
    EXPECT_EQ(image->Width(), int(std::ceil(wide.width + 6)));
    EXPECT_GT(wide.width, measure(QStringLiteral("1,234")).width);
}

TEST_F(BadgesTest, ThePillIsCentredAndTheDoubleShowsTheSameDrawing)
{
    std::shared_ptr<Picture> image = badge(QStringLiteral("12"), TWBadgeStyle::pill);
    Picture& standard = *image->ImageAt(0);
    Picture& doubled = *image->ImageAt(1);
    const int w = image->Width();
    const int h = image->Height();
    // Filled red at the middle of the left end, clear outside the round corners.
    EXPECT_EQ(standard.RGBSurface().Pixel(2, h / 2), kRed);
    EXPECT_EQ(standard.RGBSurface().Pixel(0, 0).transparency, 255);
    EXPECT_EQ(doubled.RGBSurface().Pixel(0, 0).transparency, 255);
    // Each standard pixel matches the average of its four double pixels, up
    // to the edges' antialiasing and the text's.
    const QImage big = doubled.bitmap().scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage small = standard.bitmap();
    int far = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            far += std::abs(qAlpha(big.pixel(x, y)) - qAlpha(small.pixel(x, y))) > 96;
    EXPECT_LT(far, w * h / 20);
}

TEST_F(BadgesTest, CutOutLettersAreClearInBothRepresentations)
{
    // Where style 1 draws the white letters solidly, style 5 leaves nothing.
    std::shared_ptr<Picture> drawn = badge(QStringLiteral("88"), TWBadgeStyle::pill);
    std::shared_ptr<Picture> cut = badge(QStringLiteral("88"), TWBadgeStyle::pillCutOut);
    for (int i = 0; i < 2; ++i) {
        const QImage letters = drawn->ImageAt(i)->bitmap();
        Picture& holes = *cut->ImageAt(i);
        int glyphPixels = 0;
        for (int y = 0; y < letters.height(); ++y) {
            for (int x = 0; x < letters.width(); ++x) {
                const QColor c = QColor::fromRgba(letters.pixel(x, y));
                if (c != QColor(Qt::white))   // a letter's inside, fully covered
                    continue;
                ++glyphPixels;
                EXPECT_EQ(holes.RGBSurface().Pixel(x, y).transparency, 255) << i << " at " << x << "," << y;
            }
        }
        EXPECT_GT(glyphPixels, 4) << i;
        // The pill around the letters is still there.
        EXPECT_EQ(holes.RGBSurface().Pixel(2, holes.bitmap().height() / 2).transparency, 0) << i;
    }
}

TEST_F(BadgesTest, TheShadowFallsDownwardAndTheGlowAllAround)
{
    std::shared_ptr<Picture> shadow = badge(QStringLiteral("3"), TWBadgeStyle::pillShadow);
    std::shared_ptr<Picture> glow = badge(QStringLiteral("3"), TWBadgeStyle::pillGlow);
    const auto alphaAt = [](Picture& picture, int x, int y) { return 255 - picture.RGBSurface().Pixel(x, y).transparency; };
    // The pill runs from 2 points down to 2 + its height.
    const double pillBottom = 2 + measure(QStringLiteral("3")).lineHeight + 6;
    for (int i = 0; i < 2; ++i) {
        const int scale = i + 1;
        Picture& s = *shadow->ImageAt(i);
        Picture& g = *glow->ImageAt(i);
        const int cx = s.bitmap().width() / 2;
        // The pixel row just above the pill and the one just below it.
        const int above = 2 * scale - 1;
        const int below = int(std::ceil(pillBottom * scale));
        EXPECT_GT(alphaAt(s, cx, below), alphaAt(s, cx, above)) << i;
        EXPECT_GT(alphaAt(s, cx, below), 0) << i;
        // The glow is in the fill colour, above the pill too, where the
        // shadow has moved away from.
        EXPECT_GT(alphaAt(g, cx, below), 0) << i;
        EXPECT_GT(alphaAt(g, cx, above), alphaAt(s, cx, above)) << i;
        EXPECT_GT(alphaAt(g, 0, g.bitmap().height() / 2), 0) << i;
        EXPECT_EQ(g.RGBSurface().Pixel(cx, above).red, 255) << i;
    }
}

TEST_F(BadgesTest, BadgesForALook)
{
    // Every style at 2×, on light and dark grounds, for people to look at.
    const QStringList captions{QStringLiteral("3"), QStringLiteral("42"), QStringLiteral("1,234")};
    QImage sheet(2 * 300, 2 * 130, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(2);
    QPainter p(&sheet);
    p.fillRect(QRectF(0, 0, 300, 65), QColor(236, 236, 236));
    p.fillRect(QRectF(0, 65, 300, 65), QColor(40, 40, 40));
    for (int style = 0; style <= 5; ++style) {
        for (int c = 0; c < captions.size(); ++c) {
            std::shared_ptr<Picture> image = badge(captions[c], TWBadgeStyle(style));
            ASSERT_NE(image, nullptr);
            const QImage pixels = image->ImageAt(1)->bitmap();
            for (int ground = 0; ground < 2; ++ground)
                p.drawImage(QRectF(6 + style * 48, 4 + c * 20 + ground * 65, image->Width(), image->Height()), pixels);
        }
    }
    p.end();
    EXPECT_TRUE(hasContent(sheet));
    keep(sheet, QStringLiteral("badges"));
}

} // namespace
