// The layer renderer on a 400 × 300 canvas in a bare window with a 200-point
// icon rectangle at (100, 50): layout, presses, drags and hover by real
// pointer input, the stored form, finding and removing layers, and the
// off-screen render at scales 1 and 2.
#include "app/tools/template-icons/LRLCGImage.h"
#include "app/tools/template-icons/LRLNSImage.h"
#include "app/tools/template-icons/layerRenderer.h"

#include "tests/app/controls/wrappers/HostedFixture.h"

#include "shared/bridge/Foundation.h"
#include "shared/bridge/gui/CGContextDrawing.h"
#include "shared/bridge/gui/CoreGraphics.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/kernel/InputState.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

namespace {

// A layer that fills its laid-out rectangle in one colour, through the
// bottom-up coordinates of the surface height it was laid out with.
class SolidLayer : public LRLayer {
public:
    explicit SolidLayer(QColor color, double scale = 1, double x = 0.5, double y = 0.5) : m_color(color)
    {
        this->scale = scale;
        centerX = x;
        centerY = y;
    }
    double surfaceHeight = 0;
    // When set, onPaint throws before it touches the context, as a layer that fails in the middle
    // of a render.
    bool raises = false;

protected:
    void onLayoutUpdated(const Foundation::NSRect&, double height) override { surfaceHeight = height; }
    void onPaint(kx::ns::Handle context, LROptions&) override
    {
        if (raises)
            throw std::runtime_error("broken layer");
        auto color = CoreGraphics::CGColorCreateGenericRGB(m_color.redF(), m_color.greenF(), m_color.blueF(), 1);
        CoreGraphics::CGContextSetFillColorWithColor(context, color.get());
        // top counts downwards while the context counts upwards, so y is measured from the bottom.
        // With a surface height of 300, top 70 and height 50 the fill starts at 300 - 70 - 50 =
        // 180.
        CoreGraphics::CGContextFillRect(context, Foundation::NSMakeRect(left, surfaceHeight - top - height, width, height));
    }

private:
    QColor m_color;
};

// Puts a renderer with two overlapping layers into a shown window. The window owns the renderer,
// so the raw pointer is valid only until win is reset in TearDown; the layers are shared between
// the fixture and the renderer.
class LayerRendererTest : public kxtest::HostedTest {
protected:
    void SetUp() override
    {
        HostedTest::SetUp();
        Foundation::init();   // image sizes read as numbers, as at the program's start
        win = window(440, 340);
        renderer = win->addControl(std::make_unique<layerRenderer>());
        renderer->setFrame(20, 20, 400, 300);
        win->Show();
        renderer->setIconSize(200);
        // A: 100 points centred at (200, 150); B: the same size, 50 points to the right, on top.
        a = std::make_shared<SolidLayer>(Qt::red, 0.5, 0.5, 0.5);
        b = std::make_shared<SolidLayer>(Qt::blue, 0.5, 0.75, 0.5);
        renderer->item = {a, b};
        // item is a plain member, so assigning it lays nothing out. Layers put in this way have no
        // rectangle until this call.
        renderer->updateLayout();
    }
    void TearDown() override
    {
        // The scripted button state is not part of the fixture, so it is dropped here, which also
        // happens after a failed assertion. The window goes before the base fixture cleans up.
        kx::ui::InputState::resetScript();
        win.reset();
        HostedTest::TearDown();
    }
    QWidget* canvas() const { return renderer->widget(); }
    // Paints the hover marks once, which places the scale control's box.
    void paintHovered()
    {
        renderer->setMouseIN(true);
        canvas()->grab();
    }

    std::shared_ptr<kx::ui::Window> win;
    layerRenderer* renderer = nullptr;
    std::shared_ptr<SolidLayer> a, b;
};

TEST_F(LayerRendererTest, layoutCentresTheIconRectangleAndLaysOutEveryLayer)
{
    EXPECT_EQ(renderer->dRect, Foundation::NSMakeRect(100, 50, 200, 200));
    // 100 + 0.5 * 200 - 50 = 150 from the left, and 50 + 0.5 * 200 - 50 = 100 from the top.
    EXPECT_EQ(a->left, 150);
    EXPECT_EQ(a->top, 100);
    EXPECT_EQ(a->surfaceHeight, 300);
    renderer->setIconSize(199);   // an odd difference leaves half a point
    EXPECT_EQ(renderer->dRect, Foundation::NSMakeRect(100.5, 50.5, 199, 199));

    layerRenderer fresh;
    EXPECT_EQ(fresh.dRect, Foundation::NSRect{});
    EXPECT_EQ(fresh.iconSize(), 512);
    EXPECT_FALSE(fresh.mouseIN());
}

// One pointer script per row: a press, drags, and what the selected layer
// shows afterwards. Scale-control rows hover first, so the box is painted at
// (220, 140), 20 high, with its track from x 226 to 326.
TEST_F(LayerRendererTest, pointerScriptsSelectMoveAndScale)
{
    // Points are in canvas coordinates. A covers x 150 to 250 and B x 200 to 300, both y 100 to
    // 200, so (225, 150) hits both and B, later in the list, wins.
    struct Case {
        const char* name;
        bool preselectA;
        // A press keeps its distance to the layer's centre. Pressing A at (170, 130) is 30 and 20
        // short of (200, 150), so a drag to x 175 puts the centre at 205 and centerX at (205 -
        // 100) / 200 = 0.525. A drag to (-50, 280) gives (-20 - 100) / 200 = -0.6 and (300 - 50) /
        // 200 = 1.25.
        QPoint press;
        // Four points on both axes leave the layer alone, five on one axis start the move. Once
        // started there is no threshold, so going on by a single point moves the layer.
        std::vector<QPoint> drags;
        bool taken;
        int selected;   // 0 none, 1 a, 2 b
        // The control maps x to (x - 226) / 100 * 2, so 227 gives 0.02 and 326 gives 2. A press
        // can set 0, but a drag stops at 0.1. Drags count only inside the box, which ends at y
        // 160: (335, 159) is taken and limited to 2, (300, 161) is ignored.
        double centerX, centerY, scale;
    } cases[] = {
        {"a press on empty canvas selects nothing", false, {20, 20}, {}, false, 0, 0.5, 0.5, 0.5},
        {"the top-most of overlapping layers wins", false, {225, 150}, {}, true, 2, 0.75, 0.5, 0.5},
        {"4 points on both axes does not move", false, {170, 130}, {{174, 134}}, true, 1, 0.5, 0.5, 0.5},
        {"5 points on one axis moves at the press offset", false, {170, 130}, {{175, 130}}, true, 1, 0.525, 0.5, 0.5},
        {"once moving, small drags move too", false, {170, 130}, {{175, 130}, {176, 131}}, true, 1, 0.53, 0.505, 0.5},
        {"a move beyond the icon rectangle is not limited", false, {170, 130}, {{-50, 280}}, true, 1, -0.6, 1.25, 0.5},
        {"the control's track start sets scale 0", true, {226, 150}, {}, true, 1, 0.5, 0.5, 0.0},
        {"a drag there stops at 0.1", true, {251, 150}, {{226, 150}}, true, 1, 0.5, 0.5, 0.1},
        {"one point of track is 0.02", true, {227, 150}, {}, true, 1, 0.5, 0.5, 0.02},
        {"the track's end sets 2", true, {326, 150}, {}, true, 1, 0.5, 0.5, 2.0},
        {"beyond the track's end stays 2", true, {251, 150}, {{335, 159}}, true, 1, 0.5, 0.5, 2.0},
        {"the box's corner counts as inside", true, {220, 140}, {}, true, 1, 0.5, 0.5, 0.0},
        {"a drag outside the box changes nothing", true, {251, 150}, {{300, 161}}, true, 1, 0.5, 0.5, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share both layers, so each starts from the same scale and centres, with the
        // layout run again.
        for (auto* layer : {a.get(), b.get()})
            layer->scale = 0.5;
        a->centerX = 0.5, a->centerY = 0.5;
        b->centerX = 0.75, b->centerY = 0.5;
        renderer->updateLayout();
        renderer->selectedLayer = nullptr;
        // An empty box keeps a press on the icon from being taken by a control painted for an
        // earlier row.
        renderer->resizeBox = {};
        if (c.preselectA) {
            renderer->selectedLayer = a;
            paintHovered();
            ASSERT_EQ(renderer->resizeBox.origin.x, 220);
            ASSERT_EQ(renderer->resizeBox.origin.y, 140);
        }
        EXPECT_EQ(renderer->Event_MouseDown(c.press.x(), c.press.y()), c.taken);
        for (const QPoint& to : c.drags)
            renderer->Event_MouseDrag(to.x(), to.y());
        const LRLayer* want = c.selected == 1 ? a.get() : c.selected == 2 ? b.get() : nullptr;
        EXPECT_EQ(renderer->selectedLayer.get(), want);
        const LRLayer& shown = c.selected == 2 ? *b : *a;
        EXPECT_NEAR(shown.centerX, c.centerX, 1e-12);
        EXPECT_NEAR(shown.centerY, c.centerY, 1e-12);
        EXPECT_NEAR(shown.scale, c.scale, 1e-12);
        if (want) {   // the layout follows every change
            EXPECT_DOUBLE_EQ(shown.width, 200 * c.scale);
        }
        // 1 stands for the scale control, 0 for a layer move or a press on nothing.
        EXPECT_EQ(renderer->dragWhat, c.preselectA ? 1 : 0);
    }
}

TEST_F(LayerRendererTest, realPointerInputDragsTheLayerAndReleasingOutsideEndsTheHover)
{
    renderer->Event_MouseEnter();
    QTest::mousePress(canvas(), Qt::LeftButton, {}, QPoint(170, 130));
    EXPECT_EQ(renderer->selectedLayer, a);
    QTest::mouseMove(canvas(), QPoint(190, 170));
    // The press was 30 and 20 short of A's centre. Adding that back and dividing by the icon size
    // gives 0.6 and 0.7.
    EXPECT_DOUBLE_EQ(a->centerX, (190 + 30 - 100) / 200.0);
    EXPECT_DOUBLE_EQ(a->centerY, (170 + 20 - 50) / 200.0);
    EXPECT_DOUBLE_EQ(a->actualCenter().x, 220);
    EXPECT_TRUE(renderer->mouseIN());
    QTest::mouseRelease(canvas(), Qt::LeftButton, {}, QPoint(190, 320));
    EXPECT_FALSE(renderer->mouseIN());
}

TEST_F(LayerRendererTest, hoverSurvivesLeavingWithAButtonHeldAndEndsAtReleaseOutside)
{
    renderer->Event_MouseEnter();
    // The exit handler goes by the button state in InputState, so the script can hold a button
    // down without real input.
    kx::ui::InputState::scriptMouseButtons(Qt::LeftButton);
    renderer->Event_MouseExit();
    EXPECT_TRUE(renderer->mouseIN());
    kx::ui::InputState::scriptMouseButtons(Qt::NoButton);
    renderer->Event_MouseExit();
    EXPECT_FALSE(renderer->mouseIN());

    // The canvas is 400 by 300. x = 400 still counts as inside, while y = 300 does not.
    const struct {
        QPoint release;
        bool inside;
    } releases[] = {{{400, 100}, true}, {{0, 0}, true}, {{399, 299}, true}, {{100, 300}, false},
                    {{401, 100}, false}, {{-1, 100}, false}, {{100, -1}, false}};
    for (const auto& r : releases) {
        renderer->setMouseIN(true);
        renderer->Event_MouseUp(r.release.x(), r.release.y());
        EXPECT_EQ(renderer->mouseIN(), r.inside) << r.release.x() << "," << r.release.y();
    }
}

TEST_F(LayerRendererTest, positionLabelsRoundHalfAwayFromZero)
{
    // 0.005 is half a percent and goes to 1%, -0.005 goes to -1%, while 0.0049 is below half and
    // gives 0%.
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.5, "50%"}, {1.25, "125%"}, {-0.6, "-60%"}, {0.005, "1%"}, {-0.005, "-1%"}, {0.0049, "0%"}, {0, "0%"}, {2, "200%"}};
    for (const auto& c : cases)
        EXPECT_EQ(layerRenderer::percentText(c.value), QString::fromUtf8(c.text)) << c.value;
}

TEST_F(LayerRendererTest, storedFormRoundTripsInOrderAndAppends)
{
    layerRenderer empty;
    // With no layers the stored form is an empty object, not an empty array. Whitespace is removed
    // so that the check does not depend on how the text is laid out.
    EXPECT_EQ(empty.data().toString().remove(QRegularExpression(QStringLiteral("\\s"))), QStringLiteral("{}"));
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(empty.findViaIdentifier(QStringLiteral("template")), nullptr);
    EXPECT_FALSE(empty.Event_MouseDown(10, 10));
    EXPECT_EQ(empty.selectedLayer, nullptr);

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("wide.png"));
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(png, "PNG"));
    auto file = std::make_shared<LRLCGImage>();
    file->loadImage(kx::FileItem(png));
    file->identifier = QStringLiteral("mainImage");
    file->centerX = 0.1 + 0.2;   // a double that needs all its digits
    auto named = std::make_shared<LRLNSImage>();
    named->loadImage(png);
    named->identifier = QStringLiteral("second");
    named->blending = 14;
    renderer->item = {file, named};
    const kx::JSONItem stored = renderer->data();
    ASSERT_TRUE(stored.isArray());

    layerRenderer loaded;
    loaded.setData(kx::JSONItem::parse(stored.toString()));
    ASSERT_EQ(loaded.count(), 2);
    EXPECT_EQ(loaded.data().toString(), stored.toString());
    EXPECT_EQ(loaded.item[0]->centerX, 0.1 + 0.2);
    // The stored _class decides which type is created, not just which values are filled in.
    EXPECT_NE(dynamic_cast<LRLCGImage*>(loaded.item[0].get()), nullptr);
    EXPECT_EQ(loaded.findViaIdentifier(QStringLiteral("MAINIMAGE")), loaded.item[0]);

    // A second setData adds to the layers already there, so the count goes from 2 to 4. A caller
    // that wants a replacement must clear them first with deleteAllLayers.
    loaded.setData(stored);
    ASSERT_EQ(loaded.count(), 4);
    EXPECT_EQ(loaded.item[2]->identifier, QStringLiteral("mainImage"));
    EXPECT_EQ(loaded.item[3]->identifier, QStringLiteral("second"));
}

TEST_F(LayerRendererTest, storedFormErrorsKeepWhatWasAppended)
{
    layerRenderer loaded;
    EXPECT_THROW(loaded.setData(kx::JSONItem(nullptr)), kx::NilObjectException);
    const auto value = kx::JSONItem::parse(QStringLiteral(
        R"([{"_class":"LRLNSImage","centerX":0.2,"centerY":0.3,"scale":1},)"
        R"({"_class":"Unknown","centerX":0,"centerY":0,"scale":1},)"
        R"({"_class":"LRLNSImage","centerX":0.2,"scale":1},)"
        R"({"_class":"LRLNSImage","centerX":0.2,"centerY":0.3,"scale":1}])"));
    // The records are taken in order: the first is appended, the unknown class is passed over, and
    // the third lacks centerY and raises, so the fourth is never reached.
    EXPECT_THROW(loaded.setData(value), kx::KeyNotFoundException);
    EXPECT_EQ(loaded.count(), 1);   // the unknown class skipped, the broken record ended it
    EXPECT_EQ(loaded.item[0]->width, 0);   // no layout after an error
}

TEST_F(LayerRendererTest, removeAndDeleteAllLayersClearTheSelection)
{
    // The same layer sits in the stack twice, and one remove takes out both entries.
    renderer->item = {a, b, a};
    renderer->selectedLayer = a;
    renderer->remove(a);
    ASSERT_EQ(renderer->count(), 1);
    EXPECT_EQ(renderer->item[0], b);
    EXPECT_EQ(renderer->selectedLayer, nullptr);
    renderer->selectedLayer = b;
    renderer->remove(a);   // not in the stack: the selection stays
    EXPECT_EQ(renderer->selectedLayer, b);

    renderer->deleteAllLayers();
    EXPECT_EQ(renderer->count(), 0);
    EXPECT_EQ(renderer->selectedLayer, nullptr);
}

// The per-channel difference of two images of one size, at its largest.
int largestDifference(const QImage& one, const QImage& other)
{
    int largest = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            const QRgb p = one.pixel(x, y);
            const QRgb q = other.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

QImage pictureOf(const std::unique_ptr<Foundation::CGImage>& image)
{
    // The caller has to rule out a null pointer first. An image of another kind gives a null
    // QImage.
    const auto* held = dynamic_cast<const CoreGraphics::Image*>(image->ptrValue());
    return held ? held->image().convertToFormat(QImage::Format_ARGB32) : QImage();
}

TEST_F(LayerRendererTest, renderAtScaleTwoIsTheSamePictureAtTwiceThePixels)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("quarters.png"));
    QImage picture(64, 32, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.fillRect(0, 0, 32, 16, Qt::yellow);
        painter.fillRect(32, 16, 32, 16, Qt::darkGreen);
    }
    ASSERT_TRUE(picture.save(png, "PNG"));
    auto file = std::make_shared<LRLCGImage>();
    file->loadImage(kx::FileItem(png));
    // In a 512-point render this layer's box is 256 wide and centred at (128, 256), so it covers x
    // 0 to 256 and y 128 to 384. The named image below gets x 128 to 384 and y 256 to 512.
    file->scale = 0.5;
    file->centerX = 0.25;
    auto named = std::make_shared<LRLNSImage>();
    named->loadImage(png);
    named->scale = 0.5;
    named->centerY = 0.75;
    renderer->item = {std::make_shared<SolidLayer>(Qt::gray), a, file, named};
    renderer->updateLayout();
    // The render lays out the same layer objects for the bitmap, so the on-screen values are noted
    // here to check that they come back.
    const Foundation::NSRect onScreen = renderer->dRect;
    const double fileLeft = file->left;
    const auto* before = kx::ui::appkit::NSGraphicsContext::current();

    const auto single = renderer->renderAsCGImage(512, 1);
    const auto twice = renderer->renderAsCGImage(512, 2);
    ASSERT_TRUE(single && twice);
    EXPECT_EQ(single->width(), 512u);
    EXPECT_EQ(twice->width(), 1024u);
    EXPECT_EQ(twice->height(), 1024u);
    const QImage one = pictureOf(single);
    const QImage two = pictureOf(twice);
    // The picture: grey ground, the red layer in the middle, the image file's
    // yellow quarter at the top left of its box, the named image's below.
    EXPECT_EQ(one.pixelColor(10, 500), QColor(Qt::gray));
    EXPECT_EQ(one.pixelColor(256, 256), QColor(Qt::red));
    EXPECT_EQ(one.pixelColor(10, 200), QColor(Qt::yellow));
    EXPECT_EQ(one.pixelColor(230, 330), QColor(Qt::yellow));
    EXPECT_EQ(two.pixelColor(20, 400), QColor(Qt::yellow));
    // Scaling down blends pixels along edges, so a difference of up to 40 is allowed. A layer out
    // of place would differ by more.
    EXPECT_LE(largestDifference(one, two.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)), 40);

    EXPECT_EQ(renderer->dRect, onScreen);
    EXPECT_EQ(file->left, fileLeft);
    EXPECT_EQ(a->surfaceHeight, 300);
    EXPECT_EQ(kx::ui::appkit::NSGraphicsContext::current(), before);
}

TEST_F(LayerRendererTest, namedImagesCompositeByTheirBlending)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("grey.png"));
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(QColor(128, 128, 128));
    ASSERT_TRUE(picture.save(png, "PNG"));
    // The ground is (255, 0, 0) and the grey is 128 in each channel. With 2 and 5 the grey alone
    // is seen; with 14 the channels are multiplied, giving 255 * 128 / 255 = 128 for red and 0 for
    // the others.
    const struct {
        std::int64_t blending;
        QColor seen;
    } cases[] = {{2, QColor(128, 128, 128)}, {5, QColor(128, 128, 128)}, {14, QColor(128, 0, 0)}};
    for (const auto& c : cases) {
        auto image = std::make_shared<LRLNSImage>();
        image->loadImage(png);
        image->blending = c.blending;
        renderer->item = {std::make_shared<SolidLayer>(Qt::red), image};
        const QColor pixel = pictureOf(renderer->renderAsCGImage(64, 1)).pixelColor(32, 32);
        EXPECT_NEAR(pixel.red(), c.seen.red(), 1) << c.blending;
        EXPECT_NEAR(pixel.green(), c.seen.green(), 1) << c.blending;
        EXPECT_EQ(pixel.alpha(), 255) << c.blending;
    }
}

TEST_F(LayerRendererTest, aLayerThatRaisesLeavesTheOnScreenStateAsItWas)
{
    auto broken = std::make_shared<SolidLayer>(Qt::black);
    broken->raises = true;
    // Added last, so the layers before it have already been painted into the bitmap when it
    // throws.
    renderer->item.push_back(broken);
    renderer->updateLayout();
    const Foundation::NSRect onScreen = renderer->dRect;
    const auto* before = kx::ui::appkit::NSGraphicsContext::current();
    EXPECT_THROW(renderer->renderAsCGImage(512, 2), std::runtime_error);
    EXPECT_EQ(renderer->dRect, onScreen);
    EXPECT_EQ(a->left, 150);
    EXPECT_EQ(a->surfaceHeight, 300);
    EXPECT_EQ(kx::ui::appkit::NSGraphicsContext::current(), before);

    // A bitmap that cannot be made fails before anything changed.
    broken->raises = false;
    // With the layer no longer throwing, the exception can come only from the zero size.
    EXPECT_THROW(renderer->renderAsCGImage(0, 1), kx::NilObjectException);
    EXPECT_EQ(a->surfaceHeight, 300);
}

TEST_F(LayerRendererTest, paintClipsToTheIconRectangleUnlessHovering)
{
    // 1.4 * 200 = 280 points centred at (200, 150) cover x 60 to 340, past the icon rectangle that
    // starts at x 100. So x 95 lies in the layer but outside the rectangle, and x 105 lies in
    // both.
    renderer->item = {std::make_shared<SolidLayer>(Qt::red, 1.4)};
    renderer->updateLayout();
    QImage shot = screenshot(canvas(), QStringLiteral("layer-renderer-resting"));
    EXPECT_NE(shot.pixelColor(95, 150), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(105, 150), QColor(Qt::red));
    renderer->setMouseIN(true);
    shot = screenshot(canvas(), QStringLiteral("layer-renderer-hover-empty-selection"));
    EXPECT_EQ(shot.pixelColor(95, 150), QColor(Qt::red));
}

} // namespace
