// The native control subclasses: a table per class of what its properties
// give the control at Open, the group box's fade (or jump under reduce
// motion), the segment tags and the image view before and after Open.
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/controls/wrappers/TWImageView.h"
#include "app/controls/wrappers/TWPopupMenu.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/controls/wrappers/TWSegmentedControl.h"

#include "tests/app/controls/wrappers/HostedFixture.h"

#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"

#include "platform/core/ManualClock.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/appkit/NativeView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QPushButton>

namespace {

// Builds on the hosted fixture with clean-up of the system version a test may pin through the
// environment, and with pointer entry and exit made by hand.
class NativeSubclassesTest : public kxtest::HostedTest {
protected:
    void TearDown() override
    {
        // The environment belongs to the whole process, so a version left behind would reach the
        // tests that follow. Doing it here also covers a test that an ASSERT ends early.
        qunsetenv("KX_MACOS_VERSION");
        HostedTest::TearDown();
    }

    // Sends the enter or leave event straight to the widget. sendEvent returns after delivery, so
    // the button's look can be checked on the next line, wherever the real pointer is.
    static void hover(QWidget* widget, bool inside)
    {
        if (inside) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QCoreApplication::sendEvent(widget, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(widget, &leave);
        }
    }
};

TEST_F(NativeSubclassesTest, PushButtonsTakeSizeBorderAndTheDestructiveLookAtOpen)
{
    // The first four members are what the test sets; the last three are the look expected with the
    // pointer outside, with it inside, and for the text colour.
    struct Case {
        const char* system;
        Tarnkit::TWControlBorder border;
        std::int64_t controlSize;
        bool destructive;
        bool flatOutside;
        bool flatInside;
        bool red;
    };
    // borderOnHover is flat outside and raised inside, while the other two borders ignore the
    // pointer. The last two rows are both destructive: 11.0 turns the text red and 10.15 leaves it
    // alone.
    const Case cases[] = {
        {"14.5", Tarnkit::bordered, 0, false, false, false, false},
        {"14.5", Tarnkit::borderless, 0, false, true, true, false},
        {"14.5", Tarnkit::borderOnHover, 1, false, true, false, false},
        {"11.0", Tarnkit::bordered, 2, true, false, false, true},
        {"10.15", Tarnkit::bordered, 0, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 border %2 size %3 destructive %4").arg(QLatin1String(c.system)).arg(c.border).arg(c.controlSize).arg(c.destructive).toStdString());
        qputenv("KX_MACOS_VERSION", c.system);
        auto win = window();
        auto* button = win->addControl(std::make_unique<TWPushButton>());
        button->setFrame(20, 20, 100, 22);
        button->setCaption(QStringLiteral("Remove"));
        // These are plain members that take effect at Open, so they must be set before Show.
        button->border = c.border;
        button->controlSize = c.controlSize;
        button->destructive = c.destructive;
        int opened = 0;
        bool sizedAtOpen = false;
        button->Open.attach([&](TWPushButton& sender) {
            ++opened;
            // Evaluated inside the handler to show that the size is already on the widget when the
            // owner's Open runs. Size 0 counts as met, because nothing is put on the widget for
            // it.
            sizedAtOpen = c.controlSize == 0 || sender.widget()->property("NSControlSize").toInt() == c.controlSize;
        });
        const QFont frameworkFont = QFont();
        win->Show();
        auto* widget = qobject_cast<QPushButton*>(button->widget());
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(sizedAtOpen);
        if (c.controlSize == 0) {
            EXPECT_FALSE(widget->property("NSControlSize").isValid());
        }
        // Leave goes first to put the button in a known outside state before the enter is tried.
        hover(widget, false);
        EXPECT_EQ(widget->isFlat(), c.flatOutside);
        hover(widget, true);
        EXPECT_EQ(widget->isFlat(), c.flatInside);
        const QColor red = kx::ui::toQColor(*kx::ui::Theme::instance().color(QStringLiteral("systemRedColor")));
        // Compares two booleans, so a case that expects no red fails if the text turns red, as
        // well as the other way round.
        EXPECT_EQ(widget->palette().color(QPalette::Active, QPalette::ButtonText) == red, c.red);
        EXPECT_TRUE(button->IsEventImplemented(QStringLiteral("Open")));
        win->Close();
    }
}

TEST_F(NativeSubclassesTest, PopupMenusAndCheckBoxesTakeTheirSettingsAtOpen)
{
    struct Case {
        bool isDropDown;
        std::int64_t controlStyle;
        Tarnkit::TWControlBorder border;
        std::int64_t controlSize;
        int bezel;
        bool bordered;
        bool hoverOnly;
    };
    // Styles 0 and 1 both end as bezel 0, while 11 is passed on as 11. borderOnHover keeps
    // bordered true and adds the hover flag; borderless switches bordered off.
    const Case cases[] = {
        {false, 0, Tarnkit::bordered, 0, 0, true, false},
        {false, 1, Tarnkit::bordered, 0, 0, true, false},
        {true, 11, Tarnkit::borderOnHover, 1, 11, true, true},
        {false, 11, Tarnkit::borderless, 2, 11, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controlStyle);
        auto win = window();
        auto* menu = win->addControl(std::make_unique<TWPopupMenu>());
        menu->isDropDown = c.isDropDown;
        menu->controlStyle = c.controlStyle;
        menu->border = c.border;
        menu->controlSize = c.controlSize;
        auto* check = win->addControl(std::make_unique<TWCheckBox>());
        check->setTop(60);
        check->controlSize = c.controlSize;
        // One counter serves both handlers, so the 2 expected after Show is one Open from the menu
        // and one from the check box.
        int opened = 0;
        menu->Open.attach([&](TWPopupMenu&) { ++opened; });
        check->Open.attach([&](TWCheckBox&) { ++opened; });
        EXPECT_TRUE(menu->tag.isNil());
        win->Show();
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(menu->pullsDown(), c.isDropDown);
        EXPECT_EQ(menu->bezelStyle(), c.bezel);
        EXPECT_EQ(menu->bordered(), c.bordered);
        EXPECT_EQ(menu->showsBorderOnlyWhileMouseInside(), c.hoverOnly);
        // Qt returns an invalid QVariant for a property that was never set, so size 0 expects no
        // property at all rather than a stored 0.
        const QVariant size = c.controlSize ? QVariant(int(c.controlSize)) : QVariant();
        EXPECT_EQ(menu->widget()->property("NSControlSize"), size);
        EXPECT_EQ(check->widget()->property("NSControlSize"), size);
        // Later changes stay stored only.
        menu->isDropDown = !c.isDropDown;
        EXPECT_EQ(menu->pullsDown(), c.isDropDown);
        win->Close();
    }
}

TEST_F(NativeSubclassesTest, SegmentTagsStartNilAndSegmentsComeFromTheFramework)
{
    auto win = window();
    auto* segments = win->addControl(std::make_unique<TWSegmentedControl>());
    segments->AddSegment(QStringLiteral("One"));
    segments->AddSegment(QStringLiteral("Two"));
    segments->controlSize = 1;
    segments->controlTag = QStringLiteral("NSHighResolutionCapable");
    // The very first read makes the dictionary and is nil.
    EXPECT_TRUE(segments->tag(0).isNil());
    // Tags are kept by number and not checked against the segments: there are two segments, yet 5
    // reads as nil and 42 below can be stored and read back.
    EXPECT_TRUE(segments->tag(5).isNil());
    segments->tag(1, kx::Variant(QStringLiteral("second")));
    segments->tag(42, kx::Variant(7));
    EXPECT_EQ(segments->tag(1).toString(), QStringLiteral("second"));
    EXPECT_EQ(segments->tag(42).toInt(), 7);
    EXPECT_TRUE(segments->tag(0).isNil());
    win->Show();
    EXPECT_EQ(segments->widget()->property("NSControlSize").toInt(), 1);

    // With two arguments selected() sets, with one it reads. The state must also show through the
    // framework's own segmentSelected, so there is no second copy to drift apart.
    segments->selected(1, true);
    EXPECT_TRUE(segments->selected(1));
    EXPECT_TRUE(segments->segmentSelected(1));
    segments->helpTag(0, QStringLiteral("First"));
    EXPECT_EQ(segments->segmentHelpTag(0), QStringLiteral("First"));
    EXPECT_EQ(segments->helpTag(0), QStringLiteral("First"));
    // Unlike tags, selection and help tags are bounds-checked. With two segments the valid indexes
    // are 0 and 1, so 2 is the first one past the end and -1 lies before the start.
    EXPECT_THROW(segments->selected(2), kx::OutOfBoundsException);
    EXPECT_THROW(segments->helpTag(-1, QStringLiteral("x")), kx::OutOfBoundsException);
}

TEST_F(NativeSubclassesTest, GroupBoxesFadeOrJumpUnderReduceMotion)
{
    // Time moves only when the test advances this clock, so the fade can be stopped midway without
    // real waiting. It is made before the loop and serves both passes.
    kx::ManualClock clock;
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion);
        Tarnkit::animationDisabledForApplication(reduceMotion);
        // The switch is inverted: disabling animation makes animationUse() false. If it did not
        // take hold, the pass would test the wrong branch.
        ASSERT_EQ(Tarnkit::animationUse(), !reduceMotion);
        auto win = window();
        auto* box = win->addControl(std::make_unique<TWGroupBox>());
        box->setFrame(20, 20, 200, 120);
        box->setCaption(QStringLiteral("Signing"));
        auto* inside = box->addControl(std::make_unique<TWCheckBox>());
        inside->setFrame(30, 50, 120, 20);
        inside->setCaption(QStringLiteral("Deep"));
        win->Show();
        // A child with an alpha of its own fades with the box all the same.
        Tarnkit::alphaValue(*inside, 0.5);
        EXPECT_TRUE(box->visible());

        box->visible(false);
        // A jump has no midway state, so only the fading pass looks at 100 ms, where the alpha
        // must have left 1 without having reached 0.
        if (!reduceMotion) {
            clock.advanceMilliseconds(100);
            const double midway = Tarnkit::alphaValue(*box);
            EXPECT_GT(midway, 0.0);
            EXPECT_LT(midway, 1.0);
        }
        // Long enough to finish the fade. Under reduce motion the end state must be the same.
        clock.advanceMilliseconds(1000);
        EXPECT_EQ(Tarnkit::alphaValue(*box), 0.0);
        // The class's own visible() reports the faded state and hides the framework's method of
        // that name, which is why the next check has to name kx::ui::Control.
        EXPECT_FALSE(box->visible());
        // Still visible to the framework, and still taking its room.
        EXPECT_TRUE(box->kx::ui::Control::visible());
        // Box and contents are gone from the window's pixels alike.
        const QImage shot = screenshot(win->widget(), QStringLiteral("group-box-hidden"));
        // The point (280, 180) lies outside the box, which ends at x 220 and y 140, so it gives
        // the bare background. pixelColor counts device pixels, hence the scaling by the ratio.
        const QColor background = shot.pixelColor(QPoint(280, 180) * shot.devicePixelRatio());
        // Counts the pixels that differ from the background anywhere in the window. The check box
        // with its own alpha of 0.5 would show up here if it had not gone with the box.
        int showing = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                showing += shot.pixelColor(x, y) != background ? 1 : 0;
        EXPECT_EQ(showing, 0);

        // Shown again on a box the framework hid: visibility comes back on.
        box->setVisible(false);
        box->visible(true);
        EXPECT_TRUE(box->kx::ui::Control::visible());
        clock.advanceMilliseconds(1000);
        EXPECT_EQ(Tarnkit::alphaValue(*box), 1.0);
        EXPECT_TRUE(box->visible());
        screenshot(win->widget(), QStringLiteral("group-box-shown"));
        win->Close();
    }
    // The second pass leaves animation disabled for the whole application, so it is switched back
    // for later tests.
    Tarnkit::animationDisabledForApplication(false);
}

TEST_F(NativeSubclassesTest, ImageViewsHoldTheirImageUntilOpenAndHandItOver)
{
    QImage pixels(16, 16, QImage::Format_ARGB32);
    pixels.fill(QColor(30, 120, 220));
    // This reference keeps the image alive throughout and accounts for one of the retain counts
    // checked below. The handle on the next line is only a number for the same object.
    kx::ns::Ref<kx::ui::appkit::NSImage> image = kx::ui::appkit::NSImage::fromQImage(pixels);
    const kx::ns::Handle handle = kx::ns::handleOf(image.get());
    auto win = window();
    auto* view = win->addControl(std::make_unique<TWImageView>());
    view->setFrame(20, 20, 32, 32);
    // The class takes its Close itself: no owner's handler can be called.
    EXPECT_THROW(view->Closing.attach([](kx::ui::Control&) {}), kx::ui::EventHandlerException);
    EXPECT_TRUE(view->IsEventImplemented(QStringLiteral("Close")));
    EXPECT_EQ(view->NSImage(), 0u);
    view->NSImage(handle);
    view->NSImage(handle);   // the same again stays alive
    EXPECT_EQ(view->NSImage(), handle);
    // One reference is the test's and one the view's. Setting the same image twice must not add
    // another, which would make this 3 and leak the image.
    EXPECT_EQ(image->retainCount(), 2);
    view->NSImageFrame(2);
    // Filled from inside Open, to show that the image has already reached the native view when the
    // owner's handler runs.
    kx::ns::Handle shownAtOpen = 0;
    view->Open.attach([&](TWImageView& sender) { shownAtOpen = sender.NSImage(); });
    win->Show();
    EXPECT_EQ(shownAtOpen, handle);
    EXPECT_EQ(view->NSImage(), handle);
    EXPECT_EQ(view->frameStyle(), 2);
    // The count is still 2 after opening: the reference held while waiting is passed on or
    // released, not kept beside the native view's.
    EXPECT_EQ(image->retainCount(), 2);   // ours and the view's
    // Zero clears the image and must give up the view's reference at once, leaving just the test's
    // own.
    view->NSImage(0);
    EXPECT_EQ(view->NSImage(), 0u);
    EXPECT_EQ(image->retainCount(), 1);
    view->Close();
    EXPECT_TRUE(view->isClosed());
}

} // namespace
