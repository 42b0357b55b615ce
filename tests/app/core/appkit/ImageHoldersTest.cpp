// The holders of native images: the image wrapper's references, the icon
// well's (with its native view's), and the cache canvas's two Quartz images,
// their rectangles in points and their painting.
#include "app/core/appkit/NSImage.h"
#include "app/core/appkit/contentCacheCanvas.h"
#include "app/core/appkit/iconWell.h"

#include "tests/app/core/appkit/ImageFixture.h"

#include "shared/bridge/gui/CoreGraphics.h"

#include "platform/core/Clock.h"
#include "platform/ui/windows/Screens.h"
#include "platform/ui/windows/Window.h"

#include <QPainter>
#include <QWidget>

namespace {

using kx::ui::appkit::NSImage;

// Adds a scripted screen, and windows placed on it, to the image fixture. The tests compare
// retainCount with the one reference they hold themselves, so a holder that keeps or drops one too
// many shows up as a wrong number.
class ImageHoldersTest : public kxtest::ImageTest {
protected:
    void TearDown() override
    {
        // The scripted screen list is set through a static call and would outlive the test. Left
        // in place, a scale of 2 would halve the point sizes in a later test.
        kx::ui::Screens::script(std::nullopt);
        ImageTest::TearDown();
    }

    // A window of the size given, on a screen of that backing scale.
    std::shared_ptr<kx::ui::Window> window(int width, int height, double scale = 1.0)
    {
        kx::ui::ScreenInfo screen;
        screen.name = QStringLiteral("Main");
        screen.frame = QRect(0, 0, 1440, 900);
        // The top 25 rows are kept out of the available area: 25 + 875 = 900, the full height.
        screen.availableFrame = QRect(0, 25, 1440, 875);
        screen.scaleFactor = scale;
        // Scripted before the window is made, so the window finds the requested scale from the
        // start. A second call in the same test replaces the list.
        kx::ui::Screens::script(QList<kx::ui::ScreenInfo>{screen});
        auto made = std::make_shared<kx::ui::Window>();
        made->setBounds(100, 100, width, height);
        return made;
    }
};

// Each wrapper lives in its own block, because the release is only visible in the count once the
// closing brace has destroyed it.
TEST_F(ImageHoldersTest, TheWrapperHoldsOneReference)
{
    auto picture = nativeImage(solid(17, 9, Qt::red));
    // The size differs from the 17 × 9 pixels and has fractions, so the checks below show that
    // width() and height() read the size and cut it: 16.9 gives 16 and 8.5 gives 8, where pixels
    // or rounding would give 17 and 9.
    picture->setSize(QSizeF(16.9, 8.5));
    ASSERT_EQ(picture->retainCount(), 1);
    {
        ::NSImage retained(picture.get(), true);
        EXPECT_EQ(picture->retainCount(), 2);
        EXPECT_EQ(retained.width(), 16);
        EXPECT_EQ(retained.height(), 8);
        EXPECT_EQ(retained.imageSize(), (Foundation::NSSize{16.9, 8.5}));
        EXPECT_EQ(static_cast<kx::ns::Object*>(retained), picture.get());
        EXPECT_EQ(retained.ptrValue, picture.get());
    }
    EXPECT_EQ(picture->retainCount(), 1);
    {
        // Without the flag the wrapper takes over a reference of its own.
        picture->retain();
        ::NSImage taken(picture.get(), false);
        EXPECT_EQ(picture->retainCount(), 2);
    }
    EXPECT_EQ(picture->retainCount(), 1);

    ::NSImage empty(nullptr, true);
    // A null image is accepted even with the retain flag set, and the measurements then answer 0.
    EXPECT_EQ(empty.Handle(), nullptr);
    EXPECT_EQ(empty.width(), 0);

    // An unknown name still yields a wrapper, so callers have to test Handle() and not the
    // pointer. withPath differs: a missing file gives a null pointer.
    auto nothing = ::NSImage::withName(QStringLiteral("NoSuchPictureAnywhere"));
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->Handle(), nullptr);
    EXPECT_EQ(nothing->height(), 0);
    auto caution = ::NSImage::withName(QStringLiteral("NSImageNameCaution"));
    ASSERT_NE(caution, nullptr);
    EXPECT_NE(caution->Handle(), nullptr);
    auto symbol = ::NSImage::withSymbolName(QStringLiteral("no.such.symbol"), QString());
    ASSERT_NE(symbol, nullptr); // the system has symbols: an empty wrapper
    EXPECT_EQ(symbol->Handle(), nullptr);
    EXPECT_NE(::NSImage::withSymbolName(QStringLiteral("folder"), QString())->Handle(), nullptr);

    // A loaded file is the wrapper's alone and goes with it.
    const QString png = m_sandbox.scratch() + QStringLiteral("/loaded.png");
    ASSERT_TRUE(solid(12, 12, Qt::green).save(png));
    auto loaded = ::NSImage::withPath(png);
    ASSERT_NE(loaded, nullptr);
    kx::ns::Object* handle = loaded->Handle();
    EXPECT_EQ(handle->retainCount(), 1);
    // A second reference keeps the object readable after the wrapper has gone. The count goes from
    // 1 to 2 here and back to 1 at the reset, which shows that the wrapper gave up its own.
    kx::ns::Ref<kx::ns::Object> watch(handle);
    loaded.reset();
    EXPECT_EQ(watch->retainCount(), 1);
    EXPECT_EQ(::NSImage::withPath(m_sandbox.scratch() + QStringLiteral("/missing.png")), nullptr);
}

TEST_F(ImageHoldersTest, TheIconWellHoldsWhatItShows)
{
    auto before = nativeImage(solid(32, 32, QColor(200, 60, 40)));
    auto after = nativeImage(solid(32, 32, QColor(40, 90, 200)));
    auto win = window(160, 100);
    auto* well = win->addControl(std::make_unique<iconWell>());
    well->setFrame(20, 20, 64, 64);
    int opened = 0;
    kx::ns::Object* shownAtOpen = nullptr;
    well->Open.attach([&](iconWell& sender) {
        ++opened;
        shownAtOpen = sender.NSImage();
    });
    // The well raises its own Open with an iconWell sender. The event of the same name on the base
    // type refuses handlers, so attach through an iconWell pointer.
    EXPECT_THROW(static_cast<kx::ui::Control*>(well)->Open.attach([](kx::ui::Control&) {}), kx::ui::EventHandlerException);

    // Assigned before opening: held by the well, shown once it opens.
    well->setNSImage(before.get());
    // At least 2, the test's and the well's; whether the native view already holds one before
    // opening is left open.
    EXPECT_GE(before->retainCount(), 2);
    win->Show();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(shownAtOpen, before.get());
    EXPECT_EQ(before->retainCount(), 3); // the well's and the view's
    EXPECT_EQ(well->frameStyle(), 0);
    EXPECT_EQ(well->imageScaling(), 3);
    EXPECT_FALSE(well->widget()->acceptDrops());

    // The same image again stays alive and shown.
    well->setNSImage(before.get());
    EXPECT_EQ(before->retainCount(), 3);
    EXPECT_EQ(well->NSImage(), before.get());

    well->setNSImage(after.get());
    // Replacing the image gives back both extra references on the old one (3 to 1) and takes two
    // on the new one (1 to 3).
    EXPECT_EQ(before->retainCount(), 1);
    EXPECT_EQ(after->retainCount(), 3);
    const QImage shot = screenshot(win->widget(), QStringLiteral("icon-well"));
    // The middle of the 64-point well is 32, 32 in its own coordinates. The screenshot is
    // addressed in pixels, so the mapped point is multiplied by the ratio.
    const QPoint middle = well->widget()->mapTo(win->widget(), QPoint(32, 32)) * shot.devicePixelRatio();
    EXPECT_EQ(shot.pixelColor(middle), QColor(40, 90, 200));

    well->setNSImage(nullptr);
    EXPECT_EQ(well->NSImage(), nullptr);
    EXPECT_EQ(after->retainCount(), 1);

    well->setNSImage(after.get());
    win->Close();
    // Closed: the well's reference is back; the view's goes with its widget.
    EXPECT_LE(after->retainCount(), 2);
}

TEST_F(ImageHoldersTest, TheIconWellShowsANamedIcon)
{
    auto win = window(220, 120);
    const struct {
        const char* name;
        QRect frame;
    } wells[] = {{"NSImageNameCaution", {16, 24, 48, 48}}, {"NSImageNameFolder", {84, 24, 48, 48}}, {"NSImageNameUser", {152, 24, 48, 48}}};
    for (const auto& entry : wells) {
        auto* well = win->addControl(std::make_unique<iconWell>());
        well->setFrame(entry.frame.x(), entry.frame.y(), entry.frame.width(), entry.frame.height());
        const QString name = QLatin1String(entry.name);
        // The name is captured by value because the handler runs at Show(), when the loop's
        // variable is gone. The temporary wrapper lasts until the end of the statement, long
        // enough for the well to take its own reference.
        well->Open.attach([name](iconWell& sender) { sender.setNSImage(::NSImage::withName(name)->Handle()); });
    }
    win->Show();
    const QImage shot = screenshot(win->widget(), QStringLiteral("icon-wells-named"));
    EXPECT_TRUE(hasContent(shot));
    win->Close();
}

TEST_F(ImageHoldersTest, TheCacheCanvasDrawsSnapshotsAtTheirSizeInPoints)
{
    // A 400 × 300 snapshot from a double-density screen is 200 × 150 points.
    const kx::ns::Ref<CoreGraphics::Image> snapshot = CoreGraphics::copyCGImageInstance(solid(400, 300, QColor(30, 160, 90)));
    // At scale 2 these 100 × 300 pixels are 50 × 150 points.
    const kx::ns::Ref<CoreGraphics::Image> second = CoreGraphics::copyCGImageInstance(solid(100, 300, QColor(220, 180, 40)));
    ASSERT_EQ(snapshot->retainCount(), 1);
    {
        auto win = window(400, 200, 2.0);
        auto* canvas = win->addControl(std::make_unique<contentCacheCanvas>());
        canvas->setFrame(0, 0, 400, 200);
        win->Show();
        canvas->setCachedImage(snapshot.get());
        EXPECT_EQ(snapshot->retainCount(), 2);
        EXPECT_EQ(canvas->imageRect, (Foundation::NSRect{{0, 0}, {200, 150}}));
        canvas->setCachedImage(snapshot.get());
        // Assigning the same image again leaves one canvas reference, not two.
        EXPECT_EQ(snapshot->retainCount(), 2);
        canvas->setSecondCachedImage(second.get());
        // Right of the first, at its width in points.
        EXPECT_EQ(canvas->secondImageRect, (Foundation::NSRect{{200, 0}, {50, 150}}));

        const QImage shot = screenshot(win->widget(), QStringLiteral("content-cache-canvas"));
        const double ratio = shot.devicePixelRatio();
        // y up: the 150-point-high images sit on the bottom of the 200-point canvas.
        EXPECT_EQ(shot.pixelColor(QPoint(100, 120) * ratio), QColor(30, 160, 90));
        // Point 220 lies in the second image, which spans 200 to 250 across; point 300 is past its
        // right edge. Row 120 from the top is inside both, since they cover rows 50 to 200.
        EXPECT_EQ(shot.pixelColor(QPoint(220, 120) * ratio), QColor(220, 180, 40));
        EXPECT_NE(shot.pixelColor(QPoint(300, 120) * ratio), QColor(220, 180, 40));

        // Nil keeps the rectangle and paints nothing there.
        canvas->setCachedImage(nullptr);
        EXPECT_EQ(snapshot->retainCount(), 1);
        EXPECT_EQ(canvas->imageRect, (Foundation::NSRect{{0, 0}, {200, 150}}));
        const QImage cleared = screenshot(win->widget(), QStringLiteral("content-cache-canvas-cleared"));
        EXPECT_NE(cleared.pixelColor(QPoint(100, 120) * ratio), QColor(30, 160, 90));

        // Set once more so that Close() has a first image to release as well as the second.
        canvas->setCachedImage(snapshot.get());
        win->Close();
        // Close() empties the canvas while the window object still keeps the control alive, so the
        // counts fall before any destructor runs.
        EXPECT_EQ(canvas->cachedImage(), nullptr);
        EXPECT_EQ(canvas->secondCachedImage(), nullptr);
        EXPECT_EQ(snapshot->retainCount(), 1);
        EXPECT_EQ(second->retainCount(), 1);
    }
    {
        // At scale 1 the pixel size is the size in points.
        auto win = window(400, 300, 1.0);
        auto* canvas = win->addControl(std::make_unique<contentCacheCanvas>());
        canvas->setFrame(0, 0, 400, 300);
        win->Show();
        canvas->setCachedImage(snapshot.get());
        // The same 400 × 300 snapshot that measured 200 × 150 above, so the rectangle depends on
        // the window's screen and not on the image alone.
        EXPECT_EQ(canvas->imageRect.size, (Foundation::NSSize{400, 300}));
        win->Close();
    }
    EXPECT_EQ(snapshot->retainCount(), 1);
}

} // namespace
