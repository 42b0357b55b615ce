// The screens: Qt's by default, described by tests otherwise; the main screen
// first; which screen holds a window; the platform's flipped rectangles.
#include "platform/ui/windows/Screens.h"

#include "tests/support/GuiFixture.h"

#include <QGuiApplication>
#include <QScreen>

using kx::ui::ScreenInfo;
using kx::ui::Screens;

namespace {

class ScreensTest : public kxtest::GuiTest {
protected:
    void TearDown() override
    {
        Screens::script(std::nullopt);
        GuiTest::TearDown();
    }
};

TEST_F(ScreensTest, QtsScreensWithThePrimaryFirst)
{
    const QList<ScreenInfo> screens = Screens::all();
    ASSERT_EQ(screens.size(), QGuiApplication::screens().size());
    const QScreen* primary = QGuiApplication::primaryScreen();
    EXPECT_EQ(screens.first().frame, primary->geometry());
    EXPECT_EQ(screens.first().availableFrame, primary->availableGeometry());
    EXPECT_EQ(screens.first().scaleFactor, primary->devicePixelRatio());
    EXPECT_EQ(Screens::main(), screens.first());
}

TEST_F(ScreensTest, ScriptedScreensAnswerEveryQuestion)
{
    // A main screen with a menu bar and a Dock, and a Retina screen to its left.
    const ScreenInfo main{"main", QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 800), 1.0};
    const ScreenInfo left{"left", QRect(-1280, -100, 1280, 800), QRect(-1280, -100, 1280, 800), 2.0};
    Screens::script(QList<ScreenInfo>{main, left});

    EXPECT_EQ(Screens::count(), 2);
    EXPECT_EQ(Screens::at(1), left);
    EXPECT_EQ(Screens::at(7), main) << "out of range gives the main screen";

    struct Row {
        QRect window;
        int screen;
    };
    for (const Row& row : {Row{{100, 100, 400, 300}, 0}, Row{{-900, 0, 400, 300}, 1},
                           Row{{-300, 50, 400, 300}, 1},    // more of it on the left screen
                           Row{{-100, 50, 400, 300}, 0}, Row{{5000, 5000, 10, 10}, 0}}) {
        EXPECT_EQ(Screens::indexFor(row.window), row.screen) << row.window.x();
    }
    EXPECT_EQ(Screens::indexAt(QPoint(-1, 0)), 1);
    EXPECT_EQ(Screens::indexAt(QPoint(1440, 0)), -1);

    // The platform counts y upwards from the bottom of the main screen.
    EXPECT_EQ(Screens::toPlatformRect(QRectF(0, 25, 1440, 800)), QRectF(0, 75, 1440, 800));
    EXPECT_EQ(Screens::toPlatformRect(QRectF(10, 0, 100, 900)), QRectF(10, 0, 100, 900));
    EXPECT_EQ(Screens::toPlatformRect(QRectF(-1280, -100, 1280, 800)), QRectF(-1280, 200, 1280, 800));
    const QRectF window(200, 120, 640, 480);
    EXPECT_EQ(Screens::fromPlatformRect(Screens::toPlatformRect(window)), window);
}

} // namespace
