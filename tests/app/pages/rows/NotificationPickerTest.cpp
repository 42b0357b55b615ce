// The notification alert-style picker: its texts, presses and setters, the
// highlight on the captions' layers (animated on the clock or at once), an
// appearance change, and the system's pictures.
#include "tests/support/PageFixture.h"

#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/pages/rows/notificationTypeSelector.h"

#include "shared/kit/KitStartup.h"
#include "shared/kit/NotificationBus.h"

#include "platform/system/StandardFolders.h"
#include "platform/ui/appkit/AnimationContext.h"
#include "platform/ui/appkit/NativeView.h"
#include "platform/ui/controls/Label.h"

#include <QDir>
#include <QFile>

namespace kxtest {
namespace {

using kx::ui::appkit::layerStyle;
using kx::ui::appkit::presentedLayerBackground;

// Puts a live picker into a row of the window's stack and drives it as code and as a user would,
// then reads the result back from the value, the caption's text colour and the layer behind the
// caption. The value doubles as the index of the well and caption that belong to it: 0 is none, 1
// banner, 2 alert. Some tests turn process-wide Tarnkit switches, so set-up and tear-down frame
// each test to keep one from changing the next.
class NotificationPickerTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // Kept before a test can change it, because the flag is global and would outlive the
        // fixture.
        m_ventura = Tarnkit::operatingSystemisAtLeastVentura;
    }
    void TearDown() override
    {
        Tarnkit::operatingSystemisAtLeastVentura = m_ventura;
        // Animation is switched back on rather than restored from a saved value, so a test that
        // wants it off has to say so itself.
        Tarnkit::animationDisabledForApplication(false);
        PageTest::TearDown();
    }
    // A picker in a row of the window's stack, opened.
    notificationTypeSelector* picker()
    {
        auto* row = new TWStackViewItem();
        row->setFrame(0, 0, 400, 130);
        // The row takes ownership through the unique_ptr; the pointer kept here is only borrowed
        // and is good as long as the row keeps its control.
        auto* made = row->addControl(std::make_unique<notificationTypeSelector>());
        made->setFrame(7, 2, 386, 126);
        stack->append(row, false);
        settle();
        return made;
    }
    static QWidget* view(const notificationTypeSelector& p, int index)
    {
        return kx::ui::appkit::viewOfHandle(p.tLabel(index)->handle());
    }
    // The caption's background as the layer shows it; fully clear when none.
    static int transparency(const notificationTypeSelector& p, int index)
    {
        // On this scale 255 is clear and smaller numbers are more opaque, so a reading below 255
        // means that a highlight is visible.
        const auto color = presentedLayerBackground(view(p, index));
        return color ? color->transparency : 255;
    }

    bool m_ventura = false;
};

TEST_F(NotificationPickerTest, TextsChooseAStyleAndSettersRaiseNothing)
{
    notificationTypeSelector* p = picker();
    int raised = 0;
    p->valueChanged.attach([&](notificationTypeSelector&) { ++raised; });
    // Empty text counts as banner, case is ignored, and a word that merely starts like a style
    // gives none.
    const struct {
        const char* text;
        int value;
        const char* reads;
    } cases[] = {{"", 1, "banner"}, {"banner", 1, "banner"}, {"alert", 2, "alert"}, {"none", 0, "none"},
                 {"Alert", 2, "alert"}, {"BANNER", 1, "banner"}, {"alerts", 0, "none"}, {"banners", 0, "none"}};
    // One picker takes all the cases in turn, so each starts from the value before it: "alerts"
    // comes after 1, and its 0 shows that unknown text resets the choice instead of being ignored.
    for (const auto& c : cases) {
        p->setStringValue(QString::fromLatin1(c.text));
        EXPECT_EQ(p->value(), c.value) << c.text;
        EXPECT_EQ(p->stringValue(), c.reads) << c.text;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(p->highlighted(i), i == c.value) << c.text << " " << i;
    }
    EXPECT_EQ(raised, 0);

    // A press on the picture or the caption chooses and raises, also again.
    p->tWell(2)->MouseDown.raise(*p->tWell(2), 5, 5);
    EXPECT_EQ(p->value(), 2);
    EXPECT_EQ(raised, 1);
    p->tLabel(2)->MouseDown.raise(*p->tLabel(2), 5, 5);
    EXPECT_EQ(raised, 2);
    p->tLabel(1)->MouseDown.raise(*p->tLabel(1), 5, 5);
    EXPECT_EQ(p->stringValue(), "banner");
    EXPECT_EQ(raised, 3);
}

TEST_F(NotificationPickerTest, WithoutAnimationTheHighlightChangesAtOnce)
{
    // With animation off the layer has its final look when setValue returns, which is why the
    // checks below follow it without running the clock.
    Tarnkit::animationDisabledForApplication(true);
    notificationTypeSelector* p = picker();
    p->setValue(1);
    EXPECT_EQ(layerStyle(view(*p, 1)).cornerRadius, 4);
    EXPECT_LT(transparency(*p, 1), 255);
    EXPECT_EQ(p->tLabel(1)->textColor(), macOSThemeColors::listSelectedTextColor);
    p->setValue(2);
    EXPECT_EQ(layerStyle(view(*p, 1)).cornerRadius, 0);
    EXPECT_EQ(transparency(*p, 1), 255);
    EXPECT_EQ(p->tLabel(1)->textColor(), macOSThemeColors::labelColor);
    EXPECT_LT(transparency(*p, 2), 255);
    // Zero right after the change shows that no animation was started, not that one had time to
    // finish.
    EXPECT_EQ(kx::ui::appkit::AnimationContext::runningCount(), 0);
    settle();
    screenshot(host->widget(), "rows-notificationPicker");
}

TEST_F(NotificationPickerTest, WithAnimationTheCaptionsFadeOnTheClock)
{
    notificationTypeSelector* p = picker();
    // The readings taken partway through the fade mean nothing without animation, so the test
    // stops here if it is off.
    ASSERT_TRUE(Tarnkit::animationUse());
    p->setValue(1);
    run(400);
    // The settled highlight is measured instead of written down as a number, and serves as the
    // reference for the other captions.
    const int accent = transparency(*p, 1);
    ASSERT_LT(accent, 255);

    p->setValue(2);
    // The model holds the end at once; the layer shows the way there.
    EXPECT_EQ(layerStyle(view(*p, 2)).cornerRadius, 4);
    EXPECT_EQ(transparency(*p, 2), 255);
    // Long enough to be under way and too short to finish: caption 2 goes from 255 down towards
    // accent while caption 1 goes the other way, so both must have left their starting points.
    run(120);
    const int halfway = transparency(*p, 2);
    EXPECT_GT(halfway, accent);
    EXPECT_LT(halfway, 255);
    EXPECT_GT(transparency(*p, 1), accent);

    // A second change replaces the running one.
    p->setValue(0);
    run(60);
    const int turning = transparency(*p, 2);
    // In whole numbers this means at least halfway: if halfway was 150, then 150 still passes and
    // 149 fails, as caption 2 may only grow clearer from here.
    EXPECT_GT(turning, halfway - 1) << "caption 2 now fades back from where it was";
    run(400);
    EXPECT_EQ(kx::ui::appkit::AnimationContext::runningCount(), 0);
    EXPECT_EQ(transparency(*p, 0), accent);
    EXPECT_EQ(transparency(*p, 1), 255);
    EXPECT_EQ(transparency(*p, 2), 255);
}

TEST_F(NotificationPickerTest, AnAppearanceChangeRefreshesTheCaptionsAtTheNextPaint)
{
    Tarnkit::animationDisabledForApplication(true);
    notificationTypeSelector* p = picker();
    p->setValue(2);
    // Colours the change must put right.
    p->tLabel(0)->setTextColor(kx::Color{200, 0, 0, 0});
    // One wrong colour on an unselected caption and one on the selected caption, so that both
    // branches of the refresh are tested.
    p->tLabel(2)->setTextColor(kx::Color{0, 200, 0, 0});
    twNotificationCenter::send(QString::fromLatin1("some.other.name"), {}, {});
    run(20);
    EXPECT_EQ(p->tLabel(0)->textColor(), (kx::Color{200, 0, 0, 0})) << "other names are ignored";
    twNotificationCenter::send(QString::fromLatin1(notificationTypeSelector::kAppearanceChanged), {}, {});
    run(20);
    EXPECT_TRUE(p->highlighted(2));
    // repaint() paints before it returns, so the flag and colours can be checked at once, whether
    // or not an earlier paint has already used up the flag.
    p->widget()->repaint();
    EXPECT_FALSE(p->updateLabels);
    EXPECT_EQ(p->tLabel(0)->textColor(), macOSThemeColors::labelColor);
    EXPECT_EQ(p->tLabel(2)->textColor(), macOSThemeColors::listSelectedTextColor);
}

TEST_F(NotificationPickerTest, ThePicturesComeFromTheSystemsSettings)
{
    for (const bool ventura : {false, true}) {
        SCOPED_TRACE(ventura);
        // Set before the picker is made, and a new picker is made for each setting, so no pictures
        // carry over from the other one.
        Tarnkit::operatingSystemisAtLeastVentura = ventura;
        notificationTypeSelector* p = picker();
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(p->tWell(i)->NSImage(), nullptr) << i;
        EXPECT_NE(p->tWell(0)->NSImage(), p->tWell(1)->NSImage());
    }

    // A system whose settings have no pictures: empty wells, choosing works.
    Tarnkit::operatingSystemisAtLeastVentura = true;
    const QString bundle =
        kx::system::folders::systemPath("/System/Library/ExtensionKit/Extensions/NotificationsSettings.appex");
    QDir().mkpath(bundle + "/Contents/Resources");
    QFile plist(bundle + "/Contents/Info.plist");
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    // A valid property list with an empty dictionary: the bundle is there and can be read, but it
    // names no pictures.
    plist.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    // Closing flushes the text to disk before the next picker can look for it.
    plist.close();
    notificationTypeSelector* bare = picker();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bare->tWell(i)->NSImage(), nullptr) << i;
    int raised = 0;
    bare->valueChanged.attach([&](notificationTypeSelector&) { ++raised; });
    bare->tWell(2)->MouseDown.raise(*bare->tWell(2), 1, 1);
    EXPECT_EQ(bare->value(), 2);
    EXPECT_EQ(raised, 1);
}

} // namespace
} // namespace kxtest
