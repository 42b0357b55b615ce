// The drop ring: the ring's rectangle and the glow's circles as pure
// functions, the pixels of the ring over a 100 × 40 canvas with and without
// an inset, nothing drawn until shown, show and hide with their events and
// resets, moving over an image view and another control, and the cursors:
// clearCursor pops only what the ring's own setters pushed.
#include "app/controls/wrappers/TWDropRing.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "tests/support/GuiFixture.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/art/Cursors.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NativeView.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using kx::ui::CursorKind;
using kx::ui::Cursors;

TEST(TWDropRingGeometryTest, TheRingRectangleFollowsPenAndInset)
{
    EXPECT_EQ(TWDropRing::ringRect(100, 40, 0), QRectF(2, 2, 96, 36));
    EXPECT_EQ(TWDropRing::ringRect(100, 40, 3), QRectF(5, 5, 90, 30));
    EXPECT_EQ(TWDropRing::ringRect(64, 64, 2), QRectF(4, 4, 56, 56));
}

TEST(TWDropRingGeometryTest, TheGlowOfAHundredPointSquareHasEightRingsTenPointsApart)
{
    const kx::Color highlight{20, 120, 240, 0};
    const std::vector<TWDropRing::GlowRing> rings = TWDropRing::glowRings(100, 100, highlight);
    ASSERT_EQ(rings.size(), 8u);
    const double d = std::sqrt(50.0 * 50.0 * 2); // about 70.7
    for (std::size_t i = 0; i < rings.size(); ++i) {
        EXPECT_NEAR(rings[i].diameter, d + 10.0 * double(i), 1e-6) << i;
        // The colour is mixed with itself and truncated: at most one below.
        EXPECT_NEAR(rings[i].color.red, 19.5, 0.5);
        EXPECT_NEAR(rings[i].color.green, 119.5, 0.5);
        EXPECT_NEAR(rings[i].color.blue, 239.5, 0.5);
    }
    EXPECT_NEAR(rings.back().diameter, 140.7, 0.1);
    // From nearly opaque inside to about 30 % opaque at the corners, truncated.
    EXPECT_EQ(rings.front().color.transparency, 10);
    EXPECT_EQ(rings[1].color.transparency, int(10 * (1 - 1 / 7.0710678) + 178 / 7.0710678));
    EXPECT_EQ(rings.back().color.transparency, 176);

    // A canvas of no size gives one circle, not an endless loop.
    EXPECT_EQ(TWDropRing::glowRings(0, 0, highlight).size(), 1u);
    // A wide canvas gives more rings: the step stays 10 points.
    const auto wide = TWDropRing::glowRings(400, 100, highlight);
    EXPECT_NEAR(wide[1].diameter - wide[0].diameter, 10, 1e-6);
}

class TWDropRingTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        AppKit::registerGuiServices();
        AppKit::init();
        kx::ui::appkit::install();
        Cursors::reset();
        while (TWDropRing::pushedCursorCount() > 0)
            TWDropRing::clearCursor();
        m_window = std::make_shared<kx::ui::Window>();
        m_window->setBounds(100, 100, 300, 200);
    }
    void TearDown() override
    {
        if (m_window->isOpen())
            m_window->Close();
        m_window.reset();
        Cursors::reset();
        AppKit::registerServices(nullptr);
        GuiTest::TearDown();
    }

    TWDropRing* addRing(int left, int top, int width, int height)
    {
        auto ring = std::make_unique<TWDropRing>();
        ring->setFrame(left, top, width, height);
        return m_window->addControl(std::move(ring));
    }
    void showWindow()
    {
        m_window->Show();
        QApplication::processEvents();
    }
    // The ring's pixels, seen in the window's content where the ring lies.
    QImage grabRing(TWDropRing* ring, const QString& name)
    {
        const QImage content = screenshot(m_window->contentWidget(), name);
        const qreal scale = content.devicePixelRatio();
        const QRect at = ring->widget()->geometry();
        return content.copy(QRect(at.topLeft() * scale, at.size() * scale)).scaled(at.size());
    }

    std::shared_ptr<kx::ui::Window> m_window;
};

TEST_F(TWDropRingTest, TheRingsPixelsLieAlongItsRectangles)
{
    TWDropRing* ring = addRing(20, 20, 100, 40);
    showWindow();
    const QRgb background = grabRing(ring, QStringLiteral("drop-ring-hidden")).pixel(50, 20);
    // Hidden: the canvas is transparent and draws nothing.
    EXPECT_FALSE(hasContent(grabRing(ring, QStringLiteral("drop-ring-hidden"))));

    const kx::Color selected = *kx::ui::Theme::instance().color(QStringLiteral("selectedControlColor"));
    const QRgb ringColour = qRgb(selected.red, selected.green, selected.blue);
    struct Probe {
        int x, y;
        bool onRing;
    };
    const auto check = [&](const QImage& image, std::initializer_list<Probe> probes) {
        for (const Probe& probe : probes) {
            const QRgb pixel = image.pixel(probe.x, probe.y);
            EXPECT_EQ(pixel == ringColour, probe.onRing) << probe.x << "," << probe.y;
            if (!probe.onRing) {
                EXPECT_EQ(pixel, background) << probe.x << "," << probe.y;
            }
        }
    };

    ring->show();
    // (2, 2, 96, 36) with a 4-point pen inside it.
    check(grabRing(ring, QStringLiteral("drop-ring")), {
        {1, 20, false}, {2, 20, true}, {5, 20, true}, {6, 20, false}, {50, 20, false},
        {93, 20, false}, {94, 20, true}, {97, 20, true}, {98, 20, false},
        {50, 1, false}, {50, 2, true}, {50, 5, true}, {50, 6, false},
        {50, 33, false}, {50, 34, true}, {50, 37, true}, {50, 38, false},
    });

    ring->setInset(3);
    // (5, 5, 90, 30).
    check(grabRing(ring, QStringLiteral("drop-ring-inset")), {
        {4, 20, false}, {5, 20, true}, {8, 20, true}, {9, 20, false},
        {90, 20, false}, {91, 20, true}, {94, 20, true}, {95, 20, false},
        {50, 4, false}, {50, 5, true}, {50, 8, true}, {50, 9, false},
        {50, 30, false}, {50, 31, true}, {50, 34, true}, {50, 35, false},
    });
}

TEST_F(TWDropRingTest, TheGlowFillsTheCentreAndFadesOutwards)
{
    TWDropRing* ring = addRing(20, 20, 100, 100);
    ring->setMode(TWDropRing::drawMode::glow);
    showWindow();
    ring->show();
    const QImage glow = grabRing(ring, QStringLiteral("drop-ring-glow"));
    const QColor centre = glow.pixelColor(50, 50);
    const QColor edge = glow.pixelColor(50, 1);
    const kx::Color highlight = *kx::ui::Theme::instance().frameworkColor(QStringLiteral("HighlightColor"));
    // The centre is nearly the highlight colour itself (4 % of the window
    // shows through); the edge is paler.
    EXPECT_NEAR(centre.blue(), highlight.blue, 12);
    EXPECT_NEAR(centre.red(), highlight.red, 12);
    EXPECT_GT(std::abs(edge.red() - highlight.red) + std::abs(edge.green() - highlight.green), 40);
}

TEST_F(TWDropRingTest, ShowAndHideRaiseChangedAndHideResetsTheLook)
{
    TWDropRing* ring = addRing(20, 20, 100, 40);
    showWindow();
    int changes = 0;
    ring->changed.attach([&](TWDropRing&) { ++changes; });
    ring->setCornerRadius(16);
    ring->setInset(2);
    ring->show();
    EXPECT_TRUE(ring->shouldDraw());
    EXPECT_EQ(changes, 1);
    TWDropRing::setCursorToDragCopy();
    ring->hide();
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(ring->shouldDraw());
    EXPECT_EQ(ring->cornerRadius(), 0);
    EXPECT_EQ(ring->inset(), 0);
    EXPECT_EQ(Cursors::depth(), 0); // hide cleared the drag cursor
    // The Paint event is the ring's own.
    EXPECT_THROW(ring->Paint.attach([](kx::ui::Canvas&, kx::ui::PaintContext&, const QList<QRect>&) {}),
                 kx::ui::EventHandlerException);
}

TEST_F(TWDropRingTest, ShownOverAnImageViewTheRingFollowsItsBezelAndCoversIt)
{
    auto well = std::make_unique<kx::ui::ImageWell>();
    well->setFrame(150, 20, 80, 60);
    kx::ui::ImageWell* image = m_window->addControl(std::move(well));
    auto other = std::make_unique<kx::ui::ContainerControl>();
    other->setFrame(10, 100, 120, 50);
    kx::ui::ContainerControl* container = m_window->addControl(std::move(other));
    TWDropRing* ring = addRing(10, 10, 50, 30);
    showWindow();
    int changes = 0;
    ring->changed.attach([&](TWDropRing&) { ++changes; });

    ring->showInControl(image);
    EXPECT_EQ(ring->inset(), 2);
    EXPECT_EQ(ring->cornerRadius(), 8);
    EXPECT_TRUE(ring->shouldDraw());
    EXPECT_EQ(changes, 0); // showInNSView raises nothing
    EXPECT_EQ(ring->widget()->parentWidget(), image->widget());
    EXPECT_EQ(ring->widget()->geometry(), QRect(0, 0, 80, 60));
    EXPECT_TRUE(ring->widget()->isVisible());
    // The ring (2, 2) inside the well: its left edge from x 4 to 7.
    const kx::Color selected = *kx::ui::Theme::instance().color(QStringLiteral("selectedControlColor"));
    const QImage over = screenshot(image->widget(), QStringLiteral("drop-ring-over-image"));
    EXPECT_EQ(over.pixel(5, 30), qRgb(selected.red, selected.green, selected.blue));

    ring->hide();
    // Over any other view the current values stay.
    ring->setInset(5);
    ring->showInContainerControl(container);
    EXPECT_EQ(ring->inset(), 5);
    EXPECT_EQ(ring->cornerRadius(), 0);
    EXPECT_EQ(ring->widget()->parentWidget(), container->widget());
    EXPECT_EQ(ring->widget()->geometry(), QRect(0, 0, 120, 50));

    EXPECT_THROW(ring->showInControl(nullptr), kx::NilObjectException);
    EXPECT_THROW(ring->showInContainerControl(nullptr), kx::NilObjectException);
    EXPECT_EQ(ring->widget()->parentWidget(), container->widget());
}

TEST_F(TWDropRingTest, ClearCursorPopsOnlyCursorsTheRingPushed)
{
    TWDropRing* ring = addRing(20, 20, 100, 40);
    showWindow();
    // Another component's cursor lies below the drag's.
    Cursors::push(CursorKind::ClosedHand);

    struct Case {
        void (*push)();
        CursorKind kind;
    };
    const Case cases[] = {
        {&TWDropRing::setCursorToDragLink, CursorKind::DragLink},
        {&TWDropRing::setCursorToDragCopy, CursorKind::DragCopy},
        {&TWDropRing::setCursorToOperationNotAllowed, CursorKind::OperationNotAllowed},
    };
    for (const Case& c : cases) {
        c.push();
        EXPECT_EQ(Cursors::current(), c.kind);
        EXPECT_EQ(TWDropRing::pushedCursorCount(), 1);
        // A path field's exit hides its ring, then its owner clears the
        // cursor it pushed: one push, two clears.
        ring->show();
        ring->hide();
        TWDropRing::clearCursor();
        EXPECT_EQ(TWDropRing::pushedCursorCount(), 0);
        EXPECT_EQ(Cursors::current(), CursorKind::ClosedHand);
        EXPECT_EQ(Cursors::depth(), 1);
    }
    // Pushes pair with clears in order.
    TWDropRing::setCursorToDragCopy();
    TWDropRing::setCursorToDragLink();
    TWDropRing::clearCursor();
    EXPECT_EQ(Cursors::current(), CursorKind::DragCopy);
    TWDropRing::clearCursor();
    EXPECT_EQ(Cursors::current(), CursorKind::ClosedHand);
}

} // namespace
