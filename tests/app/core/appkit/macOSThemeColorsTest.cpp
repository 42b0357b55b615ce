// The theme colours: every member from its system colour in the appearance
// drawn in, the fallbacks of older systems, the inverted label colour, the
// dark flag from the framework's text colour, the window-frame colour with
// and without increased contrast, and one refresh per change.
#include "app/core/appkit/macOSThemeColors.h"

#include "tests/app/core/appkit/AppKitTestBridge.h"

#include "platform/foundation/Number.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"

#include <gtest/gtest.h>

using namespace appkitbridgetest;
using kx::ui::Theme;

namespace {

class ThemeColorsTest : public BridgeTest {
protected:
    void TearDown() override
    {
        macOSThemeColors::needsUpdating = true;
        BridgeTest::TearDown();
    }
    static void drawIn(const char* appearance)
    {
        kx::ui::appkit::setCurrentDrawingAppearanceName(QLatin1String(appearance));
    }
    static void setIncreasedContrast(bool on)
    {
        auto access = kx::ns::UserDefaults::make(QStringLiteral("com.apple.universalaccess"));
        ASSERT_TRUE(access->setObject(kx::ns::Number::withBool(on), QStringLiteral("increaseContrast")));
        Theme::instance().refresh();
    }
};

kx::Color themed(const char* name, const char* appearance)
{
    const QString inAppearance = QLatin1String(appearance);
    const std::optional<kx::Color> color = Theme::instance().color(QLatin1String(name), inAppearance);
    // Through the native colour, as the refresh converts it.
    return color ? Tarnkit::radoColorFromNSColor(kx::ui::appkit::NSColor::fromQColor(kx::ui::toQColor(*color)).get()) : kx::Color{};
}

kx::Color themedListElement(const char* list, int index, const char* appearance)
{
    const kx::Color color = Theme::instance().colors(QLatin1String(list), QLatin1String(appearance)).value(index);
    return Tarnkit::radoColorFromNSColor(kx::ui::appkit::NSColor::fromQColor(kx::ui::toQColor(color)).get());
}

} // namespace

TEST_F(ThemeColorsTest, MembersFollowTheAppearanceDrawnIn)
{
    for (const char* appearance : {Theme::kAqua, Theme::kDarkAqua}) {
        drawIn(appearance);
        macOSThemeColors::needsUpdating = true;
        macOSThemeColors::updateColors();
        EXPECT_FALSE(macOSThemeColors::needsUpdating);
        const bool dark = Theme::isDarkAppearance(QLatin1String(appearance));
        EXPECT_EQ(macOSThemeColors::isDark, dark) << appearance;
        const struct {
            const kx::Color& member;
            const char* name;
        } members[] = {
            {macOSThemeColors::listSelectedInactiveBackgroundColor, "unemphasizedSelectedContentBackgroundColor"},
            {macOSThemeColors::listSelectedBackgroundColor, "selectedContentBackgroundColor"},
            {macOSThemeColors::listSelectedTextColor, "alternateSelectedControlTextColor"},
            {macOSThemeColors::systemRedColor, "systemRedColor"},
            {macOSThemeColors::systemPinkColor, "systemPinkColor"},
            {macOSThemeColors::systemBlueColor, "systemBlueColor"},
            {macOSThemeColors::findHighlightColor, "findHighlightColor"},
            {macOSThemeColors::systemGreenColor, "systemGreenColor"},
            {macOSThemeColors::controlBackgroundColor, "controlBackgroundColor"},
            {macOSThemeColors::labelColor, "labelColor"},
            {macOSThemeColors::systemIndigoColor, "systemIndigoColor"},
            {macOSThemeColors::controlAccentColor, "controlAccentColor"},
            {macOSThemeColors::gridColor, "gridColor"},
            {macOSThemeColors::linkColor, "linkColor"},
            {macOSThemeColors::labelSecondaryColor, "secondaryLabelColor"},
            {macOSThemeColors::labelTertiaryColor, "tertiaryLabelColor"},
            {macOSThemeColors::controlColor, "controlColor"},
            {macOSThemeColors::textBackgroundColor, "textBackgroundColor"},
            {macOSThemeColors::disabledControlTextColor, "disabledControlTextColor"},
        };
        for (const auto& m : members)
            EXPECT_EQ(m.member, themed(m.name, appearance)) << appearance << " " << m.name;
        EXPECT_EQ(macOSThemeColors::listRowBackgroundColor, themedListElement("alternatingContentBackgroundColors", 0, appearance));
        EXPECT_EQ(macOSThemeColors::listRowAltBackgroundColor, themedListElement("alternatingContentBackgroundColors", 1, appearance));

        // The inverted label colour: opaque, no component at 0.
        const kx::Color label = macOSThemeColors::labelColor;
        const kx::Color inverted = macOSThemeColors::labelInvertedColor;
        EXPECT_EQ(inverted.transparency, 0);
        for (const auto& [mine, from] : {std::pair{inverted.red, label.red}, std::pair{inverted.green, label.green},
                                         std::pair{inverted.blue, label.blue}})
            EXPECT_EQ(int(mine), std::max(255 - int(from), 1)) << appearance;
    }
    // The two ends of the range: black gives white; white gives 1, 1, 1.
    drawIn(Theme::kAqua);
    macOSThemeColors::updateColors();
    ASSERT_EQ(macOSThemeColors::labelColor.red, 0);
    EXPECT_EQ(macOSThemeColors::labelInvertedColor, (kx::Color{255, 255, 255, 0}));
    EXPECT_NE(macOSThemeColors::labelColor.transparency, 0); // partly transparent, yet the inverse is opaque
    drawIn(Theme::kDarkAqua);
    macOSThemeColors::updateColors();
    ASSERT_EQ(macOSThemeColors::labelColor.red, 255);
    EXPECT_EQ(macOSThemeColors::labelInvertedColor, (kx::Color{1, 1, 1, 0}));
}

TEST_F(ThemeColorsTest, OlderSystemsFillTheMembersFromTheirFallbacks)
{
    drawIn(Theme::kAqua);
    struct Row {
        const char* version;
        const char* findHighlight;
        const char* indigo;
        const char* accent;
        const char* selected;
        const char* rows;
    };
    const Row rows[] = {
        {"10.12", "systemYellowColor", "systemPurpleColor", "selectedMenuItemColor", "alternateSelectedControlColor", "controlAlternatingRowBackgroundColors"},
        {"10.13", "findHighlightColor", "systemPurpleColor", "selectedMenuItemColor", "alternateSelectedControlColor", "controlAlternatingRowBackgroundColors"},
        {"10.14", "findHighlightColor", "systemPurpleColor", "controlAccentColor", "selectedContentBackgroundColor", "alternatingContentBackgroundColors"},
        {"10.15", "findHighlightColor", "systemIndigoColor", "controlAccentColor", "selectedContentBackgroundColor", "alternatingContentBackgroundColors"},
        {"11.0", "findHighlightColor", "systemIndigoColor", "controlAccentColor", "selectedContentBackgroundColor", "alternatingContentBackgroundColors"},
    };
    for (const Row& row : rows) {
        // Chosen anew at every refresh: no fresh run needed.
        m_sandbox.setMacOSVersion(QLatin1String(row.version));
        macOSThemeColors::updateColors();
        EXPECT_EQ(macOSThemeColors::findHighlightColor, themed(row.findHighlight, Theme::kAqua)) << row.version;
        EXPECT_EQ(macOSThemeColors::systemIndigoColor, themed(row.indigo, Theme::kAqua)) << row.version;
        EXPECT_EQ(macOSThemeColors::controlAccentColor, themed(row.accent, Theme::kAqua)) << row.version;
        EXPECT_EQ(macOSThemeColors::listSelectedBackgroundColor, themed(row.selected, Theme::kAqua)) << row.version;
        EXPECT_EQ(macOSThemeColors::listRowAltBackgroundColor, themedListElement(row.rows, 1, Theme::kAqua)) << row.version;
    }
}

TEST_F(ThemeColorsTest, TheWindowFrameShowsOnlyInTheDarkAndFullyWithMoreContrast)
{
    for (const bool contrast : {false, true}) {
        setIncreasedContrast(contrast);
        drawIn(Theme::kAqua);
        macOSThemeColors::updateColors();
        EXPECT_EQ(macOSThemeColors::windowFrameColor(), (kx::Color{0, 0, 0, 255})) << contrast;

        drawIn(Theme::kDarkAqua);
        macOSThemeColors::updateColors();
        const kx::Color secondary = macOSThemeColors::labelSecondaryColor;
        const kx::Color frame = macOSThemeColors::windowFrameColor();
        if (contrast) {
            EXPECT_EQ(frame, secondary);
        } else {
            EXPECT_EQ(frame, (kx::Color{secondary.red, secondary.green, secondary.blue, 204}));
        }
    }
    setIncreasedContrast(false);
}

TEST_F(ThemeColorsTest, TheDarkFlagReadsTheFrameworksTextColourAndReadersRefreshOncePerChange)
{
    // The framework's text colour: dark text in Aqua, light in DarkAqua.
    EXPECT_LE(Theme::instance().frameworkColor(QStringLiteral("TextColor"), QLatin1String(Theme::kAqua))->red, 50);
    EXPECT_GT(Theme::instance().frameworkColor(QStringLiteral("TextColor"), QLatin1String(Theme::kDarkAqua))->red, 50);

    // Two paint handlers after one change: the first refreshes, the second reads.
    int refreshes = 0;
    const auto paint = [&refreshes] {
        if (macOSThemeColors::needsUpdating) {
            macOSThemeColors::updateColors();
            ++refreshes;
        }
        return macOSThemeColors::isDark;
    };
    drawIn(Theme::kDarkAqua);
    macOSThemeColors::needsUpdating = true;
    EXPECT_TRUE(paint());
    EXPECT_TRUE(paint());
    EXPECT_EQ(refreshes, 1);
    drawIn(Theme::kAqua);
    EXPECT_TRUE(paint()); // stale until someone notices the change
    macOSThemeColors::needsUpdating = true;
    EXPECT_FALSE(paint());
    EXPECT_EQ(refreshes, 2);
}
