/*
 * Checks how the theme turns stored preferences into appearance, accent, scroll bar and
 * accessibility settings, and how colours, palettes and fonts follow from them. Data starts in two
 * preference domains, is read by the shared Theme, either through refresh() or through its file
 * watch, and comes out as getters, signals and widget palettes. Because that Theme and the domains
 * outlive a single case, the table test clears the domains before each row. Helpers write typed
 * values, convert named colours to Qt colours and count signals while the event loop runs.
 */
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "tests/support/GuiFixture.h"

#include <QApplication>
#include <QFontInfo>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using kx::ui::FontRole;
using kx::ui::ScrollBarVisibility;
using kx::ui::Theme;

// Style, accent and scroll bar keys live in this domain; the reduceMotion and increaseContrast
// keys live in the next one.
const QString kGlobal = QStringLiteral(".GlobalPreferences");
const QString kAccess = QStringLiteral("com.apple.universalaccess");

// The fatal assertion leaves only this helper, so after a failed write the calling test still runs
// on and its later expectations fail too.
void write(const QString& domain, const QString& key, const kx::ns::Ref<kx::ns::Object>& value)
{
    auto defaults = kx::ns::UserDefaults::make(domain);
    ASSERT_TRUE(defaults->setObject(value, key)) << key.toStdString();
}

kx::ns::Ref<kx::ns::Object> text(const char* value)
{
    return kx::ns::String::make(QString::fromLatin1(value));
}

kx::ns::Ref<kx::ns::Object> number(int value)
{
    return kx::ns::Number::withInteger(value);
}

kx::ns::Ref<kx::ns::Object> yes()
{
    return kx::ns::Number::withBool(true);
}

// Dereferences the lookup unchecked, so the name must be a known single colour, not a list.
// Without an appearance the result follows the system's current one, which is why the same call
// gives light or dark values at different times.
QColor qcolor(const char* name, const QString& appearance = {})
{
    return kx::ui::toQColor(*Theme::instance().color(QString::fromLatin1(name), appearance));
}

// Counts a signal's emissions.
struct Counter {
    template <typename Signal>
    Counter(Theme* theme, Signal signal)
    {
        // Using the member object as context ties the connection to this counter's lifetime, so
        // the captured pointer cannot be called after destruction. The lambda takes no arguments,
        // which lets it accept a signal with any parameters.
        QObject::connect(theme, signal, &context, [this] { ++count; });
    }
    // Being a QObject, this also makes the counter non-copyable, so the address captured by the
    // lambda stays right.
    QObject context;
    int count = 0;
};

// Lets the event loop deliver what the file watch reports; returns as soon
// as the counter moves (the limit only ends a test that would otherwise hang).
bool waitFor(const Counter& counter)
{
    // Milliseconds. Emissions counted before the call also satisfy the wait, so a signal that
    // arrives early is not missed.
    const QDeadlineTimer limit(10000);
    while (counter.count == 0 && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return counter.count > 0;
}

class ThemeTest : public kxtest::GuiTest {};

// One case: setUp writes the preferences and the remaining fields are what the theme must then
// report. An empty accent means that no valid choice is stored, which differs from -1, a real
// choice.
struct Row {
    const char* what;
    std::function<void()> setUp;
    bool dark;
    std::optional<int> accent;
    ScrollBarVisibility scrollBars;
    bool reduceMotion;
    bool increaseContrast;
};

TEST_F(ThemeTest, SettingsFromTheDefaults)
{
    // The accent rows pin down parsing: the number -1 is kept, the text "6" becomes 6, and 7 is
    // rejected and reads as unset. The last row combines keys from both domains to show that they
    // do not disturb each other.
    const Row rows[] = {
        {"nothing set: light, default accent", [] {}, false, std::nullopt, ScrollBarVisibility::Automatic, false, false},
        {"dark", [] { write(kGlobal, "AppleInterfaceStyle", text("Dark")); }, true, std::nullopt, ScrollBarVisibility::Automatic, false, false},
        {"another style is light", [] { write(kGlobal, "AppleInterfaceStyle", text("Light")); }, false, std::nullopt,
         ScrollBarVisibility::Automatic, false, false},
        {"graphite accent", [] { write(kGlobal, "AppleAccentColor", number(-1)); }, false, -1, ScrollBarVisibility::Automatic, false, false},
        {"pink accent as text", [] { write(kGlobal, "AppleAccentColor", text("6")); }, false, 6, ScrollBarVisibility::Automatic, false, false},
        {"accent out of range", [] { write(kGlobal, "AppleAccentColor", number(7)); }, false, std::nullopt, ScrollBarVisibility::Automatic,
         false, false},
        {"scroll bars always", [] { write(kGlobal, "AppleShowScrollBars", text("Always")); }, false, std::nullopt,
         ScrollBarVisibility::Always, false, false},
        {"scroll bars when scrolling", [] { write(kGlobal, "AppleShowScrollBars", text("WhenScrolling")); }, false, std::nullopt,
         ScrollBarVisibility::WhenScrolling, false, false},
        {"reduce motion", [] { write(kAccess, "reduceMotion", yes()); }, false, std::nullopt, ScrollBarVisibility::Automatic, true, false},
        {"increase contrast, dark, green",
         [] {
             write(kAccess, "increaseContrast", yes());
             write(kGlobal, "AppleInterfaceStyle", text("Dark"));
             write(kGlobal, "AppleAccentColor", number(3));
         },
         true, 3, ScrollBarVisibility::Automatic, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Both domains are emptied first, or values would leak between rows: reduceMotion from the
        // row before the last would stay true where the last row expects false.
        kx::ns::UserDefaults::removePersistentDomainForName(kGlobal);
        kx::ns::UserDefaults::removePersistentDomainForName(kAccess);
        row.setUp();
        Theme& theme = Theme::instance();
        // Reads the preferences at once, so the row need not wait for the file watch.
        theme.refresh();
        EXPECT_EQ(theme.isDark(), row.dark);
        EXPECT_EQ(theme.settings().accentColor, row.accent);
        EXPECT_EQ(theme.showScrollBars(), row.scrollBars);
        // Automatic and WhenScrolling both expect overlay bars; only Always expects the other
        // kind.
        EXPECT_EQ(theme.prefersOverlayScrollBars(), row.scrollBars != ScrollBarVisibility::Always);
        EXPECT_EQ(theme.reduceMotion(), row.reduceMotion);
        EXPECT_EQ(theme.increaseContrast(), row.increaseContrast);
        EXPECT_EQ(theme.systemAppearance(), QLatin1String(row.dark ? Theme::kDarkAqua : Theme::kAqua));

        // What follows from them.
        EXPECT_EQ(*theme.color(QStringLiteral("controlAccentColor")), Theme::accentColor(row.accent, row.dark));
        const QColor label = qcolor("labelColor");
        // Comparing two booleans tests both directions: lightness runs from 0 to 255, so dark
        // needs a label above 128 and light needs one at 128 or below.
        EXPECT_EQ(label.lightness() > 128, row.dark) << "label text contrasts with the appearance";
        EXPECT_EQ(label.alpha() == 255, row.increaseContrast) << "increased contrast gives solid label text";
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), qcolor("windowBackgroundColor"));
        // The framework's text colour tells dark from light by its red part.
        EXPECT_EQ(theme.frameworkColor(QStringLiteral("TextColor"))->red > 50, row.dark);
        EXPECT_EQ(theme.frameworkColor(QStringLiteral("HighlightColor"))->transparency, 0);
    }
}

TEST_F(ThemeTest, NamedColoursInBothAppearances)
{
    Theme& theme = Theme::instance();
    for (const QString& name : Theme::colorNames()) {
        SCOPED_TRACE(name.toStdString());
        // Names ending in "Colors" stand for lists, which only colors() resolves; color() must
        // return nothing for them.
        const bool list = name.endsWith(QLatin1String("Colors"));
        if (list) {
            EXPECT_EQ(theme.colors(name, QString::fromLatin1(Theme::kAqua)).size(), 2);
            EXPECT_EQ(theme.colors(name, QString::fromLatin1(Theme::kDarkAqua)).size(), 2);
            EXPECT_FALSE(theme.color(name));
        } else {
            EXPECT_TRUE(theme.color(name, QString::fromLatin1(Theme::kAqua)));
            EXPECT_TRUE(theme.color(name, QString::fromLatin1(Theme::kVibrantDark)));
        }
    }
    EXPECT_FALSE(theme.color(QStringLiteral("noSuchColor")));
    EXPECT_FALSE(theme.frameworkColor(QStringLiteral("labelColor"))) << "a system colour is not a framework colour";
    // Text and its background stay apart in both appearances.
    for (const char* appearance : {Theme::kAqua, Theme::kDarkAqua}) {
        const QString name = QString::fromLatin1(appearance);
        // Lightness spans 0 to 255, so a gap above 180 forces the pair towards opposite ends; the
        // absolute value lets one check serve both appearances.
        EXPECT_GT(std::abs(qcolor("textColor", name).lightness() - qcolor("textBackgroundColor", name).lightness()), 180) << appearance;
        EXPECT_EQ(theme.colors(QStringLiteral("alternatingContentBackgroundColors"), name).value(0),
                  *theme.color(QStringLiteral("controlBackgroundColor"), name));
    }
    EXPECT_EQ(qcolor("clearColor").alpha(), 0);
}

TEST_F(ThemeTest, AppearanceNamesAndWindowsOfTheirOwn)
{
    // Dark and vibrant are independent traits, so all four combinations are listed.
    for (const auto& [name, dark, vibrant] : {std::tuple{Theme::kAqua, false, false}, std::tuple{Theme::kDarkAqua, true, false},
                                              std::tuple{Theme::kVibrantLight, false, true}, std::tuple{Theme::kVibrantDark, true, true}}) {
        EXPECT_TRUE(Theme::isKnownAppearance(QString::fromLatin1(name)));
        EXPECT_EQ(Theme::isDarkAppearance(QString::fromLatin1(name)), dark) << name;
        EXPECT_EQ(Theme::isVibrantAppearance(QString::fromLatin1(name)), vibrant) << name;
    }

    Theme& theme = Theme::instance();
    QWidget window;
    auto* child = new QWidget(&window);
    // The child never gets an appearance itself; each answer below comes from its window or,
    // failing that, the system.
    EXPECT_EQ(theme.effectiveAppearance(child), QLatin1String(Theme::kAqua)) << "the system's";
    theme.setAppearance(&window, QString::fromLatin1(Theme::kDarkAqua));
    EXPECT_EQ(theme.effectiveAppearance(child), QLatin1String(Theme::kDarkAqua)) << "inherited from the window";
    EXPECT_EQ(child->palette().color(QPalette::Window), qcolor("windowBackgroundColor", QString::fromLatin1(Theme::kDarkAqua)));
    theme.setAppearance(&window, QStringLiteral("NSAppearanceNameNoSuch"));
    EXPECT_EQ(Theme::appearance(&window), QLatin1String(Theme::kDarkAqua)) << "an unknown name changes nothing";
    // A null name removes the window's own appearance, unlike the unknown name above, which is
    // ignored. The child's palette must return to light as well.
    theme.setAppearance(&window, {});
    EXPECT_EQ(theme.effectiveAppearance(child), QLatin1String(Theme::kAqua));
    EXPECT_EQ(child->palette().color(QPalette::Window), qcolor("windowBackgroundColor", QString::fromLatin1(Theme::kAqua)));
}

TEST_F(ThemeTest, ADefaultsChangeReachesListenersAndOpenWindows)
{
    Theme& theme = Theme::instance();
    QWidget follower;
    follower.resize(200, 100);
    follower.show();
    QWidget forced;
    theme.setAppearance(&forced, QString::fromLatin1(Theme::kAqua));
    forced.show();
    // Taken before the style changes, since the same call afterwards would give the dark colour.
    const QColor lightWindow = qcolor("windowBackgroundColor");

    // Connected before the write, so no emission can slip by uncounted.
    Counter appearance(&theme, &Theme::appearanceChanged);
    Counter access(&theme, &Theme::accessibilityDisplayOptionsChanged);
    Counter changed(&theme, &Theme::changed);
    // Another program writes the setting; the file watch brings it here.
    write(kGlobal, QStringLiteral("AppleInterfaceStyle"), text("Dark"));
    ASSERT_TRUE(waitFor(appearance)) << "the change was not noticed";
    EXPECT_TRUE(theme.isDark());
    // A style change must not be announced as an accessibility change, while the general signal
    // fires once for each appearance signal.
    EXPECT_EQ(access.count, 0);
    EXPECT_EQ(changed.count, appearance.count);
    EXPECT_EQ(follower.palette().color(QPalette::Window), qcolor("windowBackgroundColor", QString::fromLatin1(Theme::kDarkAqua)));
    EXPECT_EQ(forced.palette().color(QPalette::Window), lightWindow) << "a window of its own appearance keeps it";
    const QImage shot = screenshot(&follower, QStringLiteral("theme-dark-window"));
    // The centre is computed from the image's own size rather than the widget's 200 by 100, so it
    // holds if the image is scaled. It shows that the dark palette was really painted.
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), follower.palette().color(QPalette::Window));

    // Written and read at once; nothing more to signal on a second read.
    write(kAccess, QStringLiteral("reduceMotion"), yes());
    // Passes if refresh() reports a change or if the new value is already in place.
    EXPECT_TRUE(theme.refresh() || theme.reduceMotion());
    EXPECT_TRUE(theme.reduceMotion());
    EXPECT_GE(access.count, 1);
    // With no write in between, a repeated read must return false.
    EXPECT_FALSE(theme.refresh()) << "nothing changed since";
}

TEST_F(ThemeTest, FontRolesInPixels)
{
    const std::pair<FontRole, int> sizes[] = {
        {FontRole::System, 13},     {FontRole::SmallSystem, 11}, {FontRole::Mini, 9},         {FontRole::Label, 10},
        {FontRole::ToolTips, 11},   {FontRole::LargeTitle, 26},  {FontRole::Title1, 22},      {FontRole::Title3, 15},
        {FontRole::Headline, 13},   {FontRole::Callout, 12},     {FontRole::Caption2, 10},
    };
    for (const auto& [role, pixels] : sizes) {
        const QFont font = Theme::font(role);
        EXPECT_EQ(font.pixelSize(), pixels) << int(role);
        // QFontInfo reports the font actually matched, whereas the QFont would merely repeat the
        // family requested, even if it were not installed.
        EXPECT_EQ(QFontInfo(font).family(), QLatin1String(Theme::kFontFamily)) << "the project's own font, registered";
    }
    // Headline and System are both 13 pixels, so weight is checked separately.
    EXPECT_TRUE(Theme::font(FontRole::Headline).bold());
    EXPECT_EQ(QApplication::font().pixelSize(), 13);
    EXPECT_EQ(Theme::textStyleNamed(QStringLiteral("NSFontTextStyleSubheadline")), FontRole::Subheadline);
    // Names must match in full; one extra letter gives no role.
    EXPECT_FALSE(Theme::textStyleNamed(QStringLiteral("NSFontTextStyleBodyX")));
}

} // namespace
