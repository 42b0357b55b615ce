// The preview canvas's zoom steps and bounds, the zoom carried from one image
// to the next, the drawn size and place, and the editor toolbar's items.
#include "app/tools/icon-views/iconEditorToolbar.h"
#include "app/tools/icon-views/iconPreviewCanvas.h"

#include "tests/app/controls/wrappers/HostedFixture.h"

#include "shared/bridge/gui/CoreGraphics.h"

#include "platform/ui/menus/ToolbarButton.h"

#include <QImage>
#include <QTest>

namespace {

// Wraps a filled QImage as the CGImage type that setImage takes. The default red is the exact
// colour paintedArea searches for, so a drawing test that passes another colour would find no
// area.
std::shared_ptr<Foundation::CGImage> solidImage(int width, int height, QColor color = Qt::red)
{
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(color);
    kx::ns::Ref<CoreGraphics::Image> made = CoreGraphics::copyCGImageInstance(picture);
    return std::shared_ptr<Foundation::CGImage>(Foundation::CGImage::fromPtr(made.leak(), false));
}

class IconPreviewCanvasTest : public kxtest::HostedTest {
protected:
    // GoogleTest builds a new fixture for each test, so zoom and image never leak between tests.
    // This canvas is not put in a window; the drawing test makes its own.
    iconPreviewCanvas canvas;
};

TEST_F(IconPreviewCanvasTest, ZoomStepsStopAtTheirBounds)
{
    struct Row {
        const char* what;
        double start;
        bool zoomIn;
        std::vector<double> expected;
    };
    // Each list is cumulative, one call per value, and a repeated last value shows that a further
    // step stays at the bound. Steps double or halve, then clamp: 0.125 would halve to 0.0625 but
    // gives 0.1, and 25.6 would double to 51.2 but gives 32.
    const Row rows[] = {
        {"in from 1", 1.0, true, {2, 4, 8, 16, 32, 32}},
        {"out from 1", 1.0, false, {0.5, 0.25, 0.125, 0.1, 0.1}},
        {"in from 0.1", 0.1, true, {0.2, 0.4, 0.8, 1.6, 3.2, 6.4, 12.8, 25.6, 32}},
        {"out from 32", 32, false, {16, 8, 4, 2, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        canvas.Zoom = row.start;
        for (double expected : row.expected) {
            row.zoomIn ? canvas.ZoomIn() : canvas.ZoomOut();
            EXPECT_DOUBLE_EQ(canvas.Zoom, expected);
        }
    }
    canvas.Zoom = 5;
    canvas.Zoomto100();
    EXPECT_DOUBLE_EQ(canvas.Zoom, 1.0);
}

TEST_F(IconPreviewCanvasTest, ZoomToSizeIsUnboundedAndNeedsAnImage)
{
    canvas.Zoom = 3;
    canvas.ZoomToSize(1024);
    EXPECT_DOUBLE_EQ(canvas.Zoom, 3) << "no image: unchanged";
    canvas.setImage(solidImage(256, 256));
    canvas.ZoomToSize(1024);
    EXPECT_DOUBLE_EQ(canvas.Zoom, 4.0);
    // 16384 / 256 = 64, twice the bound at which ZoomIn stops, so this path must not share its
    // clamp.
    canvas.ZoomToSize(16384);
    EXPECT_DOUBLE_EQ(canvas.Zoom, 64.0);
}

TEST_F(IconPreviewCanvasTest, ZoomCarriesOverUntilTheCanvasWasEmpty)
{
    canvas.Zoom = 0;   // as the window's instance starts
    canvas.setImage(solidImage(16, 16));
    EXPECT_DOUBLE_EQ(canvas.Zoom, 1.0);
    canvas.ZoomIn();
    canvas.setImage(solidImage(32, 32));
    EXPECT_DOUBLE_EQ(canvas.Zoom, 2.0) << "one image to the next keeps the zoom";
    // Removing the image leaves the zoom at 2; the reset comes with the next image. That image is
    // again 32 by 32, so the empty canvas causes the reset, not a change of size.
    canvas.setImage(nullptr);
    EXPECT_DOUBLE_EQ(canvas.Zoom, 2.0);
    canvas.setImage(solidImage(32, 32));
    EXPECT_DOUBLE_EQ(canvas.Zoom, 1.0) << "after an empty canvas the zoom starts again";
}

// The drawn rectangle: the bounding box of the red pixels of a grab.
QRect paintedArea(const QImage& grab)
{
    // A default QRect is null and uniting with it yields the other rectangle, so the first red
    // pixel starts the box. With no red pixel the result stays null.
    QRect area;
    for (int y = 0; y < grab.height(); ++y)
        for (int x = 0; x < grab.width(); ++x)
            if (QColor(grab.pixel(x, y)) == QColor(Qt::red))
                area |= QRect(x, y, 1, 1);
    return area;
}

TEST_F(IconPreviewCanvasTest, DrawsAtPointSizeTimesZoomCentred)
{
    auto win = window(640, 588);
    auto* shown = win->addControl(std::make_unique<iconPreviewCanvas>());
    shown->setFrame(0, 0, 640, 588);
    win->Show();
    // The multiplier divides pixels into points: 1024 / 2 = 512 at zoom 1. Centring gives x = (640
    // - 512) / 2 = 64 and y = (588 - 512) / 2 = 38.
    shown->multiplier = 2;
    shown->setImage(solidImage(1024, 1024));
    const QImage grab = screenshot(shown->widget(), QStringLiteral("icon-preview-1024-at-2x"));
    EXPECT_EQ(paintedArea(grab), QRect(64, 38, 512, 512));

    shown->ZoomIn();   // 1024 points: larger than the canvas, still centred and cut off
    EXPECT_EQ(paintedArea(shown->widget()->grab().toImage()), QRect(0, 0, 640, 588));
    shown->multiplier = 1;
    shown->setImage(solidImage(100, 50));
    // The zoom of 2 carried over from the previous image and would draw 200 by 100. At 1 the
    // origin is (640 - 100) / 2 = 270 and (588 - 50) / 2 = 269.
    shown->Zoomto100();
    EXPECT_EQ(paintedArea(shown->widget()->grab().toImage()), QRect(270, 269, 100, 50));
}

TEST_F(IconPreviewCanvasTest, ToolbarHoldsViewSpaceZoomAndBackground)
{
    iconEditorToolbar toolbar;
    // Fatal on mismatch, because the loop below fetches items 0 to 3 by index.
    ASSERT_EQ(toolbar.Count(), 4);
    using Style = kx::ui::ToolbarButton::Style;
    const struct {
        kx::ui::ToolbarButton* member;
        const char* name;
        const char* caption;
        Style style;
    } expected[] = {
        {toolbar.viewButton, "viewButton", "View", Style::PushButton},
        {toolbar.ToolItem2, "ToolItem2", "Untitled", Style::FlexibleSpace},
        {toolbar.zoomButton, "zoomButton", "Zoom", Style::PushButton},
        {toolbar.ToolItem1, "ToolItem1", "Background", Style::PushButton},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        kx::ui::ToolbarButton* item = toolbar.Item(i);
        // Compares pointers, so the toolbar must hold the very objects its members point to, in
        // this order.
        EXPECT_EQ(item, expected[i].member);
        EXPECT_EQ(item->name(), QLatin1String(expected[i].name));
        EXPECT_EQ(item->caption(), QLatin1String(expected[i].caption));
        EXPECT_EQ(item->style(), expected[i].style);
        EXPECT_TRUE(item->enabled());
        EXPECT_TRUE(item->helpTag().isEmpty());
    }
}

} // namespace
