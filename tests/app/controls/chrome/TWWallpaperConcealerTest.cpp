// The wallpaper concealer: what one update does for each combination of the
// preference, the system's switch, main state, force and appearance; two
// windows trading main status; a fixed toolbar colour; disable; the shared
// preference; and a window without a toolbar.
#include "app/controls/chrome/TWWallpaperConcealer.h"

#include "tests/app/controls/chrome/ChromeFixture.h"
#include "tests/app/core/appkit/LogCapture.h"
#include "tests/support/Program.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/menus/Toolbar.h"
#include "platform/ui/appkit/NSBox.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NativeView.h"

#include <QApplication>

namespace {

using kx::ns::Handle;

// The bus notifications the concealers post, as "<window title> true|false".
class Recorder : public twNotificationListener {
public:
    // The sender is turned back into its window so a post can be told apart by title. A sender
    // that is no window is kept as "?", so it shows up as a mismatch in the comparison instead of
    // being lost or dereferenced. Posts stay in order of delivery.
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override
    {
        auto window = sender.toObject<kx::ui::Window>();
        if (name == QLatin1String("TWWallpaperConcealer.changedStateForWindow"))
            posts << (window ? window->title() : QStringLiteral("?")) + (value.toBool() ? QStringLiteral(" true") : QStringLiteral(" false"));
    }
    QStringList posts;
};

// Colours are kept in 8 bits a channel: compared by name.
QString grey(double level)
{
    // Both sides of a colour comparison go through name(), which rounds to "#rrggbb": 0.96 gives
    // "#f5f5f5". Comparing the doubles themselves would fail on that loss of precision.
    return QColor::fromRgbF(float(level), float(level), float(level)).name();
}

// Follows a raw handle back to the colour object it names. A handle that names no colour gives a
// null string, so a comparison with an expected name fails cleanly instead of crashing the test.
QString colourOf(std::int64_t handle)
{
    auto* colour = kx::ui::appkit::colorFromValue(kx::ns::handleValue(Handle(handle)));
    return colour ? colour->resolved().name() : QString();
}

class TWWallpaperConcealerTest : public kxtest::ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        recorder = std::make_shared<Recorder>();
        twNotificationCenter::listen(recorder, {QStringLiteral("TWWallpaperConcealer.changedStateForWindow")});
    }
    void TearDown() override
    {
        // The preference is static and is also written to the user defaults, so a test that left
        // it on would hand that state to the next one.
        TWWallpaperConcealer::concealmentActive(false);
        ChromeTest::TearDown();
    }

    // One window with its concealer and a count of its updated events. The window owns the
    // concealer, so the plain pointer here is good only as long as the window keeps that control.
    struct Host {
        // The window outlives the record otherwise, and its handler counts here.
        ~Host()
        {
            // The destructor's body runs while updates is still alive, so an updated event raised
            // during Close still counts into a valid record. The table test closes its windows by
            // hand first, so this may be a second Close.
            if (window)
                window->Close();
        }
        std::shared_ptr<kx::ui::Window> window;
        std::unique_ptr<kx::ui::Toolbar> toolbar;
        TWWallpaperConcealer* concealer = nullptr;
        int updates = 0;
    };
    // Builds the window without showing it, so that a test can still set the appearance or open
    // another window first. The title matters: it is the name under which the recorder files the
    // window's posts. The toolbar is attached before the concealer is added, so the concealer's
    // first update already finds it.
    std::unique_ptr<Host> host(const QString& title, bool withToolbar = true)
    {
        auto h = std::make_unique<Host>();
        h->window = window(500, 300);
        h->window->setTitle(title);
        if (withToolbar) {
            h->toolbar = std::make_unique<kx::ui::Toolbar>(QStringLiteral("concealed"));
            h->toolbar->Append(std::make_unique<kx::ui::ToolbarButton>(QStringLiteral("Process")));
            h->toolbar->attach(*h->window);
        }
        h->concealer = h->window->addControl(std::make_unique<TWWallpaperConcealer>());
        h->concealer->setName(QStringLiteral("TWWC"));
        // The handler keeps this plain address. It stays right when the unique_ptr is returned,
        // because moving the pointer does not move the Host.
        Host* raw = h.get();
        h->concealer->updated.attach([raw](TWWallpaperConcealer&) { ++raw->updates; });
        return h;
    }
    static void activate(Host& h)
    {
        // Activations the windows' Show asked for come first.
        QApplication::processEvents();
        QApplication::setActiveWindow(h.window->widget());
        // The second round delivers the change of active window itself, so main status has settled
        // when this returns.
        QApplication::processEvents();
    }
    // With false the concealer only reports the box it has and makes none, so looking at the box
    // does not disturb what is tested. The result is null when there is no box; callers that
    // dereference it check or rely on an update having made one.
    static kx::ui::appkit::NSBoxWidget* box(const Host& h)
    {
        return dynamic_cast<kx::ui::appkit::NSBoxWidget*>(kx::ui::appkit::viewOfHandle(Handle(h.concealer->toolbarBackground(false))));
    }
    // Delivers what the bus has queued.
    void deliver()
    {
        // Bus posts wait for the manual clock, so none arrives until time is moved. The Qt events
        // that follow from them are run afterwards.
        clock.advanceMilliseconds(50);
        QApplication::processEvents();
    }

    kx::ManualClock clock;
    std::shared_ptr<Recorder> recorder;
};

// The preference is read when the first concealer of the process is made.
TEST_F(TWWallpaperConcealerTest, ThePreferenceIsReadWhenTheFirstConcealerIsMade)
{
    // Run in a process of its own, so no concealer was made before.
    if (kxtest::ranAgainWith({}))
        return;
    // No map yet proves that no concealer was made in this process, which is the condition the
    // rest of the test stands on.
    ASSERT_EQ(TWWallpaperConcealer::forwardingMap(), nullptr);
    // Written straight to the defaults and not through concealmentActive, so the static value
    // still reads false on the next line. Only making a concealer picks it up.
    kx::ns::UserDefaults::standard().setBool(true, QStringLiteral("Tarnkit.gui.disableWallPaperTintingForActiveWindow"));
    EXPECT_FALSE(TWWallpaperConcealer::concealmentActive());
    auto h = host(QStringLiteral("First"));
    EXPECT_TRUE(TWWallpaperConcealer::concealmentActive());
    const kx::ns::Class* observer = kx::ns::Class::named(QStringLiteral("TWWallpaperConcealerObserver"));
    ASSERT_NE(observer, nullptr);
    // In Objective-C type encoding this is a method returning void that takes self, the selector
    // and one object.
    EXPECT_EQ(observer->instanceMethod("receivedMessage:")->types, QByteArray("v@:@"));
}

TEST_F(TWWallpaperConcealerTest, OneUpdateFollowsThePreferenceTheSwitchMainStateForceAndAppearance)
{
    struct Case {
        const char* name;
        bool preference;
        bool reduceTinting;
        bool main;
        bool force;
        const char* appearance;
        bool blocking;
        double window;
        double toolbar;
    };
    // Blocking comes out as force, or else preference and main and not reduceTinting. In "reduced,
    // forced" the switch would say no, but force wins. The grey depends on the appearance alone:
    // both dark names give 0.09 and 0.16. The two zeros in rows that do not block are not read.
    const Case cases[] = {
        {"preference off", false, false, true, false, "NSAppearanceNameAqua", false, 0, 0},
        {"on, main", true, false, true, false, "NSAppearanceNameAqua", true, 0.96, 0.985},
        {"on, main, dark", true, false, true, false, "NSAppearanceNameDarkAqua", true, 0.09, 0.16},
        {"on, main, vibrant dark", true, false, true, false, "NSAppearanceNameVibrantDark", true, 0.09, 0.16},
        {"on, system reduces tinting", true, true, true, false, "NSAppearanceNameAqua", false, 0, 0},
        {"on, not main", true, false, false, false, "NSAppearanceNameAqua", false, 0, 0},
        {"off, forced", false, false, false, true, "NSAppearanceNameDarkAqua", true, 0.09, 0.16},
        {"reduced, forced", true, true, true, true, "NSAppearanceNameAqua", true, 0.96, 0.985},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TWWallpaperConcealer::concealmentActive(c.preference);
        kx::ns::UserDefaults::standard().setBool(c.reduceTinting, QStringLiteral("AppleReduceDesktopTinting"));
        // The second window is there in every case, so that a "not main" row has another window to
        // hold main status.
        auto other = host(QStringLiteral("Other"));
        auto h = host(QStringLiteral("Concealed"));
        h->window->setAppearanceName(QLatin1String(c.appearance));
        other->window->Show();
        h->window->Show();
        activate(c.main ? *h : *other);
        h->concealer->forceForThisWindow(c.force);
        // Showing, activating and forcing may each cause updates and posts. They are delivered and
        // dropped here, so the counts below belong to the one update() call.
        deliver();
        recorder->posts.clear();
        h->updates = 0;

        h->concealer->update();
        EXPECT_EQ(h->concealer->isBlockingWallpaperTinting, c.blocking);
        if (c.blocking) {
            ASSERT_TRUE(h->window->backgroundColor().has_value());
            EXPECT_EQ(kx::ui::toQColor(*h->window->backgroundColor()).name(), grey(c.window));
            EXPECT_EQ(colourOf(h->concealer->preferredToolbarNSColor), grey(c.toolbar));
        } else {
            // An unblocked window has no background colour at all, which is different from having
            // a default one.
            EXPECT_FALSE(h->window->backgroundColor().has_value());
            EXPECT_EQ(h->concealer->preferredToolbarNSColor, 0);
        }
        // The box in the toolbar band shows the grey while blocking.
        ASSERT_NE(box(*h), nullptr);
        // The box exists in both outcomes; only its visibility changes.
        EXPECT_EQ(!box(*h)->isHidden(), c.blocking);
        if (c.blocking) {
            EXPECT_EQ(kx::ui::toQColor(*box(*h)->fillColor()).name(), grey(c.toolbar));
        }
        EXPECT_EQ(h->updates, 1);
        deliver();
        // The whole list is compared, so a second post or one from "Other" would fail. An update
        // that does not block still posts, with false.
        EXPECT_EQ(recorder->posts, QStringList{QStringLiteral("Concealed ") + (c.blocking ? QStringLiteral("true") : QStringLiteral("false"))});
        h->window->Close();
        other->window->Close();
    }
    // The last row leaves the switch on, and the defaults are shared with the tests that follow.
    kx::ns::UserDefaults::standard().setBool(false, QStringLiteral("AppleReduceDesktopTinting"));
}

TEST_F(TWWallpaperConcealerTest, TwoWindowsTradingMainStatusPostForThemselves)
{
    TWWallpaperConcealer::concealmentActive(true);
    auto first = host(QStringLiteral("First"));
    auto second = host(QStringLiteral("Second"));
    first->window->Show();
    second->window->Show();
    activate(*first);
    deliver();
    recorder->posts.clear();

    second->updates = 0;
    first->updates = 0;
    activate(*second);
    deliver();
    // Each window hears its own resign or become notices (main and key).
    EXPECT_TRUE(recorder->posts.contains(QStringLiteral("First false")));
    EXPECT_TRUE(recorder->posts.contains(QStringLiteral("Second true")));
    EXPECT_FALSE(recorder->posts.contains(QStringLiteral("First true")));
    EXPECT_FALSE(recorder->posts.contains(QStringLiteral("Second false")));
    EXPECT_TRUE(second->concealer->isBlockingWallpaperTinting);
    EXPECT_FALSE(first->concealer->isBlockingWallpaperTinting);

    screenshot(second->window->widget(), QStringLiteral("concealed-window"));

    // The preference off updates every live concealer at once; set again to
    // its value it does nothing.
    second->updates = 0;
    TWWallpaperConcealer::concealmentActive(false);
    EXPECT_EQ(second->updates, 1);
    EXPECT_FALSE(second->concealer->isBlockingWallpaperTinting);
    EXPECT_FALSE(kx::ns::UserDefaults::standard().boolForKey(QStringLiteral("Tarnkit.gui.disableWallPaperTintingForActiveWindow")));
    TWWallpaperConcealer::concealmentActive(false);
    // The count goes 1 for switching off, still 1 for off again, then 2 for switching on. No
    // deliver() is needed in between, as these updates run within the setter.
    EXPECT_EQ(second->updates, 1);
    TWWallpaperConcealer::concealmentActive(true);
    EXPECT_TRUE(kx::ns::UserDefaults::standard().boolForKey(QStringLiteral("Tarnkit.gui.disableWallPaperTintingForActiveWindow")));
    EXPECT_EQ(second->updates, 2);
}

TEST_F(TWWallpaperConcealerTest, AFixedToolbarColourKeepsTheBoxAsSet)
{
    TWWallpaperConcealer::concealmentActive(true);
    auto h = host(QStringLiteral("Fixed"));
    h->window->Show();
    activate(*h);
    h->updates = 0;
    // Held in a local to the end of the test, so the bare handle given to the concealer keeps
    // naming a live colour.
    const auto red = kx::ui::appkit::NSColor::rgb(1, 0, 0);
    h->concealer->toolbarBackgroundNSColor(std::int64_t(red->handle()));
    EXPECT_EQ(h->updates, 1);
    EXPECT_EQ(colourOf(h->concealer->toolbarBackgroundNSColor()), QStringLiteral("#ff0000"));
    EXPECT_TRUE(!box(*h)->isHidden());

    // Updates still set the window, but leave the box alone.
    TWWallpaperConcealer::concealmentActive(false);
    EXPECT_FALSE(h->window->backgroundColor().has_value());
    EXPECT_TRUE(!box(*h)->isHidden());
    EXPECT_EQ(colourOf(h->concealer->toolbarBackgroundNSColor()), QStringLiteral("#ff0000"));

    // Cleared: the box hides, an update runs, and updated comes twice.
    h->updates = 0;
    h->concealer->toolbarBackgroundNSColor(0);
    EXPECT_EQ(h->updates, 2);
    EXPECT_FALSE(!box(*h)->isHidden());
    // With no fixed colour left, the box follows the blocking state again, so turning the
    // preference on brings it back.
    TWWallpaperConcealer::concealmentActive(true);
    EXPECT_TRUE(!box(*h)->isHidden());
}

TEST_F(TWWallpaperConcealerTest, DisabledOrBeforeBigSurNothingHappens)
{
    TWWallpaperConcealer::concealmentActive(true);
    auto h = host(QStringLiteral("Disabled"));
    h->window->Show();
    activate(*h);
    deliver();
    recorder->posts.clear();
    h->updates = 0;
    h->concealer->disable = true;
    h->concealer->update();
    h->concealer->disable = false;
    // The emulated version goes back before macOS 11 while disable is already false, so from here
    // the version alone must hold back both the direct and the deferred update.
    system("10.15");
    h->concealer->update();
    h->concealer->updateInABit();
    clock.advanceMilliseconds(5);
    deliver();
    EXPECT_EQ(h->updates, 0);
    EXPECT_TRUE(recorder->posts.isEmpty());
    system("14.5");
    h->concealer->updateInABit();
    // A deferred update does nothing until the clock moves, and one millisecond is enough.
    EXPECT_EQ(h->updates, 0);
    clock.advanceMilliseconds(1);
    EXPECT_EQ(h->updates, 1);
}

TEST_F(TWWallpaperConcealerTest, AWindowWithoutAToolbarLogsAtEachUpdate)
{
    kxtest::LogCapture log;
    TWWallpaperConcealer::concealmentActive(true);
    auto h = host(QStringLiteral("Bare"), false);
    h->window->Show();
    activate(*h);
    log.clear();
    h->concealer->update();
    // Two updates give exactly two lines, so a failed search for the toolbar is neither remembered
    // nor logged only once.
    h->concealer->update();
    const QString line = QStringLiteral("TWWallpaperConcealer.toolbarBackground Unable to find the NSVisualEffectView used by the Toolbar on window \"Bare\".");
    EXPECT_EQ(log.lines(), (QStringList{line, line}));
    // The window background follows all the same.
    EXPECT_TRUE(h->window->backgroundColor().has_value());
    EXPECT_EQ(h->concealer->toolbarBackground(true), 0);
    // A transparent title bar makes no box and logs nothing.
    log.clear();
    h->window->setTitlebarAppearsTransparent(true);
    EXPECT_EQ(h->concealer->toolbarBackground(true), 0);
    EXPECT_TRUE(log.lines().isEmpty());
}

// The box goes with its window's views before the concealer goes; its handle
// may by then name another object, so nothing is sent to it any more.
TEST_F(TWWallpaperConcealerTest, ABoxWhoseViewIsGoneIsMadeAfresh)
{
    TWWallpaperConcealer::concealmentActive(true);
    auto h = host(QStringLiteral("Concealed"));
    h->window->Show();
    activate(*h);
    h->concealer->update();
    const std::int64_t first = h->concealer->toolbarBackground(false);
    ASSERT_NE(first, 0);
    // Deletes the view behind the concealer's back, as happens when the window's views go first.
    // Both readers must then give 0 and not the old handle, and the next update makes a new box.
    delete box(*h);
    EXPECT_EQ(h->concealer->toolbarBackground(false), 0);
    EXPECT_EQ(h->concealer->toolbarBackgroundNSColor(), 0);
    h->concealer->update();
    ASSERT_NE(box(*h), nullptr);
    EXPECT_FALSE(box(*h)->isHidden());
}

} // namespace
