// The canvas that hosts a native push button with a red title: the button's
// frame and its bezel filling the canvas, the title's colours, clicks and
// fireAction, and two buttons at once.
#include "app/controls/wrappers/TWDestructiveButton.h"

#include "app/controls/wrappers/RadoCanvasDelegates.h"

#include "tests/app/controls/wrappers/HostedFixture.h"

#include "shared/kit/KitStartup.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/CanvasView.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSAttributedString.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NativeButton.h"
#include "platform/ui/appkit/NativeView.h"

#include <QTest>

namespace {

using kx::ns::Handle;
using kx::ui::appkit::NSButtonWidget;

class TWDestructiveButtonTest : public kxtest::HostedTest {
protected:
    void SetUp() override
    {
        HostedTest::SetUp();
        RadoCanvasDelegates::init();
    }

    TWDestructiveButton* place(kx::ui::Window& win, int& actions, int left = 20, int top = 20)
    {
        auto* button = win.addControl(std::make_unique<TWDestructiveButton>());
        button->setFrame(left, top, 100, 22);
        button->Action.attach([&actions](TWDestructiveButton&) { ++actions; });
        return button;
    }
    static NSButtonWidget* native(const TWDestructiveButton& button)
    {
        return dynamic_cast<NSButtonWidget*>(kx::ui::appkit::viewOfHandle(Handle(button.NSButtonHandle())));
    }
    static QColor titleColour(kx::ui::appkit::NSAttributedString* title)
    {
        auto* colour = kx::ui::appkit::colorFromValue(title->attributes().value(QStringLiteral("NSColor")));
        return colour ? colour->resolved() : QColor();
    }
    static QColor theme(const char* name, const QString& appearance = {})
    {
        return kx::ui::toQColor(*kx::ui::Theme::instance().color(QLatin1String(name), appearance));
    }
};

TEST_F(TWDestructiveButtonTest, TheButtonOverhangsTheCanvasAndItsBezelFillsIt)
{
    auto win = window(200, 80);
    int actions = 0;
    TWDestructiveButton* button = place(*win, actions);
    button->caption(QStringLiteral("Delete"));
    win->Show();
    NSButtonWidget* widget = native(*button);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(kx::ns::NativeHandles::classOf(Handle(button->NSButtonHandle()))->name(), QStringLiteral("TWDestructiveButton"));
    EXPECT_EQ(kx::ns::sendMessage(Handle(button->NSButtonHandle()), "frame").toRectF(), QRectF(-6, -5, 112, 32));
    EXPECT_EQ(widget->geometry(), QRect(-6, -5, 112, 32));
    EXPECT_EQ(widget->bezelRect(), QRect(6, 5, 100, 22));
    EXPECT_FALSE(kx::ns::sendMessage(Handle(button->NSButtonHandle()), "wantsDefaultClipping").toBool());
    EXPECT_TRUE(RadoCanvasDelegates::hasEntry(button->handle()));
    // The canvas's view is asked to lift its clipping (Qt clips all the same).
    EXPECT_FALSE(kx::ns::sendMessage(button->handle(), "wantsDefaultClipping").toBool());
    // Gestures over the control do nothing and reach no owner.
    kx::ns::sendMessage(button->handle(), "magnifyWithEvent:", {kx::ui::CanvasView::gestureEvent(QStringLiteral("magnify"), 0.5, QPointF(10, 10))});
    EXPECT_EQ(actions, 0);

    // Grabbed alone, the canvas is the bezel edge to edge: no pixel of the
    // window's background shows at its corners' insides or its middle rows.
    const QImage shot = screenshot(button->widget(), QStringLiteral("hosted-destructive-button"));
    const double ratio = shot.devicePixelRatio();
    ASSERT_EQ(shot.size(), QSize(100, 22) * ratio);
    const QColor face = shot.pixelColor(QPoint(10, 3) * ratio);
    EXPECT_EQ(face, QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(QPoint(90, 18) * ratio), face);
    // The title is drawn in red across the middle.
    int reddish = 0;
    for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, shot.height() / 2);
        reddish += c.red() > 150 && c.green() < 140 && c.blue() < 140 ? 1 : 0;
    }
    EXPECT_GT(reddish, 3);
    screenshot(win->widget(), QStringLiteral("hosted-destructive-window"));
}

TEST_F(TWDestructiveButtonTest, TheTitleIsRedAndTheAlternateTitleIsTheSelectedText)
{
    auto win = window();
    int actions = 0;
    TWDestructiveButton* button = place(*win, actions);
    win->Show();
    NSButtonWidget* widget = native(*button);
    // An empty caption at Open leaves the default title.
    EXPECT_EQ(widget->attributedTitle(), nullptr);
    button->caption(QStringLiteral("Delete Account"));
    ASSERT_NE(widget->attributedTitle(), nullptr);
    EXPECT_EQ(widget->text(), QStringLiteral("Delete Account"));
    EXPECT_EQ(titleColour(widget->attributedTitle()), theme("systemRedColor"));
    EXPECT_EQ(titleColour(widget->attributedAlternateTitle()), theme("alternateSelectedControlTextColor"));
    EXPECT_EQ(widget->attributedAlternateTitle()->string(), QStringLiteral("Delete Account"));

    // Held down: the alternate title, white on the accent colour.
    QTest::mousePress(widget, Qt::LeftButton, {}, QPoint(56, 16));
    const QImage pressed = screenshot(button->widget(), QStringLiteral("hosted-destructive-pressed"));
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(56, 16));
    EXPECT_EQ(actions, 1);
    const QColor accent = theme("controlAccentColor");
    EXPECT_EQ(pressed.pixelColor(QPoint(8, 3) * pressed.devicePixelRatio()), accent);
    int white = 0;
    for (int x = 0; x < pressed.width(); ++x) {
        const QColor c = pressed.pixelColor(x, pressed.height() / 2);
        white += c.red() > 230 && c.green() > 230 && c.blue() > 230 ? 1 : 0;
    }
    EXPECT_GT(white, 3);

    // Dark: the rollover variant of the red, after the bus's notice.
    const bool mojave = Tarnkit::operatingSystemisAtLeastMojave;
    Tarnkit::operatingSystemisAtLeastMojave = true;
    kx::ui::Theme::instance().setAppearance(win->widget(), QStringLiteral("NSAppearanceNameDarkAqua"));
    kx::ManualClock clock;
    twNotificationCenter::send(QStringLiteral("app.appearanceChanged"));
    clock.advanceMilliseconds(5);
    const QColor darkRed = titleColour(widget->attributedTitle());
    const QColor plainDarkRed = theme("systemRedColor", QStringLiteral("NSAppearanceNameDarkAqua"));
    EXPECT_NE(darkRed, plainDarkRed);
    EXPECT_GT(darkRed.lightness(), plainDarkRed.lightness());
    EXPECT_GT(darkRed.red(), darkRed.green() + 60);
    // Before 10.14 always the plain red (the named colour, which draws in
    // the view's appearance).
    Tarnkit::operatingSystemisAtLeastMojave = false;
    kx::ns::sendMessage(button->handle(), "viewDidChangeEffectiveAppearance");
    auto* plain = kx::ui::appkit::colorFromValue(widget->attributedTitle()->attributes().value(QStringLiteral("NSColor")));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->name(), QStringLiteral("systemRedColor"));
    Tarnkit::operatingSystemisAtLeastMojave = mojave;
    kx::ui::Theme::instance().setAppearance(win->widget(), QString());
}

TEST_F(TWDestructiveButtonTest, ClicksRaiseActionOnTheirOwnButtonOnly)
{
    auto win = window(300, 100);
    int first = 0;
    int second = 0;
    TWDestructiveButton* a = place(*win, first, 20, 20);
    TWDestructiveButton* b = place(*win, second, 150, 20);
    a->enabled(false);
    win->Show();
    // Disabled before Open: only the canvas.
    EXPECT_FALSE(native(*a)->testAttribute(Qt::WA_ForceDisabled));
    a->enabled(true);

    QTest::mouseClick(native(*b), Qt::LeftButton, {}, QPoint(56, 16));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    QTest::mouseClick(native(*a), Qt::LeftButton, {}, QPoint(56, 16));
    EXPECT_EQ(first, 1);
    // The overhang outside the bezel is not the button.
    QTest::mouseClick(native(*a), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(first, 1);
    a->fireAction();
    EXPECT_EQ(first, 2);
    a->enabled(false);
    EXPECT_TRUE(native(*a)->testAttribute(Qt::WA_ForceDisabled));

    // After Close the entry stays, and a click still reaches the canvas while it lives.
    NSButtonWidget* kept = native(*b);
    b->Close();
    EXPECT_FALSE(RadoCanvasDelegates::hasEntry(b->handle()));
    kx::ns::sendMessage(Handle(b->NSButtonHandle()), "performClick:", {QVariant()});
    EXPECT_EQ(second, 2);
    EXPECT_NE(kept, nullptr);
}

} // namespace
