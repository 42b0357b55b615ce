// The update window's design, its layout pass and its page changes.
#include "tests/app/tools/update-window/UpdateWindowFixture.h"

#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QCoreApplication>
#include <QRect>

using namespace updatewindowtest;

namespace {

// One expected row: a control is looked up by name and index, then compared at the designed size
// and at the smaller one.
struct Frame {
    const char* name;
    // -1 stands for a control that is not part of an array; 0 and up pick a member.
    int index;
    QRect at600x400;
    // Left empty this is a null QRect, which the second loop skips.
    QRect at500x200;
};

// Every control's frame as designed and with the window 100 narrower and
// 200 lower (controls the layout pass places are left out of the second).
const Frame kFrames[] = {
    {"logViewer", -1, {0, 46, 600, 354}, {0, 46, 500, 154}},
    {"progressTitle", -1, {64, 20, 516, 32}, {}},
    {"ProgressWheel1", -1, {20, 20, 32, 32}, {}},
    {"alertIcon", -1, {20, 64, 32, 32}, {}},
    {"progressMessage", -1, {64, 50, 516, 71}, {}},
    {"checkAgainButton", 1, {470, 360, 110, 20}, {370, 160, 110, 20}},
    {"productPageButton", -1, {348, 360, 110, 20}, {248, 160, 110, 20}},
    {"appIcon", -1, {20, 20, 48, 48}, {20, 20, 48, 48}},
    {"updateTitle", -1, {80, 23, 398, 20}, {80, 23, 298, 20}},
    {"optionsButton", -1, {530, 23, 50, 26}, {430, 23, 50, 26}},
    {"updateSubTitle", -1, {80, 45, 398, 20}, {80, 45, 298, 20}},
    {"changeInformation", -1, {-1, 84, 602, 317}, {-1, 84, 502, 117}},
    {"backButton", 0, {20, 13, 70, 20}, {20, 13, 70, 20}},
    {"backButton", 1, {20, 13, 70, 20}, {20, 13, 70, 20}},
    {"preferencesButton", -1, {20, 360, 100, 20}, {20, 160, 100, 20}},
    {"prefsLabel", 0, {136, 52, 130, 20}, {}},
    {"prefsFrequencyMenu", -1, {278, 54, 170, 20}, {}},
    {"prefsLabel", 1, {136, 84, 130, 20}, {}},
    {"prefsIncludePrereleases", -1, {278, 84, 170, 20}, {}},
    {"checkAgainButton", 0, {245, 227, 110, 20}, {}},
    {"downloadProgress", -1, {80, 61, 398, 20}, {80, 61, 298, 20}},
    {"buttonUpdateAction", -1, {490, 57, 90, 20}, {390, 57, 90, 20}},
    {"prefsResetCache", -1, {244, 259, 110, 20}, {}},
    {"prefsLabel", 2, {136, 116, 130, 20}, {}},
    {"PrefsLastDataUpdate", -1, {278, 116, 270, 20}, {}},
    {"prefsLabel", 3, {136, 148, 130, 20}, {}},
    {"prefsNextCheckDate", -1, {278, 148, 270, 20}, {}},
};

} // namespace

TEST_F(UpdateWindowTest, EveryMemberHasItsDesignedFrameAndFollowsItsAnchors)
{
    // Made directly, without an engine, so it has the designed 600 by 400. Windows from
    // makeWindow() come out at 500 by 200.
    auto window = std::make_shared<TLUpdateEngineV9Window>();
    EXPECT_EQ(window->width(), 600);
    EXPECT_EQ(window->height(), 400);
    EXPECT_EQ(window->minimumWidth(), 400);
    EXPECT_EQ(window->minimumHeight(), 200);
    EXPECT_FALSE(window->visible());
    EXPECT_EQ(window->PagePanel1().PanelCount(), 4);
    EXPECT_EQ(window->PagePanel1().value(), 0);
    EXPECT_EQ(window->progressTitle().text(), QStringLiteral("Untitled"));
    EXPECT_EQ(window->updateSubTitle().text(), QStringLiteral("Untitled"));
    for (const Frame& row : kFrames) {
        kx::ui::Control* control = window->findControl(QString::fromLatin1(row.name), row.index);
        ASSERT_TRUE(control) << row.name;
        EXPECT_EQ(control->frame(), row.at600x400) << row.name << " " << row.index;
    }
    // The array members answer by index, not by creation order.
    EXPECT_EQ(window->PagePanel1().panelIndexOf(window->checkAgainButton(1)), 0);
    EXPECT_EQ(window->PagePanel1().panelIndexOf(window->checkAgainButton(0)), 3);

    // Controls held to the right and bottom edges move by the full difference: checkAgainButton(1)
    // goes from 470 to 370 and from 360 to 160. Those held on both sides shrink instead, as
    // logViewer does from 600 to 500.
    window->setWidth(500);
    window->setHeight(200);
    for (const Frame& row : kFrames) {
        if (row.at500x200.isNull())
            continue;
        kx::ui::Control* control = window->findControl(QString::fromLatin1(row.name), row.index);
        EXPECT_EQ(control->frame(), row.at500x200) << row.name << " " << row.index;
    }
    // Both values are under the minimum, so the window stops at 400 by 200.
    window->setWidth(300);
    window->setHeight(100);
    EXPECT_EQ(window->width(), 400);
    EXPECT_EQ(window->height(), 200);
}

TEST_F(UpdateWindowTest, TheLayoutPassPlacesEachProgressStateAndThePreferencesColumns)
{
    auto window = std::make_shared<TLUpdateEngineV9Window>();
    TLUpdateEngineV9Window& w = *window;
    // The state and positions before a layout pass, followed by the positions expected after it.
    struct Case {
        const char* state;
        int windowWidth;
        int titleWidth;
        int titleLeft;
        int wheelLeft, titleLeftAfter, titleWidthAfter, messageLeft;
    };
    const Case cases[] = {
        // busy: (600 − 244) / 2 = 178, the title 12 past the wheel
        {"busy", 600, 200, 64, 178, 222, 200, 64},
        // alert: the wheel at 20, the title from 64 to 20 before the edge
        {"alert", 600, 200, 64, 20, 64, 516, 64},
        // plain: the wheel left of the page, the title from 20
        {"plain", 600, 200, 64, -24, 20, 516, 64},
        {"plain", 600, 200, 20, -24, 20, 560, 64},
    };
    for (const Case& c : cases) {
        const QString state = QString::fromLatin1(c.state);
        w.setWidth(c.windowWidth);
        // Every case sets its start positions anew, because the pass before has moved these
        // controls.
        w.progressTitle().setLeft(c.titleLeft);
        w.progressTitle().setWidth(c.titleWidth);
        w.progressMessage().setLeft(64);
        // The pass reads its state from these two visibilities. In the alert case both are
        // visible, so the icon outranks the wheel; with neither the page is plain.
        w.alertIcon().setVisible(state == QStringLiteral("alert"));
        w.ProgressWheel1().setVisible(state != QStringLiteral("plain"));
        w.updateLayout();
        EXPECT_EQ(w.ProgressWheel1().left(), c.wheelLeft) << c.state;
        EXPECT_EQ(w.progressTitle().left(), c.titleLeftAfter) << c.state;
        // The width follows from where the title stood before the pass: 600 - 64 - 20 = 516, even
        // when the plain state then moves it to 20. Starting from 20 it is 600 - 20 - 20 = 560.
        EXPECT_EQ(w.progressTitle().width(), c.titleWidthAfter) << c.state << " from " << c.titleLeft;
        EXPECT_EQ(w.progressMessage().left(), c.messageLeft) << c.state;
        // The icon takes the wheel's place, so both must share one position.
        EXPECT_EQ(w.alertIcon().left(), w.ProgressWheel1().left());
        EXPECT_EQ(w.alertIcon().top(), w.ProgressWheel1().top());
        // A busy title keeps its own width to stay centred with the wheel, so it must not be held
        // to the right edge.
        EXPECT_EQ(w.progressTitle().lockRight(), state != QStringLiteral("busy"));
        EXPECT_EQ(w.progressTitle().textAlign(), state == QStringLiteral("plain") ? 2 : 0);
    }

    // The preferences columns: 144.5 is cut to 144 at a width of 601.
    for (int width : {600, 601}) {
        // Label (130), gap (12) and menu (170) make 312, and (600 - 312) / 2 = 144. The second
        // column starts 142 further on, at 286. The wider date fields do not count towards the
        // group.
        w.setWidth(width);
        w.updateLayout();
        for (int i : {0, 1, 2, 3})
            EXPECT_EQ(w.prefsLabel(i).left(), 144) << width;
        EXPECT_EQ(w.prefsFrequencyMenu().left(), 286);
        EXPECT_EQ(w.prefsIncludePrereleases().left(), 286);
        EXPECT_EQ(w.PrefsLastDataUpdate().left(), 286);
        EXPECT_EQ(w.prefsNextCheckDate().left(), 286);
        // The buttons are centred by themselves: (600 - 110) / 2 = 245, and 245.5 is cut to 245 at
        // 601.
        EXPECT_EQ(w.checkAgainButton(0).left(), 245);
        EXPECT_EQ(w.prefsResetCache().left(), 245);
    }
    // A group wider than the panel: (400 − 413) / 2 = −6.5, cut to −6.
    w.setWidth(400);
    // 130 + 12 + 271 gives the 413. The cut goes towards zero, where rounding down would give -7.
    w.prefsFrequencyMenu().setWidth(271);
    w.updateLayout();
    EXPECT_EQ(w.prefsLabel(0).left(), -6);
}

TEST_F(UpdateWindowTest, LogAndPreferencesPagesSizeThemselvesAndBackReturns)
{
    TLUpdateEngineV9Window& w = makeWindow();
    TLUpdateEngineV9::addToLog(QStringLiteral("TLUpdateEngineV9.first"));
    TLUpdateEngineV9::addToLog(QStringLiteral("second"));

    // The log page: at least 500 high, at once; the log copied.
    for (const auto& [before, after] : {std::pair{480, 500}, std::pair{640, 640}}) {
        w.PagePanel1().setValue(0);
        w.setHeight(before);
        w.showLog();
        EXPECT_EQ(w.height(), after);
        // The height from before the log page is kept even when the page did not need to change
        // it.
        EXPECT_EQ(w.lastWindowHeight, before);
    }
    // The engine has logged lines of its own by now, so only the last two entries are compared.
    const QStringList shown = w.logViewer().text().split(QLatin1Char('\n'));
    ASSERT_GE(shown.size(), 2);
    // The class name in front of "first" is dropped from the line shown.
    EXPECT_TRUE(shown.at(shown.size() - 2).endsWith(QStringLiteral("  first")));
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("  second")));

    // Preferences from the log page, then Back twice: only one page is remembered.
    w.setHeight(500);
    w.showPreferences();
    clock.advanceMilliseconds(300);
    EXPECT_EQ(w.PagePanel1().value(), 3);
    // The reset button ends at 259 + 20 = 279 in the design, which leaves 20 below it.
    EXPECT_EQ(w.height(), 299);
    EXPECT_EQ(w.lastViewedPanel, 1);
    EXPECT_FALSE(w.updating);
    w.showLog();
    // Opening the log replaced the remembered page 1 with 3. The first Back returns to 3, and the
    // second finds 3 still remembered, so the earlier log page is not reached again.
    w.backButton(0).Push();
    clock.advanceMilliseconds(300);
    EXPECT_EQ(w.PagePanel1().value(), 3);
    EXPECT_EQ(w.height(), 299);
    w.backButton(1).Push();
    clock.advanceMilliseconds(300);
    EXPECT_EQ(w.PagePanel1().value(), 3);
}

TEST_F(UpdateWindowTest, AFreshWindowHasItsTitleSizeAndFeedAddress)
{
    TLUpdateEngineV9::updateFileURLDefault = QStringLiteral("https://example.com/kestrix/kestrix4.tluf");
    TLUpdateEngineV9Window& w = makeWindow();
    EXPECT_EQ(w.title(), QStringLiteral("Kestrix Updates"));
    EXPECT_EQ(w.width(), 500);
    EXPECT_EQ(w.height(), 200);
    EXPECT_FALSE(w.visible());
    EXPECT_EQ(w.engine().updateFileURL, TLUpdateEngineV9::updateFileURLDefault);
    // The date comes from the build date override in SetUp, not from the test program.
    EXPECT_TRUE(logLines().contains(QStringLiteral("Open build date at GMT: 2026-06-01 12:00:00")));
    // The engine keeps this window until it closes.
    EXPECT_EQ(TLUpdateEngineV9::sharedUpdateWindow(), &w.engine());
    w.Close();
    // Closing finishes on the clock and in the event loop, so both are run before the engine is
    // asked for again.
    clock.advanceMilliseconds(1);
    QCoreApplication::processEvents();
    EXPECT_NE(TLUpdateEngineV9::sharedUpdateWindow(), nullptr);
}
