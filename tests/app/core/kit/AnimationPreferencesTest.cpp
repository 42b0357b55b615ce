// Animation and icon preferences by the system's reduce-motion setting, the
// user's two settings and the system version, read afresh at every call.
#include "app/core/kit/AnimationPreferences.h"

#include "tests/support/GuiFixture.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "shared/kit/KitStartup.h"

#include <gtest/gtest.h>

namespace {

// Runs the preference functions through a table of settings, then checks that switching the user's
// animation setting off removes its key. The Big Sur flag is a process-wide variable, so the
// fixture saves it and puts it back, and turns reduce motion off again before the base fixture is
// torn down. All rows run in one process, so an answer remembered from an earlier row would show
// up as a mismatch in a later one.
const QString kAccess = QStringLiteral("com.apple.universalaccess");

class AnimationPreferencesTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
        m_bigSur = Tarnkit::operatingSystemisAtLeastBigSur;
    }
    void TearDown() override
    {
        Tarnkit::operatingSystemisAtLeastBigSur = m_bigSur;
        setReduceMotion(false);
        GuiTest::TearDown();
    }

    // The theme is refreshed after the write, so that code reading the setting through it sees the
    // new value. A failed write ends only this helper, not the calling test, and skips the
    // refresh.
    static void setReduceMotion(bool on)
    {
        auto access = kx::ns::UserDefaults::make(kAccess);
        ASSERT_TRUE(access->setBool(on, QStringLiteral("reduceMotion")));
        kx::ui::Theme::instance().refresh();
    }

    bool m_bigSur = false;
};

TEST_F(AnimationPreferencesTest, AnswersByReduceMotionUserSettingsAndSystemVersion)
{
    struct Row {
        bool reduceMotion;
        bool userDisabled;
        bool fullColor;
        bool bigSur;
        bool animationUse, systemWise, forApplication, usersChoice, toolbarIcons;
    };
    // Animation is used only when neither reduceMotion nor userDisabled is set. Toolbar icons are
    // in full colour when the user chose so or the system is older than Big Sur: the second row
    // has no user's choice and still expects true.
    const Row rows[] = {
        {false, false, false, true, true, false, false, false, false},
        {false, false, false, false, true, false, false, false, true},
        {true, false, false, true, false, true, false, false, false},
        {true, true, true, true, false, true, true, true, true},
        {false, true, false, true, false, false, true, false, false},
        {false, false, true, true, true, false, false, true, true},
        {false, false, false, false, true, false, false, false, true},
        {false, false, true, false, true, false, false, true, true},
    };
    auto& defaults = kx::ns::UserDefaults::standard();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "reduce " << row.reduceMotion << " user " << row.userDisabled << " colour " << row.fullColor
                                        << " bigSur " << row.bigSur);
        setReduceMotion(row.reduceMotion);
        Tarnkit::animationDisabledForApplication(row.userDisabled);
        // No choice is expressed by removing the key, not by storing false, so those rows read
        // like a user who never touched the setting.
        if (row.fullColor)
            ASSERT_TRUE(defaults.setBool(true, QStringLiteral("Tarnkit.fullColorIconsUse")));
        else
            ASSERT_TRUE(defaults.removeObjectForKey(QStringLiteral("Tarnkit.fullColorIconsUse")));
        Tarnkit::operatingSystemisAtLeastBigSur = row.bigSur;

        EXPECT_EQ(Tarnkit::animationUse(), row.animationUse);
        EXPECT_EQ(Tarnkit::animationDisabledSystemWise(), row.systemWise);
        EXPECT_EQ(Tarnkit::animationDisabledForApplication(), row.forApplication);
        EXPECT_EQ(Tarnkit::fullColorIconsUsersChoice(), row.usersChoice);
        EXPECT_EQ(Tarnkit::fullColorToolbarIconsShouldUse(), row.toolbarIcons);
    }
}

TEST_F(AnimationPreferencesTest, SwitchingOffLeavesNoKeyBehind)
{
    auto& defaults = kx::ns::UserDefaults::standard();
    const QString key = QStringLiteral("animationDisabledForThisApplication");
    EXPECT_TRUE(Tarnkit::animationUse());
    Tarnkit::animationDisabledForApplication(true);
    EXPECT_TRUE(Tarnkit::animationDisabledForApplication());
    EXPECT_TRUE(defaults.objectForKey(key));
    Tarnkit::animationDisabledForApplication(false);
    // A stored false would also read as "not disabled", so the test looks for the key itself,
    // alone and in the merged dictionary.
    EXPECT_FALSE(defaults.objectForKey(key));
    EXPECT_FALSE(defaults.dictionaryRepresentation()->objectForKey(key));
    EXPECT_TRUE(Tarnkit::animationUse());
}

} // namespace
