// The preferences window as a whole and its switches: opening with nothing
// stored, every switch's key and sense, the guards that keep loading from
// writing, the publisher texts, the bus listener, Reduce motion, page
// switching with and without animation, the close paths, and the pages as
// pictures in both icon styles.
#include "tests/app/tools/preferences/PreferencesTestSupport.h"

#include "app/tools/preferences/PreferencesShell.h"
#include "app/tools/preferences/preferencesWindowToolbar.h"

#include "app/controls/small/TWListboxAquaContentList.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/appkit/contentCacheCanvas.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/submission/accounts/ASAccount.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/KitStartup.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/WindowPrivate.h"

#include "platform/core/RememberedValues.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>

#include <chrono>
#include <thread>

namespace kxtest {
namespace {

// The nine switch keys and the four publisher keys, none of which may appear in the file after a
// plain open and close. A key missing from this list is not covered by that check, so a new switch
// or field needs its key added here.
const QStringList kSwitchKeys = {"mlogSigningCommands",
                                 "quickToolCheck.ignore",
                                 "dontClearProgress",
                                 "windowBackgroundTexture.doNotUseHoneyComb",
                                 "Tarnkit.fullColorIconsUse",
                                 "animationDisabledForThisApplication",
                                 "TWSideBar.tintSidebar",
                                 "Tarnkit.gui.disableWallPaperTintingForActiveWindow",
                                 "overrideDisableWindowRestoration",
                                 "defaultPublisherInformation.name",
                                 "defaultPublisherInformation.url",
                                 "defaultPublisherInformation.supportSite",
                                 "defaultPublisherInformation.supportEmail"};

// Writes the option where the system keeps it, in the accessibility domain and not the program's
// own, then refreshes the theme. A test whose window is already open also has to send
// kDisplayOptionsChanged and deliver it.
void setReduceMotion(bool on)
{
    kx::ns::UserDefaults::make(QStringLiteral("com.apple.universalaccess"))
        ->setObject(kx::ns::Number::withBool(on), QStringLiteral("reduceMotion"));
    kx::ui::Theme::instance().refresh();
}

class PreferencesWindowTest : public PreferencesTest {};

// Runs on a sandbox without stored keys, so what the window shows are its built-in defaults. The
// second half closes it and reads the preferences file, because closing is when the publisher
// fields are saved and a needless write would happen.
TEST_F(PreferencesWindowTest, OpeningWithNothingStoredShowsTheDefaultsAndClosingWritesNothing)
{
    auto window = openWindow();
    EXPECT_EQ(window->title(), QStringLiteral("Kestrix Preferences"));
    EXPECT_EQ(window->width(), 600);
    EXPECT_EQ(window->height(), 368);
    EXPECT_EQ(window->PagePanel1().value(), 0);
    EXPECT_FALSE(window->resizeable());
    EXPECT_FALSE(window->maximizeButton());
    EXPECT_TRUE(window->minimizeButton());
    EXPECT_FALSE(window->updating);
    EXPECT_EQ(window->animationBehavior(), 3);
    EXPECT_EQ(window->toolbarStyle(), 2);
    EXPECT_EQ((QList<int>{window->pageHeight(0), window->pageHeight(1), window->pageHeight(2)}), (QList<int>{368, 400, 252}));
    ASSERT_TRUE(window->toolie());
    EXPECT_TRUE(window->toolie()->general()->pushed());
    EXPECT_FALSE(window->toolie()->accounts()->pushed());
    EXPECT_FALSE(window->toolie()->general()->icon().isNull());

    // These three show the opposite of their keys (clearProgressWhenWrapping stores
    // dontClearProgress), so with no key stored they come up ticked and the rest unticked.
    const QStringList ticked = {"XcodeToolCheckOnLaunch", "clearProgressWhenWrapping", "UIDrawPinstripes"};
    // Walks the window's own table: a switch added there is expected to start unticked unless its
    // name joins the list above.
    for (const Preferences::switchRow& row : Preferences::switchTable()) {
        const QString name = QString::fromLatin1(row.name);
        EXPECT_EQ(window->checkBox(name).value(), ticked.contains(name)) << row.name;
    }
    EXPECT_FALSE(window->checkBox("moreDetailedLogging").visible());
    EXPECT_TRUE(window->checkBox("UIDisableAnimation").enabled());
    EXPECT_EQ(window->checkBox("UIDisableAnimation").caption(), QStringLiteral("Disable animation for ") + Tarnkit::infoLocalizedAppName());
    EXPECT_EQ(window->checkBox("UIUseFullColorIcons").caption(), QStringLiteral("Use full color icons"));
    EXPECT_EQ(window->checkBox("UIDisableWallPaperTinting").caption(),
              QStringLiteral("Disable \"Wallpaper Tinting\" for active window"));
    for (const Preferences::publisherRow& row : Preferences::publisherTable()) {
        EXPECT_TRUE(window->publisherField(row.name).text().isEmpty()) << row.name;
        EXPECT_EQ(window->publisherField(row.name).hint(), QString::fromUtf8(row.hint));
        EXPECT_EQ(window->publisherField(row.name).tag, QString::fromUtf8(row.key));
    }
    // The data folder shown is the default one.
    EXPECT_TRUE(window->dataPath().text().endsWith(QStringLiteral("/Kestrix 4 Data"))) << window->dataPath().text().toStdString();

    // Close() answers false because the fade has only begun; isClosed() turns true once the clock
    // has passed the fade.
    EXPECT_FALSE(window->Close());   // fading
    m_clock->advanceMilliseconds(400);
    EXPECT_TRUE(window->isClosed());
    const QJsonObject stored = storedDefaults();
    for (const QString& key : kSwitchKeys)
        EXPECT_FALSE(stored.contains(key)) << key.toStdString();
}

// Two ways to make the hidden switch visible, each tried alone: the Option key held while the
// window opens, and logging already switched on in the defaults.
TEST_F(PreferencesWindowTest, OptionAtOpeningOrDetailedLoggingOnShowsMoreDetailedLogging)
{
    {
        // Option counts at the moment of opening. It is released before the checks, so the box
        // must have stayed visible on its own.
        kx::ui::InputState::scriptModifiers(Qt::AltModifier);
        auto window = openWindow();
        kx::ui::InputState::scriptModifiers(std::nullopt);
        EXPECT_TRUE(window->checkBox("moreDetailedLogging").visible());
        EXPECT_FALSE(window->checkBox("moreDetailedLogging").value());
        closeNow(*window);
    }
    kx::ns::UserDefaults::standard().setBool(true, QStringLiteral("mlogSigningCommands"));
    auto window = openWindow();
    EXPECT_TRUE(window->checkBox("moreDetailedLogging").visible());
    EXPECT_TRUE(window->checkBox("moreDetailedLogging").value());
}

// Each switch, ticked and unticked in turn: the key as stored (absent: null)
// and what went out on the bus.
TEST_F(PreferencesWindowTest, EachSwitchStoresItsKeyInItsSense)
{
    struct Step {
        bool tick;
        QJsonValue stored;  // Undefined: the key absent
    };
    // One switch: its control name, its key, the two steps to take in order and the notification
    // expected on the bus, or null where none belongs to it.
    struct Row {
        const char* control;
        const char* key;
        QList<Step> steps;
        const char* post;
    };
    const QJsonValue absent(QJsonValue::Undefined);
    // Each row's first step turns the switch away from its default and the second turns it back,
    // so both are real changes. The result can be true, false or no key at all: unticking
    // clearProgressWhenWrapping stores dontClearProgress as true and ticking it stores false,
    // whereas ticking XcodeToolCheckOnLaunch or unticking UIDisableAnimation removes the key.
    const QList<Row> rows = {
        {"moreDetailedLogging", "mlogSigningCommands", {{true, true}, {false, false}}, nullptr},
        {"XcodeToolCheckOnLaunch", "quickToolCheck.ignore", {{false, true}, {true, absent}}, nullptr},
        {"clearProgressWhenWrapping", "dontClearProgress", {{false, true}, {true, false}}, nullptr},
        {"UIDrawPinstripes", "windowBackgroundTexture.doNotUseHoneyComb", {{false, true}, {true, false}}, nullptr},
        {"UIUseFullColorIcons", "Tarnkit.fullColorIconsUse", {{true, true}, {false, false}},
         "TWApplicationUseFullColorIconsInsteadOfGrey"},
        {"UIDisableAnimation", "animationDisabledForThisApplication", {{true, true}, {false, absent}}, nullptr},
        {"UITintSidebar", "TWSideBar.tintSidebar", {{true, true}, {false, false}}, "TWSidebarTintValueChanged"},
        {"UIDisableWallPaperTinting", "Tarnkit.gui.disableWallPaperTintingForActiveWindow", {{true, true}, {false, false}},
         nullptr},
        {"disableWindowRestoration", "overrideDisableWindowRestoration", {{true, true}, {false, false}}, nullptr},
    };
    auto window = openWindow();
    for (const Row& row : rows) {
        for (const Step& step : row.steps) {
            m_posted.clear();
            // The key identifies the icon's contents; a different one after the change shows that
            // the item was given another icon.
            const qint64 icon = window->toolie()->general()->icon().cacheKey();
            window->checkBox(row.control).setValue(step.tick);
            // The full-colour switch redraws this window's toolbar at once.
            if (QString(row.control) == "UIUseFullColorIcons") {
                EXPECT_NE(window->toolie()->general()->icon().cacheKey(), icon) << step.tick;
            }
            // Posts wait in the bus's queue until it is fired; without this m_posted would still
            // be empty.
            deliver();
            const QJsonObject stored = storedDefaults();
            // An absent key and a stored false are different results here, so absence is tested
            // with contains() and not by value.
            if (step.stored.isUndefined())
                EXPECT_FALSE(stored.contains(row.key)) << row.control << " " << step.tick;
            else
                EXPECT_EQ(stored.value(row.key), step.stored) << row.control << " " << step.tick;
            EXPECT_EQ(m_posted.contains(row.post ? row.post : "-"), row.post != nullptr) << row.control;
        }
    }
}

TEST_F(PreferencesWindowTest, SwitchesLoadStoredValuesWithoutWritingThemBack)
{
    auto& d = kx::ns::UserDefaults::standard();
    // All five values are the opposite of what an empty store shows, so all five boxes have to
    // change while loading. That is when a change handler that is not held back would write or
    // post.
    d.setBool(true, QStringLiteral("quickToolCheck.ignore"));
    d.setBool(true, QStringLiteral("dontClearProgress"));
    d.setBool(true, QStringLiteral("Tarnkit.fullColorIconsUse"));
    d.setBool(true, QStringLiteral("overrideDisableWindowRestoration"));
    d.setBool(true, QStringLiteral("TWSideBar.tintSidebar"));
    // Drops anything posted before the window existed; deliver() after opening then brings out
    // whatever loading queued.
    m_posted.clear();
    auto window = openWindow();
    deliver();
    EXPECT_FALSE(window->checkBox("XcodeToolCheckOnLaunch").value());
    EXPECT_FALSE(window->checkBox("clearProgressWhenWrapping").value());
    EXPECT_TRUE(window->checkBox("UIUseFullColorIcons").value());
    EXPECT_TRUE(window->checkBox("disableWindowRestoration").value());
    EXPECT_TRUE(window->checkBox("UITintSidebar").value());
    // Loading posted nothing and wrote no key of its own.
    EXPECT_TRUE(m_posted.isEmpty()) << m_posted.join(",").toStdString();
    // Neither key was stored above, so finding one would mean that loading had saved a default.
    EXPECT_FALSE(storedDefaults().contains("windowBackgroundTexture.doNotUseHoneyComb"));
    EXPECT_FALSE(storedDefaults().contains("mlogSigningCommands"));
}

TEST_F(PreferencesWindowTest, BeforeBigSurTheHoneycombIsOffAndTheWallpaperSwitchStaysDisabled)
{
    // Changed before opening because the checks below are on the window's state as opened. SetUp
    // sets it to true again for the next test.
    Tarnkit::operatingSystemisAtLeastBigSur = false;
    auto window = openWindow();
    EXPECT_FALSE(window->checkBox("UIDrawPinstripes").value());
    kx::ui::CheckBox& wallpaper = window->checkBox("UIDisableWallPaperTinting");
    EXPECT_FALSE(wallpaper.enabled());
    // The box is set from code although it is disabled: even a change that gets past the disabled
    // state must leave no key.
    wallpaper.setValue(true);
    EXPECT_FALSE(storedDefaults().contains("Tarnkit.gui.disableWallPaperTintingForActiveWindow"));
}

TEST_F(PreferencesWindowTest, ReduceMotionDisablesTheAnimationSwitchAndFollowsTheOption)
{
    // Reduce motion and the program's own key are both on, which tells them apart later: once the
    // option goes off, a box that is still ticked shows the program's key.
    kx::ns::UserDefaults::standard().setBool(true, QStringLiteral("animationDisabledForThisApplication"));
    setReduceMotion(true);
    auto window = openWindow();
    kx::ui::CheckBox& box = window->checkBox("UIDisableAnimation");
    EXPECT_FALSE(box.enabled());
    EXPECT_TRUE(box.value());
    EXPECT_EQ(box.helpTag(),
              QStringLiteral("Animation is disabled in the System Preferences, Accessibility -> Display -> Reduce motion."));

    setReduceMotion(false);
    twNotificationCenter::send(Preferences::kDisplayOptionsChanged);
    deliver();
    EXPECT_TRUE(box.enabled());
    EXPECT_TRUE(box.value());
    EXPECT_TRUE(box.helpTag().isEmpty());
    EXPECT_EQ(storedDefaults().value("animationDisabledForThisApplication"), QJsonValue(true));
}

TEST_F(PreferencesWindowTest, PublisherTextsAreSavedAtCloseOnlyWhenTheyDiffer)
{
    auto& d = kx::ns::UserDefaults::standard();
    // Three fields start with a stored value and the e-mail with none, which gives the four cases:
    // changed, emptied, equal, and empty with no key.
    d.setString(QStringLiteral("Tarnwell"), QStringLiteral("defaultPublisherInformation.name"));
    d.setString(QStringLiteral("https://tarnwell.example"), QStringLiteral("defaultPublisherInformation.url"));
    d.setString(QStringLiteral("help"), QStringLiteral("defaultPublisherInformation.supportSite"));
    auto window = openWindow();
    EXPECT_EQ(window->publisherField("publisherName").text(), QStringLiteral("Tarnwell"));
    window->publisherField("publisherName").setText(QStringLiteral("tarnwell"));   // letter case counts
    window->publisherField("publisherSupportSite").setText(QString());              // emptied: stores ""
    // URL equal, e-mail untouched and empty: neither written.
    window->savePublisherFields();
    const QJsonObject stored = storedDefaults();
    EXPECT_EQ(stored.value("defaultPublisherInformation.name"), QJsonValue("tarnwell"));
    // Emptying a field that had a value stores an empty string, while an empty field without a key
    // stores nothing: a missing key and an empty text count as equal.
    EXPECT_EQ(stored.value("defaultPublisherInformation.supportSite"), QJsonValue(""));
    EXPECT_EQ(stored.value("defaultPublisherInformation.url"), QJsonValue("https://tarnwell.example"));
    EXPECT_FALSE(stored.contains("defaultPublisherInformation.supportEmail"));

    // Typed text gives way to the stored value when another window stores them.
    window->publisherField("publisherURL").setText(QStringLiteral("typed"));
    // The store is changed behind the window's back; the notification makes it read the fields
    // again, and the unsaved "typed" is lost.
    d.setString(QStringLiteral("https://new.example"), QStringLiteral("defaultPublisherInformation.url"));
    twNotificationCenter::send(Preferences::kPublisherDefaultsUpdated);
    deliver();
    EXPECT_EQ(window->publisherField("publisherURL").text(), QStringLiteral("https://new.example"));
}

TEST_F(PreferencesWindowTest, TheListenerFollowsTheDataFolderAndIgnoresOtherNames)
{
    auto window = openWindow();
    const QString defaultPath = window->dataPath().text();
    const QString elsewhere = m_sandbox.path(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    // The notification carries the folder, and the program's own data folder is not changed. The
    // path shown must therefore have come from the value.
    twNotificationCenter::send(Preferences::kDataFolderMoved, kx::Variant(kx::FileItem(elsewhere)));
    deliver();
    EXPECT_EQ(window->dataPath().text(), elsewhere);
    // Without a value the current location is read again.
    twNotificationCenter::send(Preferences::kDataFolderMoved);
    deliver();
    EXPECT_EQ(window->dataPath().text(), defaultPath);

    // Unsaved text serves as a marker: if the unknown name set off a reload, it would be replaced
    // by the empty stored value. The listener is called directly, so the name reaches it whether
    // or not the bus would pass it on.
    window->publisherField("publisherName").setText(QStringLiteral("kept"));
    window->notificationReceived(QStringLiteral("com.tarnwell.kestrix4.somethingElse"), kx::Variant(), kx::Variant());
    EXPECT_EQ(window->publisherField("publisherName").text(), QStringLiteral("kept"));
    EXPECT_EQ(window->dataPath().text(), defaultPath);
}

// Page switches: {from, to, animated}, the height and the slide direction.
TEST_F(PreferencesWindowTest, PageSwitchesFitTheHeightAndSlideFromTheSideOfTheLastSwitch)
{
    kx::ManualClock& clock = *m_clock;
    auto window = openWindow();
    // Holds the picture of the page being left and slides away with it, so its final left edge
    // tells the direction: positive is out to the right, negative out to the left.
    contentCacheCanvas& canvas = window->contentCacheCanvas1();

    // General to General, animated: no resize, the old page leaves to the right.
    window->toolie_Action(0);
    // Long enough for the resize and the slide after it, both run on the manual clock.
    clock.advanceMilliseconds(500);
    EXPECT_EQ(window->height(), 368);
    EXPECT_EQ(window->PagePanel1().left(), 0);
    EXPECT_EQ(canvas.left(), window->PagePanel1().width());
    EXPECT_TRUE(canvas.cachedImage());
    EXPECT_EQ(window->lastButtonIndex, 0);

    // To Accounts: resized to 400; the old page leaves to the left.
    window->toolie_Action(1);
    clock.advanceMilliseconds(500);
    EXPECT_EQ(window->PagePanel1().value(), 1);
    EXPECT_EQ(window->height(), 400);
    // The page asked for (1) is above lastButtonIndex (0), so the old one leaves to the left. An
    // equal or lower index, as in the switches to General, sends it to the right.
    EXPECT_EQ(canvas.left(), -canvas.width());
    EXPECT_EQ(window->lastButtonIndex, 1);

    // Animation off: at once, lastButtonIndex kept.
    Tarnkit::animationDisabledForApplication(true);
    window->toolie_Action(2);
    EXPECT_EQ(window->PagePanel1().value(), 2);
    EXPECT_EQ(window->height(), 252);
    EXPECT_EQ(window->lastButtonIndex, 1);

    // On again: from Interface back to General, the direction from the last animated switch (1 > 0).
    Tarnkit::animationDisabledForApplication(false);
    window->toolie_Action(0);
    clock.advanceMilliseconds(500);
    EXPECT_EQ(window->PagePanel1().value(), 0);
    EXPECT_EQ(window->height(), 368);
    EXPECT_EQ(canvas.left(), window->PagePanel1().width());
    EXPECT_EQ(window->lastButtonIndex, 0);
}

// An animated switch to a page of another height: once the window and the
// slide have ended, the page stands at the content's top, its first row 20
// points below the toolbar, whichever way the height went.
TEST_F(PreferencesWindowTest, AnAnimatedSwitchLeavesThePageAtTheTopOfTheResizedWindow)
{
    kx::ManualClock& clock = *m_clock;
    auto window = openWindow();
    // From 368 at opening the heights go to 252, 400, 368 and 252, so the window both shrinks and
    // grows on the way.
    const struct {
        int page;
        const char* firstRow;
        int height;
    } steps[] = {{2, "clearProgressWhenWrapping", 252}, {1, "accountsList", 400}, {0, "dataLocation", 368}, {2, "clearProgressWhenWrapping", 252}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.page);
        window->toolie_Action(step.page);
        // 1600 ms in steps of 16, with Qt's events handled after each: resize and layout events
        // then fall between animation frames, which one large jump would not show.
        for (int i = 0; i < 100; ++i) {
            clock.advanceMilliseconds(16);
            QApplication::processEvents();
        }
        EXPECT_EQ(window->PagePanel1().value(), step.page);
        EXPECT_EQ(window->height(), step.height);
        // The panel keeps the tallest page's 400 at each of these window heights; a lower window
        // just shows less of it.
        EXPECT_EQ(window->PagePanel1().frame(), QRect(0, 0, 600, 400));
        kx::ui::Control* first = window->findControl(QString::fromLatin1(step.firstRow));
        ASSERT_TRUE(first && first->widget());
        EXPECT_EQ(first->widget()->mapTo(window->contentWidget(), QPoint(0, 0)).y(), step.page == 0 ? 12 : 20);
    }
}

// A busy machine: the event loop comes round only every 40 ms, so the
// window's resize drops frames and ends late. The slide waits for the resize
// to end, not for the time it should have taken, and the page still ends at
// the content's top, its first row 20 points below the toolbar. Only the real
// clock drops frames (the manual one fires every timer at its time): this
// switch runs on it, for about a second.
TEST_F(PreferencesWindowTest, ASwitchOnABusyEventLoopSlidesOnceTheWindowHasItsNewHeight)
{
    auto window = openWindow();
    kx::Clock::install(nullptr);
    // Puts the manual clock back on leaving the test, also when an ASSERT returns early. TearDown
    // needs it: closeNow ends the fade by advancing m_clock, which does nothing for a window timed
    // by the real clock.
    const struct ManualClockBack {
        kx::ManualClock* clock;
        ~ManualClockBack() { kx::Clock::install(clock); }
    } back{m_clock.get()};

    window->toolie_Action(2);
    QElapsedTimer waited;
    waited.start();
    // The index alone is not enough, since animations may still be queued or running when it
    // changes; all three have to agree.
    const auto settled = [&] {
        return window->lastButtonIndex == 2 && TWControlAnimator::queuedCount() == 0
               && TWControlAnimator::runningCount() == 0;
    };
    // The sleep is what keeps the event loop busy, at least 40 ms a round. Ten seconds is the
    // limit, so a slide that never ends fails at the ASSERT below and does not hang.
    while (!settled() && waited.elapsed() < 10'000) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    ASSERT_TRUE(settled());
    QApplication::processEvents();
    EXPECT_EQ(window->height(), 252);
    EXPECT_EQ(window->PagePanel1().frame(), QRect(0, 0, 600, 400));
    EXPECT_EQ(window->PagePanel1().widget()->geometry(), QRect(0, 0, 600, 400));
    kx::ui::Control* first = window->findControl(QStringLiteral("clearProgressWhenWrapping"));
    ASSERT_TRUE(first && first->widget());
    EXPECT_EQ(first->widget()->mapTo(window->contentWidget(), QPoint(0, 0)).y(), 20);
}

TEST_F(PreferencesWindowTest, TheToolbarKeepsOnePressedAndChoosesThePage)
{
    Tarnkit::animationDisabledForApplication(true);
    auto window = openWindow();
    window->toolie()->accounts()->Push();
    EXPECT_EQ(window->PagePanel1().value(), 1);
    EXPECT_TRUE(window->toolie()->accounts()->pushed());
    EXPECT_FALSE(window->toolie()->general()->pushed());
    window->toolie()->accounts()->Push();   // pressing it again keeps it pressed
    EXPECT_TRUE(window->toolie()->accounts()->pushed());
    EXPECT_EQ(window->PagePanel1().value(), 1);
}

TEST_F(PreferencesWindowTest, EscapeAndFileCloseFadeUnlessQuittingOrAnimationIsOff)
{
    kx::ManualClock& clock = *m_clock;
    // A way of closing, whether animation is allowed, and whether the window is then closed before
    // the clock moves. Quitting does not wait for a fade even with animation on.
    struct Row {
        const char* how;
        bool animation;
        bool closedAtOnce;
    };
    for (const Row& row : {Row{"escape", true, false}, Row{"escape", false, true}, Row{"fileClose", true, false},
                           Row{"quit", true, true}}) {
        Tarnkit::animationDisabledForApplication(!row.animation);
        auto window = openWindow();
        // Leaves General first: otherwise the check further down that a new window starts on
        // General would prove little.
        window->toolie_Action(2);
        clock.advanceMilliseconds(500);
        window->publisherField("publisherName").setText(QStringLiteral("closing"));
        if (QString(row.how) == "escape") {
            EXPECT_TRUE(window->Event_KeyDown(QString(QChar(27))));
        } else if (QString(row.how) == "fileClose") {
            kx::ui::MenuItem item(QStringLiteral("Close"));
            item.setName(QStringLiteral("fileClose"));
            EXPECT_TRUE(window->menuAction(item));
        } else {
            // As the application quits: asked with quitting, then closed.
            EXPECT_FALSE(window->Event_CancelClose(true));
            kx::ui::Window::Private::of(*window).closeNow();
        }
        EXPECT_EQ(window->isClosed(), row.closedAtOnce) << row.how;
        clock.advanceMilliseconds(400);
        EXPECT_TRUE(window->isClosed()) << row.how;
        // The unsaved name has to reach the store on every path, the fading ones included.
        EXPECT_EQ(storedDefaults().value("defaultPublisherInformation.name"), QJsonValue("closing")) << row.how;
        // Removed so that the next row cannot pass on this row's value.
        kx::ns::UserDefaults::standard().removeObjectForKey(QStringLiteral("defaultPublisherInformation.name"));
        // The pointer held here goes before shared() is asked, so that it hands out a new window
        // and not this closed one.
        window.reset();
        // A new window starts on General with the first item pressed.
        auto again = Preferences::shared();
        EXPECT_EQ(again->PagePanel1().value(), 0);
        EXPECT_EQ(again->lastButtonIndex, 0);
        EXPECT_TRUE(again->toolie()->general()->pushed());
        EXPECT_FALSE(again->toolie()->UIButton()->pushed());
        closeNow(*again);
    }
    auto window = openWindow();
    EXPECT_FALSE(window->Event_KeyDown(QStringLiteral("a")));
    EXPECT_FALSE(window->isClosed());
}

TEST_F(PreferencesWindowTest, WithoutAToolbarTheWindowStillOpens)
{
    // Built directly, because openWindow() has no way to leave the toolbar out. Opening, the
    // default height and the listener must not depend on one.
    auto window = std::make_shared<Preferences>(false);
    window->openWithoutShowing();
    EXPECT_EQ(window->height(), 368);
    EXPECT_EQ(window->PagePanel1().value(), 0);
    EXPECT_FALSE(window->dataPath().text().isEmpty());
    twNotificationCenter::send(Preferences::kDataFolderMoved, kx::Variant(kx::FileItem(m_sandbox.root())));
    deliver();
    EXPECT_EQ(window->dataPath().text(), m_sandbox.root());
    closeNow(*window);
}

TEST_F(PreferencesWindowTest, PagesAsPictures)
{
    // The Interface item's artwork where the program stages it.
    const QString resources = m_ownCopy + QStringLiteral("/Contents/Resources");
    // makeCopy() stages no Resources folder, so the test adds one with the icon at both scales.
    QDir().mkpath(resources);
    for (const QString& name : {QStringLiteral("interfaceIcon.png"), QStringLiteral("interfaceIcon@2x.png")})
        ASSERT_TRUE(QFile::copy(QStringLiteral(KX_WINDOW_IMAGES "/") + name, resources + QLatin1Char('/') + name));
    // Repeats the end of SetUp now that the bundle has more in it, so that nothing remembered from
    // the bundle without artwork is used.
    kx::remembered::forgetAll();
    Foundation::init();
    Tarnkit::animationDisabledForApplication(true);
    ASAccount::loadAccounts();
    // Name and Apple ID in one string, split at the bar. The accounts go straight into allAccounts
    // before a window opens, which is why the list shows 2 rows.
    for (auto* account : {"Tarnwell Studio|dev@tarnwell.example", "Side Projects|side@tarnwell.example"}) {
        auto made = ASAccount::newBlank();
        made->name = QString::fromLatin1(account).section('|', 0, 0);
        made->appleID = QString::fromLatin1(account).section('|', 1, 1);
        ASAccount::allAccounts << made;
    }
    for (bool fullColour : {false, true}) {
        // Stored before opening, so each window is built in its icon style from the start.
        kx::ns::UserDefaults::standard().setBool(fullColour, QStringLiteral("Tarnkit.fullColorIconsUse"));
        auto window = openWindow();
        window->publisherField("publisherName").setText(QStringLiteral("Tarnwell"));
        const QString style = fullColour ? QStringLiteral("-colour") : QStringLiteral("-symbols");
        const char* names[] = {"general", "accounts", "interface"};
        for (int page = 0; page < 3; ++page) {
            window->toolie()->Item(page)->Push();
            QApplication::processEvents();
            EXPECT_EQ(window->PagePanel1().value(), page);
            EXPECT_TRUE(hasContent(screenshot(window->widget(), QStringLiteral("preferences-") + names[page] + style)));
        }
        EXPECT_EQ(window->accountsList().rowCount(), 2);
        closeNow(*window);
    }
}

} // namespace
} // namespace kxtest
