// The overlay scroller on the manual clock: the style table (value 4
// included), the flash and fade timeline with a button held, a change of the
// system preference reaching a bar left at style 3 through the 500 ms
// observer queue, the patched slot drawing asked of each bar's owner (grabs),
// and the forwarding map's registrations.
#include "app/controls/lists/NSScroller.h"

#include "app/core/kit/NotificationBridge.h"
#include "shared/bridge/Foundation.h"
#include "tests/support/GuiFixture.h"

#include "platform/core/ManualClock.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/Timer.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/String.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/controls/NativeScroller.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NativeView.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

using AppKit::NSScrollerStyleValue;

class NSScrollerTest : public kxtest::GuiTest {
protected:
    // The AppKit layer is installed before the window is made, and the window is shown before any
    // bar is added. A bar therefore opens as soon as it joins the window.
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
        m_window = std::make_shared<kx::ui::Window>();
        m_window->setBounds(100, 100, 400, 300);
        m_window->Show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The scripted mouse buttons are static state. A test that ended with a button held down
        // would otherwise keep the bars of later tests from fading.
        kx::ui::InputState::resetScript();
        if (m_window->isOpen())
            m_window->Close();
        m_window.reset();
        GuiTest::TearDown();
    }

    // A vertical bar; the style is assigned before it opens when given.
    NSScroller* addBar(std::optional<NSScrollerStyleValue> style = std::nullopt, int left = 10, int maximum = 100)
    {
        auto bar = std::make_unique<NSScroller>();
        bar->setFrame(left, 10, 16, 200);
        bar->setMaximum(maximum);
        if (style)
            bar->setStyle(*style);
        // Attached after the style has been set, so that first assignment is not counted. What
        // counts starts with the opening of the bar.
        bar->styleChanged.attach([this](NSScroller&) { ++m_styleChanges; });
        return m_window->addControl(std::move(bar));
    }
    static double alpha(const NSScroller* bar) { return kx::ui::appkit::viewAlpha(bar->widget()); }
    static void setAlpha(const NSScroller* bar, double value) { kx::ns::sendMessage(bar->handle(), "setAlphaValue:", {value}); }
    // Writes the setting where the system keeps it, in the global domain, then has the theme read
    // it again. The value outlasts the test, so tests that depend on it set it first and do not
    // assume a default.
    static void preferScrollBarsAlways(bool always)
    {
        auto global = kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"));
        global->setObject(kx::ns::String::make(always ? QStringLiteral("Always") : QStringLiteral("WhenScrolling")),
                          QStringLiteral("AppleShowScrollBars"));
        kx::ui::Theme::instance().refresh();
    }

    kx::ManualClock clock;
    std::shared_ptr<kx::ui::Window> m_window;
    // One count for all the bars of a test. A rise of exactly 1 with two bars open therefore shows
    // that just one of them was told.
    int m_styleChanges = 0;
};

TEST_F(NSScrollerTest, StylesSetTheFlagsByTheTableAndAlwaysRaiseStyleChanged)
{
    preferScrollBarsAlways(false);
    NSScroller* bar = addBar(NSScrollerStyleValue::legacy);
    ASSERT_TRUE(bar->isOpen());
    EXPECT_EQ(m_styleChanges, 1) << "opening assigns the stored style again";

    struct Row {
        const char* what;
        int style;
        bool overlays;
        bool track;
    } rows[] = {
        {"legacy", 0, false, true},
        {"overlay", 1, true, false},
        {"legacy without track", 2, false, false},
        {"system, which prefers overlay", 3, true, false},
        {"value 4 keeps the previous flags", 4, true, false},
        {"legacy again", 0, false, true},
        {"value 4 after legacy", 4, false, true},
        {"same value again", 4, false, true},
    };
    int changes = m_styleChanges;
    for (const Row& row : rows) {
        bar->setStyle(NSScrollerStyleValue(row.style));
        EXPECT_EQ(int(bar->style()), row.style) << row.what;
        EXPECT_EQ(int(bar->styleGet()), row.style) << row.what;
        EXPECT_EQ(bar->overlaysContent(), row.overlays) << row.what;
        EXPECT_EQ(bar->shouldDrawTrack(), row.track) << row.what;
        // Each assignment must raise the event once, also the last row, which sets the value the
        // bar already has.
        EXPECT_EQ(m_styleChanges, ++changes) << row.what;
    }

    preferScrollBarsAlways(true);
    // Style 3 is resolved when it is assigned. The earlier row gave overlay flags for it, and with
    // the preference now changed the same value gives the legacy ones.
    bar->styleSet(NSScrollerStyleValue::system);
    EXPECT_FALSE(bar->overlaysContent()) << "scroll bars always shown read as the legacy style";
    EXPECT_TRUE(bar->shouldDrawTrack());
}

TEST_F(NSScrollerTest, OverlayBarFlashesAndFadesTwoSecondsAfterTheLastChangeButNotWhileAButtonIsDown)
{
    NSScroller* bar = addBar(NSScrollerStyleValue::overlay);
    ASSERT_NE(bar->delayedAnimator(), nullptr) << "opening flashes the bar";
    EXPECT_DOUBLE_EQ(alpha(bar), 1.0);

    clock.advanceMilliseconds(1500);
    // The fade was due at 2000 ms and is now due at 3500. The check below runs at 3400, when a
    // timer that had not been restarted would already have faded the bar.
    bar->setValue(30); // a flash restarts the two seconds
    clock.advanceMilliseconds(1900);
    EXPECT_DOUBLE_EQ(alpha(bar), 1.0);

    // Held down at the moment the fade is due: it waits for the next tick.
    kx::ui::InputState::scriptMouseButtons(Qt::LeftButton);
    clock.advanceMilliseconds(100);
    // The timer keeps its period of two seconds: the tick at 3500 ms is skipped, this brings the
    // clock to 4500, and the next step reaches the tick at 5500, which is skipped too.
    clock.advanceMilliseconds(1000);
    EXPECT_DOUBLE_EQ(alpha(bar), 1.0);
    EXPECT_NE(bar->delayedAnimator(), nullptr);
    clock.advanceMilliseconds(1000);
    EXPECT_DOUBLE_EQ(alpha(bar), 1.0) << "each tick while the button is down skips the fade";

    kx::ui::InputState::scriptMouseButtons(Qt::NoButton);
    // Letting go of the button does not fade the bar at once. The next tick is at 7500 ms, and
    // this stops at 7499.
    clock.advanceMilliseconds(1999);
    EXPECT_DOUBLE_EQ(alpha(bar), 1.0);
    clock.advanceMilliseconds(1);
    EXPECT_EQ(bar->delayedAnimator(), nullptr) << "the fade drops its timer";
    // The animation itself needs time after the tick, and 400 ms is enough for it to reach 0.
    clock.advanceMilliseconds(400);
    EXPECT_DOUBLE_EQ(alpha(bar), 0.0) << "faded through the animator";

    // Unchanged values, one the range keeps where it is, and a maximum of 0
    // do not flash.
    bar->setValue(30);
    bar->setMinimum(30);
    // The minimum of 30 turns this 10 into the 30 the bar already has, so nothing changed and the
    // bar does not flash.
    bar->setValue(10);
    EXPECT_EQ(bar->value(), 30);
    bar->setMinimum(0);
    bar->setMaximum(100);
    EXPECT_DOUBLE_EQ(alpha(bar), 0.0);
    EXPECT_EQ(bar->delayedAnimator(), nullptr);
    // A maximum of 0 leaves nothing to scroll, so although this is a real change the bar stays
    // faded. The 50 that follows gives it a range again, and it flashes.
    bar->setMaximum(0);
    EXPECT_DOUBLE_EQ(alpha(bar), 0.0);
    bar->setMaximum(50);
    EXPECT_DOUBLE_EQ(alpha(bar), 1.0);
    EXPECT_NE(bar->delayedAnimator(), nullptr);
}

TEST_F(NSScrollerTest, LegacyAndInvisibleBarsNeverFade)
{
    NSScroller* legacy = addBar(NSScrollerStyleValue::legacyWithoutTrack);
    EXPECT_EQ(legacy->delayedAnimator(), nullptr);
    legacy->setValue(40);
    // Well past the two seconds after which an overlay bar would have begun to fade.
    clock.advanceMilliseconds(5000);
    EXPECT_DOUBLE_EQ(alpha(legacy), 1.0);
    EXPECT_EQ(legacy->delayedAnimator(), nullptr);

    NSScroller* hidden = addBar(NSScrollerStyleValue::overlay, 40);
    clock.advanceMilliseconds(2500);
    ASSERT_DOUBLE_EQ(alpha(hidden), 0.0);
    hidden->setVisible(false);
    // An invisible bar refuses even a direct call: it neither shows nor starts a timer.
    hidden->flash();
    EXPECT_DOUBLE_EQ(alpha(hidden), 0.0);
    EXPECT_EQ(hidden->delayedAnimator(), nullptr);

    // A faded bar switched to legacy while its maximum is 0 stays faded.
    hidden->setVisible(true);
    hidden->setMaximum(0);
    // Switching to a legacy style normally brings a faded bar back through the flash. With nothing
    // to scroll that flash is refused, so the alpha stays at 0.
    hidden->setStyle(NSScrollerStyleValue::legacy);
    EXPECT_DOUBLE_EQ(alpha(hidden), 0.0);
}

TEST_F(NSScrollerTest, PointerShowsTheBarAndLeavingArmsTheFade)
{
    NSScroller* bar = addBar(NSScrollerStyleValue::overlay);
    clock.advanceMilliseconds(2500);
    ASSERT_DOUBLE_EQ(alpha(bar), 0.0);
    // Entering shows the bar without starting a timer, so it cannot fade under a resting pointer.
    // The two seconds start on leaving.
    bar->Event_MouseEnter();
    EXPECT_DOUBLE_EQ(alpha(bar), 1.0);
    EXPECT_EQ(bar->delayedAnimator(), nullptr) << "entering arms nothing";
    bar->Event_MouseExit();
    // Two seconds of waiting and 400 ms for the fade itself.
    clock.advanceMilliseconds(2400);
    EXPECT_DOUBLE_EQ(alpha(bar), 0.0);
    // False lets the press go on to the native scroller; showing the bar is only a side effect.
    EXPECT_FALSE(bar->Event_MouseDown(3, 3)) << "the press is not consumed";
    EXPECT_DOUBLE_EQ(alpha(bar), 1.0);
    // The class keeps this event for its own use, so an outside handler is turned away with an
    // exception.
    EXPECT_THROW(bar->MouseEnter.attach([](kx::ui::Control&) {}), kx::ui::EventHandlerException);
}

TEST_F(NSScrollerTest, PreferenceChangeReachesBarsLeftAtStyleThreeWithinHalfASecond)
{
    // The observer queue's checker is process-wide and stays armed on the
    // clock of the test that first subscribed; a subscription re-arms it on
    // this test's clock, as the other tests of this program leave it behind.
    NSScroller::hack();
    // The handler is empty on purpose, since only the act of subscribing matters here.
    Tarnkit::NSNotificationCenterAddObserver(kx::ns::handleOf(Foundation::NSNotificationCenterDefaultCenter()),
                                             QStringLiteral("NSPreferredScrollerStyleDidChangeNotification"),
                                             [](const QString&, kx::ns::Handle) {}, 0);
    preferScrollBarsAlways(false);
    // A change left over from an earlier test is delivered before the bars exist.
    clock.advanceMilliseconds(500);
    // Made without a style, so it stays at the default, which is 3 and follows the system. The
    // second bar has a fixed style and serves as the counterpart that must not change.
    NSScroller* following = addBar();
    NSScroller* overlay = addBar(NSScrollerStyleValue::overlay, 40);
    ASSERT_TRUE(following->overlaysContent());
    clock.advanceMilliseconds(2500);
    ASSERT_DOUBLE_EQ(alpha(following), 0.0);
    const int changes = m_styleChanges;

    preferScrollBarsAlways(true);
    EXPECT_TRUE(following->overlaysContent()) << "delivered by the observer queue, not at once";
    clock.advanceMilliseconds(500);
    // Only the flags follow the preference. The stored style stays 3, so the bar will follow the
    // next change as well.
    EXPECT_FALSE(following->overlaysContent());
    EXPECT_TRUE(following->shouldDrawTrack());
    EXPECT_EQ(int(following->style()), 3);
    EXPECT_DOUBLE_EQ(alpha(following), 1.0) << "re-applied styles flash";
    EXPECT_EQ(m_styleChanges, changes + 1) << "only the bar at style 3 hears of it";
    EXPECT_TRUE(overlay->overlaysContent());
    clock.advanceMilliseconds(5000);
    EXPECT_DOUBLE_EQ(alpha(following), 1.0) << "a legacy bar no longer fades";

    // A closed bar is gone from the map and is not asked.
    following->Close();
    // The closed bar's clean-up runs from the event loop. The preference is changed only after
    // that, so the notification finds no entry for the bar.
    QApplication::processEvents();
    preferScrollBarsAlways(false);
    clock.advanceMilliseconds(500);
    EXPECT_EQ(m_styleChanges, changes + 1);
}

TEST_F(NSScrollerTest, SlotIsDrawnAsTheOwnerSays)
{
    NSScroller* track = addBar(NSScrollerStyleValue::legacy, 10);
    NSScroller* overlay = addBar(NSScrollerStyleValue::overlay, 40);
    NSScroller* noTrack = addBar(NSScrollerStyleValue::legacyWithoutTrack, 70);
    // A plain scroll bar that has no entry in the map. It shows what the patched drawing does when
    // it finds no owner to ask.
    auto plain = std::make_unique<kx::ui::ScrollBar>();
    plain->setFrame(100, 10, 16, 200);
    kx::ui::ScrollBar* unowned = m_window->addControl(std::move(plain));
    unowned->setValue(100);
    for (NSScroller* bar : {track, overlay, noTrack})
        bar->setValue(100); // the knob at the far end leaves the slot's top free

    // The track's colour at the top of the slot, against the window behind.
    const auto slotPixel = [this](kx::ui::ScrollBar* bar, const QString& name) {
        auto* scroller = static_cast<kx::ui::NativeScroller*>(bar->widget());
        const QImage image = screenshot(scroller, name);
        // The bar is 16 wide, so 8 is its middle, and 20 down is clear of the slot's upper edge
        // while the knob sits at the far end.
        const QPoint inSlot = scroller->knobSlotRect().topLeft() + QPoint(8, 20);
        // The point is in logical units and the picture in device pixels, so on a display with a
        // ratio of 2 the point (8, 20) is read at (16, 40).
        return image.pixelColor(inSlot * image.devicePixelRatio());
    };
    const QColor window = m_window->widget()->palette().color(QPalette::Window);
    const QColor withTrack = slotPixel(track, QStringLiteral("scroller-legacy"));
    EXPECT_NE(withTrack, window) << "the native slot draws for an owner that wants a track";
    EXPECT_NE(slotPixel(overlay, QStringLiteral("scroller-overlay")), withTrack);
    // The two styles without a track must look the same in the slot, whether they overlay the
    // content or not.
    EXPECT_EQ(slotPixel(overlay, QStringLiteral("scroller-overlay")), slotPixel(noTrack, QStringLiteral("scroller-notrack")));
    EXPECT_EQ(slotPixel(unowned, QStringLiteral("scroller-unowned")), withTrack) << "no owner: the native way";

    // A bar whose owner has gone from the map draws natively too.
    NSScroller::notificationMapRemove(std::int64_t(overlay->handle()));
    EXPECT_EQ(slotPixel(overlay, QStringLiteral("scroller-unregistered")), withTrack);
}

TEST_F(NSScrollerTest, MachineryIsMadeOnceAndKeepsTheNativeSlotReachable)
{
    // An earlier test in the same process may have set the machinery up already, and it is not
    // undone. The exception can be checked only when no such test came first.
    if (!NSScroller::hacked()) {
        EXPECT_THROW(NSScroller::notificationMapRemove(std::int64_t(1)), kx::NilObjectException) << "before any hack";
    }
    NSScroller* first = addBar(NSScrollerStyleValue::legacy);
    ASSERT_TRUE(NSScroller::hacked());
    NSObjectToRadoMap* map = NSScroller::forwardingMap();
    ASSERT_NE(map, nullptr);
    const kx::ns::Class* cls = kx::ns::Class::named(QStringLiteral("RDOScroller"));
    const auto patched = cls->instanceMethod("drawKnobSlotInRect:highlight:");
    ASSERT_TRUE(cls->instanceMethod("drawOpaqueKnobSlotInRect:highlight:"));
    // In Objective-C encoding: returns void, takes self and the selector, then a rectangle of four
    // floats and a bool. It has to match how the native method is called.
    EXPECT_EQ(cls->instanceMethod("drawOpaqueKnobSlotInRect:highlight:")->types, QByteArray("v@:{NSRect=ffff}B"));
    NSScroller::hack();
    EXPECT_EQ(NSScroller::forwardingMap(), map);
    // std::function objects cannot be compared with each other, so the type of the callable inside
    // is compared. A second hack must leave both the map and the patched method as they were.
    EXPECT_EQ(cls->instanceMethod("drawKnobSlotInRect:highlight:")->implementation.target_type(), patched->implementation.target_type());

    NSScroller* second = addBar(NSScrollerStyleValue::legacy, 40);
    // Exactly 2 also means that bars closed by earlier tests have left the map, which belongs to
    // the class and outlives each test.
    ASSERT_EQ(map->map().size(), 2);
    EXPECT_EQ(map->map().at(0).handle, std::int64_t(first->handle()));
    EXPECT_EQ(map->map().at(1).handle, std::int64_t(second->handle()));
    // The entry leads from the native handle back to the control, which is how the drawing finds
    // the owner it asks.
    EXPECT_EQ(map->find(std::int64_t(second->handle()))->valueAs<kx::ui::Control>(), second);
    first->Close();
    QApplication::processEvents();
    // Closing removes the first entry only. The second moves up to index 0, so positions in the
    // map are not lasting; the handle is what identifies a bar.
    ASSERT_EQ(map->map().size(), 1);
    EXPECT_EQ(map->map().at(0).handle, std::int64_t(second->handle()));
    EXPECT_TRUE(NSScroller::isCompatibleWithOverlayScrollers(0, 0));
}

} // namespace
