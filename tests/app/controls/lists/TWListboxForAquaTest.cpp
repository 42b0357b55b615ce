// The native-look list box on the manual clock: what opening sets (column
// offset, inset, border flag), the focus timeline, row data and its error
// texts, row-control placement, the background layer's slot counts and
// geometry, border styles by system version, background style 2, the
// concealer's notification, the scroll check, alternating rows below the
// data (grab), and screenshots in both appearances.
#include "app/controls/lists/TWListboxForAqua.h"

#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/RadoListBoxHacker.h"
#include "app/core/services/NotificationCenter.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/gui/AppKitGuiServices.h"
#include "tests/app/controls/ControlsKit.h"
#include "tests/support/GuiFixture.h"

#include "platform/core/ManualClock.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/CanvasView.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NSBox.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NativeView.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using AppKit::NSScrollerStyleValue;

// Runs a list box in a real window on a clock that moves only when a test advances it, with the
// kit started at an emulated system version. A test adds a list through addList, shows the window,
// lets events and timers run with settle, then reads the list's state, its native views or a
// grabbed image.
class TWListboxForAquaTest : public kxtest::GuiTest {
protected:
    // The base set-up comes first because startAt needs its sandbox, and the clock is installed
    // before the kit, the list hacks and the window, so timed work started by any of them runs on
    // manual time. The kit starts at 12.0; a test that needs another version calls startAt again
    // before it adds its list.
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::Clock::install(&clock);
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        RadoListBoxHacker::hack();
        startAt(QStringLiteral("12.0"));
        bus = twNotificationCenter::installBus();
        window = kxtest::whiteWindow(420, 320);
    }
    // Takes things down roughly in reverse: the window closes and its queued events run while the
    // bus, the GUI services and the manual clock are still installed. Removing those first would
    // leave the closing list without them.
    void TearDown() override
    {
        if (window && window->isOpen())
            window->Close();
        window.reset();
        QCoreApplication::processEvents();
        twNotificationCenter::setBus(nullptr);
        AppKit::registerServices(nullptr);
        kx::ui::appkit::setCurrentDrawingAppearanceName({});
        Tarnkit::setConsoleProgram(false);
        // The installed clock is a member of this fixture, so it has to be uninstalled before the
        // fixture is destroyed, or the global pointer would dangle.
        kx::Clock::install(nullptr);
        GuiTest::TearDown();
    }

    void startAt(const QString& version)
    {
        kxtest::startKitAt(m_sandbox, version);
    }
    // Light appearance is the absence of the AppleInterfaceStyle key, so it is set by removing the
    // key, not by writing another value. A failed assertion returns from this helper alone and
    // skips the refresh; the calling test carries on.
    void setDark(bool dark)
    {
        auto globals = kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"));
        if (dark)
            ASSERT_TRUE(globals->setObject(kx::ns::String::make(QStringLiteral("Dark")), QStringLiteral("AppleInterfaceStyle")));
        else
            ASSERT_TRUE(globals->removeObjectForKey(QStringLiteral("AppleInterfaceStyle")));
        // Comes after the write so that the theme reads the new preference.
        kx::ui::Theme::instance().refresh();
    }
    // Alternates events and clock ticks because each can cause the other: an event may start a
    // timer and a timer may queue an event. One call moves the manual clock by 3 ms in all, which
    // counts in tests that measure exact delays.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            clock.advanceMilliseconds(1);
        }
    }

    // A list set up by `design` before it opens.
    TWListboxForAqua* addList(int left, int top, int width, int height, const std::function<void(TWListboxForAqua&)>& design = {})
    {
        auto list = std::make_unique<TWListboxForAqua>();
        list->setFrame(left, top, width, height);
        // Runs while the list is still outside the window, so the design's values are in place
        // when the list opens. Choices made once at opening, such as the column offset, can be
        // tested only this way.
        if (design)
            design(*list);
        // The window owns the list and the caller gets a borrowed pointer. After Close the list
        // lives until the events have run, so the pointer must not be followed past the next
        // settle.
        return window->addControl(std::move(list));
    }
    static void addRows(TWListboxForAqua& list, int count)
    {
        for (int i = 0; i < count; ++i)
            list.AddRow(QStringLiteral("Row %1").arg(i));
    }
    // The field starts as a child of the window at (0, 0). Tests either place it as a second focus
    // target or hand it to rowControlAdd, which makes it a child of the list and positions it.
    kx::ui::TextField* makeField(int width = 60, int height = 19)
    {
        auto field = std::make_unique<kx::ui::TextField>();
        field->setFrame(0, 0, width, height);
        return window->addControl(std::move(field));
    }
    static QRectF frameOf(kx::ns::Handle view) { return kx::ns::sendMessage(view, "frame").toRectF(); }
    // Gives an invalid QColor both when the handle is not a box and when the box has no fill, so a
    // test for "no fill" should first be sure that the box exists.
    static QColor fillOf(kx::ns::Handle box)
    {
        auto* widget = dynamic_cast<kx::ui::appkit::NSBoxWidget*>(kx::ui::appkit::viewOfHandle(box));
        return widget && widget->fillColor() ? kx::ui::toQColor(*widget->fillColor()) : QColor();
    }
    // Asks for the system colours afresh on each call, so the answer belongs to the appearance
    // current at that moment. Index 0 is the colour of even rows, 1 that of odd rows.
    static QColor systemAlternating(int index)
    {
        auto* list = dynamic_cast<kx::ns::Array*>(AppKit::NSColor_alternatingContentBackgroundColors());
        auto* color = dynamic_cast<kx::ui::appkit::NSColor*>(list->objectAtIndex(std::uint64_t(index)).get());
        return color->resolved();
    }
    // The list's focus-ring mask, as its view draws it.
    static QImage focusMask(TWListboxForAqua& list)
    {
        QImage mask(list.widget()->size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            kx::ui::Graphics g(&mask);
            // Installs this graphics as the mask target and keeps the one that was there. Putting
            // it back after the draw matters because the target is static and would otherwise
            // point at a local object.
            kx::ui::Graphics* outer = kx::ui::CanvasView::exchangeFocusRingMask(&g);
            kx::ns::sendMessage(list.handle(), "drawFocusRingMask");
            kx::ui::CanvasView::exchangeFocusRingMask(outer);
            // Painting has to end before the image is handed out; the inner block then destroys
            // the graphics ahead of the image it draws on.
            g.end();
        }
        return mask;
    }

    // Declared first and so destroyed last: the application, bus and window below go before the
    // clock does.
    kx::ManualClock clock;
    kx::ui::Application app;
    std::shared_ptr<twNotificationCenter::DispatchBus> bus;
    std::shared_ptr<kx::ui::Window> window;
};

TEST_F(TWListboxForAquaTest, OpeningSetsTheColumnOffsetInsetAndBorderFlag)
{
    // One list per case. The field expandable is what the owner asks for, frameworkExpandable what
    // the base class ends up with; the two differ when inset rows make the list switch the base's
    // expandable rows on for itself.
    struct Case {
        const char* what;
        int rowStyle;
        bool expandable;
        int offset;
        double inset;
        bool frameworkExpandable;
    };
    // The offset of 14 appears only where the base has expandable rows that the owner did not ask
    // for. An owner who asked for them keeps offset 0, with inset rows as well.
    const Case cases[] = {
        {"inset rows", 1, false, 14, 10.0, true},
        {"inset from 11 on, on 12", 2, false, 14, 10.0, true},
        {"inset rows, owner's expandable rows", 1, true, 0, 10.0, true},
        {"full-width rows", 0, false, 0, 0.0, false},
        {"full-width rows, owner's expandable rows", 0, true, 0, 0.0, true},
    };
    int left = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* list = addList(left, 0, 80, 100, [&](TWListboxForAqua& l) {
            l.setRowStyle(c.rowStyle);
            l.setAllowExpandableRows(c.expandable);
        });
        // Lists are 80 wide with a gap of 2, so the fifth ends at 4 * 82 + 80 = 408, inside the
        // 420 wide window.
        left += 82;
        window->Show();
        EXPECT_EQ(list->ColumnAlignmentOffsetAt(0), c.offset);
        EXPECT_EQ(list->insetValue(), c.inset);
        EXPECT_EQ(list->allowExpandableRows(), c.expandable);
        // The qualified call goes past the list's own getter to the base's value; the plain call
        // above must still report the owner's setting.
        EXPECT_EQ(list->ListBox::allowExpandableRows(), c.frameworkExpandable);
        EXPECT_EQ(list->rowStyle(), c.rowStyle) << "the stored value reads back";
        // Chosen once: later assignments leave the offset alone.
        list->setRowStyle(0);
        EXPECT_EQ(list->ColumnAlignmentOffsetAt(0), c.offset);
    }

    auto* list = addList(0, 150, 80, 100);
    // The flag follows the border style: 0 to 2 have a border, 3 has none. Assigning the opposite
    // flag just before reading shows that the owner's assignment cannot override the style.
    for (const auto& [style, border] : {std::pair{0, true}, {1, true}, {2, true}, {3, false}}) {
        list->setBorderStyle(style);
        list->setHasBorder(!border);
        EXPECT_EQ(list->hasBorder(), border) << "border style " << style;
    }
}

// Style 2 means inset rows from 11 on and full-width rows before. On 10.15 it therefore resolves
// to effective style 0 with no inset.
TEST_F(TWListboxForAquaTest, RowStyleTwoFollowsTheSystemVersion)
{
    startAt(QStringLiteral("10.15"));
    auto* list = addList(0, 0, 100, 100, [](TWListboxForAqua& l) { l.setRowStyle(2); });
    window->Show();
    EXPECT_EQ(list->effectiveRowStyle(), 0);
    EXPECT_EQ(list->insetValue(), 0.0);
}

// Losing the focus has two parts: the lostFocus event is raised at once, while the focus flag is
// decided 100 ms later by where the focus is then. The test goes through both outcomes, focus
// still inside the list and focus gone to another control.
TEST_F(TWListboxForAquaTest, FocusStaysWithAnEditorInsideAndLeavesForAnotherControlAfter100ms)
{
    auto* list = addList(10, 10, 200, 150, [](TWListboxForAqua& l) { addRows(l, 4); });
    auto* other = makeField();
    other->setFrame(250, 10, 100, 22);
    window->Show();
    // Widgets get keyboard focus only in the active window, so the window is made active before
    // SetFocus.
    QApplication::setActiveWindow(window->widget());
    int lost = 0;
    list->lostFocus.attach([&](TWListboxForAqua&) { ++lost; });
    list->SetFocus();
    ASSERT_TRUE(list->hasFocusFlag());

    // An editor inside the list takes the focus: the list still counts as focused.
    list->EditCell(1, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(lost, 1) << "raised at once";
    // By now the delayed decision has run and found the focus on the editor inside the list, so
    // the flag stays set.
    clock.advanceMilliseconds(100);
    EXPECT_TRUE(list->hasFocusFlag());

    // Takes the focus back from the editor first, so the next loss starts from the list itself.
    // Events are run before the clock moves, which puts the start of the 100 ms at the current
    // manual time.
    list->SetFocus();
    QCoreApplication::processEvents();
    other->SetFocus();
    QCoreApplication::processEvents();
    clock.advanceMilliseconds(99);
    EXPECT_TRUE(list->hasFocusFlag()) << "not before 100 ms";
    clock.advanceMilliseconds(1);
    EXPECT_FALSE(list->hasFocusFlag());
}

// The list keeps its picture, control and alignment for a row in an array stored as the base
// class's row tag, and the owner's tag lives in that same array. The list's own rowTag hides this;
// the qualified ListBox::rowTag calls look at the storage.
TEST_F(TWListboxForAquaTest, RowDataKeepsTheOwnersTagBesideControlAndPicture)
{
    auto* list = addList(10, 10, 200, 150, [](TWListboxForAqua& l) { addRows(l, 8); });
    window->Show();
    // Never written: nothing, and reading makes no array.
    EXPECT_TRUE(list->rowTag(0).isNil());
    EXPECT_EQ(list->RowImageAt(0), nullptr);
    EXPECT_EQ(list->rowControl(0), nullptr);
    EXPECT_EQ(list->rowControlAlignment(0), 0);
    EXPECT_TRUE(list->ListBox::rowTag(0).isNil());

    // The first write turns the base tag into an array, yet the owner's tag must still read as nil
    // because the owner never set one.
    list->setRowPicture(1, std::make_shared<kx::ui::Picture>(16, 16));
    EXPECT_TRUE(list->ListBox::rowTag(1).isArray());
    EXPECT_TRUE(list->rowTag(1).isNil());
    EXPECT_NE(list->rowPicture(1), nullptr);

    auto* field = makeField();
    list->rowControlAdd(2, field, 1);
    list->setRowTagAt(2, kx::Variant(QStringLiteral("mine")));
    EXPECT_EQ(list->rowTagAt(2).toString(), QStringLiteral("mine"));
    EXPECT_EQ(list->rowControl(2), field) << "assigning the tag keeps the control";
    EXPECT_EQ(list->rowControlAlignment(2), 1);
    EXPECT_EQ(field->parent(), list);

    // Fills row 5 so that the cases below have an occupied target. Row 4 stays empty to serve as a
    // source without a control.
    list->rowControlAdd(5, makeField(), 0);
    struct Case {
        const char* what;
        std::function<void()> call;
        QString message;
    };
    // The messages count rows as the caller does, from 0. In the last case both conditions are
    // broken, and the message about row 4 shows that the source is checked before the target.
    const Case cases[] = {
        {"add onto a row with a control", [&] { list->rowControlAdd(2, makeField(), 0); }, QStringLiteral("Row 2 already has a control")},
        {"move onto a row with a control", [&] { list->rowControlMoveToRow(2, 5); }, QStringLiteral("Row 5 already has a control")},
        {"move from a row without", [&] { list->rowControlMoveToRow(4, 6); }, QStringLiteral("Row 4 doesn't have a control")},
        {"both: the source wins", [&] { list->rowControlMoveToRow(4, 5); }, QStringLiteral("Row 4 doesn't have a control")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const kx::InvalidParentException& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // Runs after each failed call: the checks must come before any change, so the control in
        // row 2 is still in place and row 4 is still empty.
        EXPECT_EQ(list->rowControl(2), field) << "nothing changed";
        EXPECT_EQ(list->rowControl(4), nullptr);
    }
    // Removing from a row without a control raises a different exception than moving from one
    // does, so callers cannot catch both as InvalidParentException.
    EXPECT_THROW(list->rowControlRemove(3), kx::NilObjectException);

    // The control and its alignment move together, while the owner's tag belongs to the row and
    // stays behind in row 2.
    list->rowControlMoveToRow(2, 3);
    EXPECT_EQ(list->rowControl(3), field);
    EXPECT_EQ(list->rowControl(2), nullptr);
    EXPECT_EQ(list->rowControlAlignment(3), 1);
    EXPECT_EQ(list->rowTag(2).toString(), QStringLiteral("mine")) << "the tag stays with its row";

    // Removal hides the control and clears the row's entry but does not change its parent, so the
    // control is neither destroyed nor handed back to the window.
    list->rowControlRemove(3);
    EXPECT_FALSE(field->visible());
    EXPECT_EQ(list->rowControl(3), nullptr);
    EXPECT_EQ(field->parent(), list) << "still the list's child";
}

TEST_F(TWListboxForAquaTest, RowControlsArePlacedFromTheEdgesAndCentred)
{
    struct Case {
        const char* what;
        int rowStyle;
        NSScrollerStyleValue scrollers;
        int alignment;
        int fromLeft;   // the control's left edge from the list's, -1: not checked
        int fromRight;  // the control's right edge from the list's, -1: not checked
    };
    // The three cases cover the left edge, and the right edge with both kinds of scroll bar. With
    // everything else equal, legacy bars push a right-aligned control 44 - 28 = 16 points further
    // in than overlay bars.
    const Case cases[] = {
        {"left, full width, bordered", 0, NSScrollerStyleValue::legacy, 0, 5, -1},
        {"right, inset, legacy bars", 1, NSScrollerStyleValue::legacy, 1, -1, 44},
        {"right, inset, overlay bars", 1, NSScrollerStyleValue::overlay, 1, -1, 28},
    };
    int top = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* list = addList(10, top, 300, 100, [&](TWListboxForAqua& l) {
            addRows(l, 4);
            l.setBorderStyle(1);
            l.setRowStyle(c.rowStyle);
            l.setScrollbarStyle(c.scrollers);
        });
        // Each list is 100 high with a gap of 2, so the third ends at 2 * 102 + 100 = 304, inside
        // the window's 320.
        top += 102;
        window->Show();
        auto* field = makeField(60, 19);
        list->rowControlAdd(0, field, c.alignment);
        EXPECT_TRUE(field->visible());
        if (c.fromLeft >= 0) {
            EXPECT_EQ(field->left() - list->left(), c.fromLeft);
            // A full-width row without expandable rows has column offset 0, so the cell's offset
            // here is 0 + 60 + 4 = 64: the control's width and a gap.
            EXPECT_EQ(list->CellAlignmentOffsetAt(0, 0), list->ColumnAlignmentOffsetAt(0) + 60 + 4);
            // The cell's offset stands in place of the column's: the text moves by the control and its gap.
            const QSize cell = list->cellRect(0, 0).size();
            // Row 1 has no control and serves as the baseline, so the difference between the two
            // text positions is the shift caused by the control alone.
            EXPECT_EQ(list->view()->painter().layout(0, 0, cell).textX - list->view()->painter().layout(1, 0, cell).textX, 60 + 4);
        }
        if (c.fromRight >= 0) {
            EXPECT_EQ(list->left() + list->width() - (field->left() + field->width()), c.fromRight);
        }
        // 1 (border) + (22 - 19) / 2 = 2.5, cut to 2.
        EXPECT_EQ(field->top() - list->top(), 2);
    }
}

// The number of slots is the height divided by the row height, rounded down, plus 2. With rows of
// 20: 100 gives 5 + 2 = 7, 110 also gives 7, and 120 gives 6 + 2 = 8.
TEST_F(TWListboxForAquaTest, RowBoxesFillTheBackgroundBoxAndLieInSlots)
{
    for (const auto& [height, count] : {std::pair{100, 7}, {110, 7}, {120, 8}}) {
        auto* list = addList(0, 0, 200, height, [](TWListboxForAqua& l) { l.setRowHeight(20); });
        window->Show();
        SCOPED_TRACE(height);
        EXPECT_EQ(list->rowBackgroundCount(), count);
        EXPECT_EQ(frameOf(list->backgroundNSBox()).height(), height);
        // Each pass closes its list and lets it go before the next one is placed on the same spot.
        list->Close();
        settle();
    }

    // Inset rows leave 10 points on both sides, so 300 - 2 * 10 = 280 with overlay bars. Legacy
    // bars take 15 more, which leaves 265.
    for (const auto& [scrollers, width] : {std::pair{NSScrollerStyleValue::overlay, 280.0}, {NSScrollerStyleValue::legacy, 265.0}}) {
        auto* list = addList(0, 0, 300, 100, [&](TWListboxForAqua& l) {
            l.setRowHeight(20);
            l.setRowStyle(1);
            l.setScrollbarStyle(scrollers);
        });
        window->Show();
        const QRectF top = frameOf(list->rowBackground().first());
        EXPECT_EQ(top.x(), 10);
        EXPECT_EQ(top.width(), width);
        // The frame is in AppKit coordinates, where y grows upwards and names the lower edge. The
        // first slot of a box 100 high with rows of 20 therefore has y = 80, not 0.
        EXPECT_EQ(top.y(), 100 - 20) << "the top slot lies highest";
        EXPECT_EQ(kx::ns::sendMessage(list->rowBackground().first(), "cornerRadius").toDouble(), 6.0);
        // Without a border every slot lies a point higher; a header pushes them down.
        list->setBorderStyle(3);
        // The slots are laid out again by an explicit call after the border change. The header
        // change below needs no such call; its assignment alone moves them.
        list->backgroundRebuild();
        EXPECT_EQ(frameOf(list->rowBackground().first()).y(), 81);
        list->setHasHeader(true);
        EXPECT_EQ(frameOf(list->rowBackground().first()).y(), 81 - list->headerHeight());
        list->Close();
        settle();
    }
}

TEST_F(TWListboxForAquaTest, BorderStyleZeroIsRoundedFromMacOS12On)
{
    // The kit is restarted at another version within one test, so the list of the first pass has
    // to be closed and gone before the second pass begins.
    for (const bool twelve : {false, true}) {
        SCOPED_TRACE(twelve ? "12" : "11");
        startAt(twelve ? QStringLiteral("12.0") : QStringLiteral("11.6"));
        auto* list = addList(10, 10, 200, 120);
        window->Show();
        EXPECT_EQ(list->borderStyle(), 0);
        // From 12 on the border is drawn by the view's layer, with radius 8 and width 1, and the
        // base's own border must be off so that there are not two.
        EXPECT_EQ(list->ListBox::hasBorder(), !twelve) << "the framework's square border before 12";
        const kx::ui::appkit::LayerStyle layer = kx::ui::appkit::layerStyle(list->widget());
        EXPECT_EQ(layer.cornerRadius, twelve ? 8.0 : 0.0);
        EXPECT_EQ(layer.borderWidth, twelve ? 1.0 : 0.0);
        const QImage mask = focusMask(*list);
        // The mask is a filled shape, so its centre is opaque in both cases. The corner pixel
        // tells the two apart: a rounded shape leaves it transparent, a square one covers it.
        EXPECT_EQ(qAlpha(mask.pixel(mask.width() / 2, mask.height() / 2)), 255);
        EXPECT_EQ(qAlpha(mask.pixel(0, 0)), twelve ? 0 : 255) << "a rounded or a square ring";
        list->Close();
        settle();
    }
}

TEST_F(TWListboxForAquaTest, BackgroundStyleTwoHidesTheLayer)
{
    auto* list = addList(10, 10, 200, 120, [](TWListboxForAqua& l) {
        l.setBackgroundStyle(2);
        addRows(l, 3);
    });
    window->Show();
    // Style 2 still makes the box and only hides it. The check for a nonzero handle comes first,
    // since the hidden state of no box would prove nothing.
    ASSERT_NE(list->backgroundNSBox(), 0u);
    EXPECT_TRUE(kx::ns::sendMessage(list->backgroundNSBox(), "isHidden").toBool());
    list->setListIndex(0);
    (void)window->contentWidget()->grab();
    // Row 1 is read because row 0 is selected. The grab before it makes the rows paint, which is
    // when the row boxes take their colours.
    EXPECT_FALSE(fillOf(list->rowBackground().at(1)).isValid()) << "plain rows have no fill";
}

TEST_F(TWListboxForAquaTest, TheConcealerNoticeCountsOnlyForTheListsOwnWindow)
{
    auto* list = addList(10, 10, 200, 120, [](TWListboxForAqua& l) { l.setWallpaperTinting(2); });
    window->Show();
    settle();
    ASSERT_TRUE(list->alternatingColorsFollowTheTheme());
    // Sends the notice with a window as its guarded object. The list compares that window with its
    // own to decide whether the notice concerns it.
    const auto post = [](bool blocking, kx::ui::Window& from) {
        twNotificationCenter::send(QLatin1String(TWListboxForAqua::kConcealerNotification), blocking,
                                   kx::Variant::fromGuardedObject(from.guard()));
    };

    auto other = std::make_shared<kx::ui::Window>();
    post(true, *other);
    settle();
    EXPECT_FALSE(list->concealerIsBlocking());
    EXPECT_TRUE(list->alternatingColorsFollowTheTheme());

    // The next paint rebuilds the colour set, frozen while the concealer blocks.
    post(true, *window);
    settle();
    EXPECT_TRUE(list->concealerIsBlocking());
    (void)list->widget()->grab();
    EXPECT_FALSE(list->alternatingColorsFollowTheTheme());

    // The flag changes on the notice, but the colours follow only at a paint, so a grab stands
    // between the notice and the check here too.
    post(false, *window);
    settle();
    (void)list->widget()->grab();
    EXPECT_TRUE(list->alternatingColorsFollowTheTheme());

    // Another tinting setting keeps the value but rebuilds nothing.
    list->setWallpaperTinting(0);
    (void)list->widget()->grab();
    // The grab before this consumed the update that the tinting change may have asked for. An
    // update pending now could therefore come only from this notice, and there must be none.
    post(true, *window);
    settle();
    EXPECT_TRUE(list->concealerIsBlocking());
    EXPECT_FALSE(list->colorsNeedAnUpdate());
    EXPECT_TRUE(list->alternatingColorsFollowTheTheme());
}

TEST_F(TWListboxForAquaTest, TheScrollCheckHidesControlsFromTheLastRowOn)
{
    auto* list = addList(10, 10, 200, 100, [](TWListboxForAqua& l) {
        addRows(l, 12);
        l.setRowHeight(30);
        l.setHasHeader(true);
    });
    window->Show();
    // The numbers below rest on this height: 100 - 20 leaves 80 points for rows of 30, two whole
    // rows and part of a third.
    ASSERT_EQ(list->headerHeight(), 20);
    QList<kx::ui::TextField*> fields;
    // fields[0] to fields[2] belong to rows 4 to 6, the first row in view after the scroll and the
    // two below it.
    for (int row = 4; row <= 6; ++row) {
        fields << makeField(40, 19);
        list->rowControlAdd(row, fields.last(), 1);
    }
    int scrolled = 0;
    list->scrollChanged.attach([&](TWListboxForAqua&) { ++scrolled; });
    // What row 6's control looks like when the next row paints after the check.
    std::optional<bool> sixVisibleAfterCheck;
    // Row 5 paints after the scroll check but before row 6, whose own paint may show its control
    // again. Sampling there, and only the first time, catches the state the check left. Returning
    // false leaves the background to the list.
    list->cellBackgroundPainta.attach([&](TWListboxForAqua&, kx::ui::Graphics&, int row, int column) {
        if (row == 5 && column == 0 && !sixVisibleAfterCheck)
            sixVisibleAfterCheck = fields[2]->visible();
        return false;
    });
    // Makes row 4 the first row in view. The grab that follows paints the list, and with that
    // paint the scroll check has run.
    list->setScrollPosition(4);
    (void)list->widget()->grab();
    EXPECT_EQ(scrolled, 1);
    ASSERT_TRUE(sixVisibleAfterCheck.has_value());
    EXPECT_FALSE(*sixVisibleAfterCheck) << "last = 4 + 80 / 30 = 6: row 6 is out of view";
    EXPECT_TRUE(fields[0]->visible());
    EXPECT_TRUE(fields[1]->visible());
    (void)list->widget()->grab();
    EXPECT_EQ(scrolled, 1) << "a later paint of the same first row raises nothing";
}

// The list is 160 high with rows of 20, so 8 rows are in view while only 3 have data. Slots 3 to 7
// must go on alternating from where the data stops.
TEST_F(TWListboxForAquaTest, EightAlternatingRowsOverThreeDataRows)
{
    auto* list = addList(10, 10, 200, 160, [](TWListboxForAqua& l) {
        l.setRowHeight(20);
        l.setBackgroundStyle(1);
        l.setBorderStyle(2);
        l.setScrollbarStyle(NSScrollerStyleValue::overlay);
        addRows(l, 3);
    });
    window->Show();
    // The row boxes take their colours as the rows paint; what they show is
    // on the screen from the next pass.
    settle();
    const QImage image = screenshot(window->contentWidget(), QStringLiteral("aqua-alternating-rows"));
    // Guards the at(slot) calls in the loop, which would otherwise run past the end of the list of
    // boxes.
    ASSERT_GE(list->rowBackgroundCount(), 8);
    const QColor even = systemAlternating(0);
    const QColor odd = systemAlternating(1);
    // If both colours were equal, the checks below would pass without showing that anything
    // alternates.
    ASSERT_NE(even, odd);
    for (int slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(fillOf(list->rowBackground().at(slot)), slot % 2 ? odd : even);
        // Right of the text, in the middle of the row.
        EXPECT_EQ(image.pixelColor(10 + 150, 10 + slot * 20 + 10), slot % 2 ? odd : even);
    }
}

TEST_F(TWListboxForAquaTest, ScreenshotsLookLikeANativeTable)
{
    for (const bool dark : {false, true}) {
        // The appearance is changed before the list is made, so the list opens with its colours
        // already in that appearance.
        setDark(dark);
        window->setBackgroundColor(dark ? kx::Color{40, 40, 40, 0} : kx::Color{236, 236, 236, 0});
        auto* list = addList(20, 20, 300, 200, [](TWListboxForAqua& l) {
            l.setColumnCount(2);
            l.setColumnWidths(QStringLiteral("*, 80"));
            l.setBackgroundStyle(1);
            l.setRowStyle(1);
            l.setScrollbarStyle(NSScrollerStyleValue::overlay);
            for (int i = 0; i < 12; ++i)
                l.AddRow(QStringLiteral("Entitlement %1").arg(i), QStringLiteral("Value"));
        });
        window->Show();
        QApplication::setActiveWindow(window->widget());
        // The control goes in row 1 and the selection on row 2, so the picture shows a control on
        // a plain row and, next to it, a selected row with focus.
        list->rowControlAdd(1, makeField(50, 19), 1);
        list->setListIndex(2);
        list->SetFocus();
        settle();
        const QImage image = screenshot(window->contentWidget(), dark ? QStringLiteral("aqua-dark") : QStringLiteral("aqua-light"));
        EXPECT_TRUE(hasContent(image));
        // The focus ring runs along the list's left edge, inside it.
        EXPECT_EQ(image.pixelColor(21, 120), list->view()->palette().highlight().color());
        list->Close();
        settle();
    }
    // The preference is stored outside the loop's lists, so the light appearance is restored once
    // the last pass, the dark one, is done.
    setDark(false);
}

TEST_F(TWListboxForAquaTest, ScrollbarStylesSetTheFlagsAndEveryAssignmentRunsInFull)
{
    auto* list = addList(10, 10, 200, 100, [](TWListboxForAqua& l) { addRows(l, 20); });
    window->Show();
    int changes = 0;
    list->styleChanged.attach([&](TWListboxForAqua&) { ++changes; });
    struct Case {
        NSScrollerStyleValue style;
        bool overlays, track;
    };
    // Order matters in this table. The value 4 follows overlay, so the expected flags (true,
    // false) are the ones overlay left behind; after legacy they would be (false, true).
    const Case cases[] = {
        {NSScrollerStyleValue::legacy, false, true},
        {NSScrollerStyleValue::overlay, true, false},
        {NSScrollerStyleValue::legacyWithoutTrack, false, false},
        {NSScrollerStyleValue::overlay, true, false},
        {static_cast<NSScrollerStyleValue>(4), true, false}, // stored only: the flags stay
        {NSScrollerStyleValue::overlay, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        const int before = changes;
        list->setScrollbarStyle(c.style);
        // Exactly one styleChanged per assignment, also for the value that leaves the flags as
        // they are.
        EXPECT_EQ(changes, before + 1);
        EXPECT_EQ(list->scrollbarStyle(), c.style);
        EXPECT_EQ(list->overlaysContent(), c.overlays);
        EXPECT_EQ(list->shouldDrawTrack(), c.track);
        EXPECT_EQ(list->scrollbarsFloat(), c.overlays) << "overlay bars float over the rows";
    }

    // Every native scroller of the list, the floating ones included, asks the list.
    const QList<kx::ns::Handle> scrollers = list->nativeScrollers();
    ASSERT_GE(scrollers.size(), 2);
    for (const kx::ns::Handle scroller : scrollers) {
        // The map goes from a scroller's handle to a weak reference to the list that answers for
        // it. A missing entry would mean that the scroller was never registered.
        const std::shared_ptr<RadoWeakRef> owner = NSScroller::forwardingMap()->find(std::int64_t(scroller));
        ASSERT_TRUE(owner);
        // The reference holds the address of the list's Control part, so the pointer is converted
        // to Control first. Going straight from the derived type to void could give another
        // address.
        EXPECT_EQ(owner->value(), static_cast<const void*>(static_cast<kx::ui::Control*>(list)));
    }
    list->setScrollbarStyle(NSScrollerStyleValue::legacy);
    for (const kx::ns::Handle scroller : list->nativeScrollers())
        EXPECT_TRUE(NSScroller::forwardingMap()->find(std::int64_t(scroller))) << "the bars beside the rows as well";

    list->Close();
    settle();
    // The list has been closed and let go, so its pointer serves here only as an address to
    // compare with the remaining entries.
    for (const auto& entry : NSScroller::forwardingMap()->map())
        EXPECT_NE(entry.reference->value(), static_cast<const void*>(static_cast<kx::ui::Control*>(list)))
            << "closing removes every registration";
}

TEST_F(TWListboxForAquaTest, OverlayBarsFadeTwoSecondsAfterTheLastFlashUnlessAButtonIsDown)
{
    auto* list = addList(10, 10, 200, 100, [](TWListboxForAqua& l) {
        addRows(l, 20);
        l.setScrollbarStyle(NSScrollerStyleValue::overlay);
    });
    window->Show();
    const auto alphas = [&] {
        QList<double> values;
        for (const kx::ns::Handle scroller : list->nativeScrollers())
            values << kx::ns::sendMessage(scroller, "alphaValue").toDouble();
        return values;
    };
    // The check for an empty list is needed because all_of is true on an empty range, which would
    // let a list without scrollers pass.
    const auto all = [&](double alpha) {
        const QList<double> values = alphas();
        return !values.isEmpty() && std::all_of(values.begin(), values.end(), [&](double v) { return v == alpha; });
    };
    ASSERT_TRUE(list->fadePending());
    EXPECT_TRUE(all(1.0));

    clock.advanceMilliseconds(1500);
    // This flash at 1500 ms starts the two seconds again. After 1999 ms more the time is 3499,
    // well past the 2000 at which the first fade was due, and the bars are still opaque.
    list->setScrollPosition(list->scrollPosition()); // an unchanged position still flashes
    clock.advanceMilliseconds(1999);
    EXPECT_TRUE(all(1.0));

    // The button goes down 1 ms before the fade is due, so the due timer finds it pressed and puts
    // the fade off by another two seconds instead of starting it.
    kx::ui::InputState::scriptMouseButtons(Qt::LeftButton);
    clock.advanceMilliseconds(1);
    EXPECT_TRUE(list->fadePending()) << "tried again two seconds later";
    kx::ui::InputState::scriptMouseButtons(Qt::NoButton);
    clock.advanceMilliseconds(2000);
    // Nothing is pending once the fade has started; the 500 ms that follow give the animator time
    // to bring the alpha to 0.
    EXPECT_FALSE(list->fadePending());
    clock.advanceMilliseconds(500);
    EXPECT_TRUE(all(0.0)) << "faded through the animator";

    // The pointer coming back cancels a pending fade; leaving arms it again.
    list->scrollbarsFlash();
    EXPECT_TRUE(all(1.0));
    list->Event_MouseEnter();
    EXPECT_FALSE(list->fadePending());
    // Far longer than the two seconds, to show that entering cancelled the fade and did not just
    // delay it.
    clock.advanceMilliseconds(5000);
    EXPECT_TRUE(all(1.0));
    list->Event_MouseExit();
    EXPECT_TRUE(list->fadePending());

    // Legacy bars never fade.
    list->setScrollbarStyle(NSScrollerStyleValue::legacy);
    settle();
    list->Event_MouseExit();
    clock.advanceMilliseconds(5000);
    EXPECT_TRUE(all(1.0));
    // The scripted buttons are static state and would otherwise carry over into the next test.
    kx::ui::InputState::resetScript();
}

TEST_F(TWListboxForAquaTest, PointerRowsAreReportedAsThePointerMoves)
{
    auto* list = addList(10, 10, 200, 150, [](TWListboxForAqua& l) {
        addRows(l, 3);
        l.setBorderStyle(3);
    });
    window->Show();
    QStringList calls;
    list->mouseMove.attach([&](TWListboxForAqua&, int, int) { calls << QStringLiteral("move"); });
    list->mouseEnteredRow.attach([&](TWListboxForAqua&, int row) { calls << QStringLiteral("enter %1").arg(row); });
    list->mouseExitedRow.attach([&](TWListboxForAqua&, int row) { calls << QStringLiteral("exit %1").arg(row); });
    list->mouseExit.attach([&](TWListboxForAqua&) { calls << QStringLiteral("left"); });

    // Leaving without having entered a row must not report an exit for a row, just the pointer
    // leaving the list.
    list->Event_MouseExit();
    EXPECT_EQ(calls, QStringList{QStringLiteral("left")}) << "no row was entered";
    calls.clear();
    const QRect two = list->cellRect(2, 0);
    // Four steps follow: into row 2, one point along in the same row, 30 points below the last
    // row, and out of the list. The second raises a move alone, since the row has not changed.
    list->Event_MouseMove(two.center().x(), two.center().y());
    list->Event_MouseMove(two.center().x() + 1, two.center().y());
    list->Event_MouseMove(two.center().x(), two.bottom() + 30);
    list->Event_MouseExit();
    // A move comes before the row change it causes, and the old row's exit before the new row's
    // entry. The area below the rows counts as row -1: it is entered, but leaving the list from it
    // raises no "exit -1".
    EXPECT_EQ(calls, (QStringList{QStringLiteral("move"), QStringLiteral("enter 2"), QStringLiteral("move"), QStringLiteral("move"),
                                  QStringLiteral("exit 2"), QStringLiteral("enter -1"), QStringLiteral("left")}));
    EXPECT_EQ(list->lastMouseRow(), -1);
}

TEST_F(TWListboxForAquaTest, SelectedRowsTakeTheEmphasizedColourOnlyWhileTheListHasTheFocus)
{
    auto* list = addList(10, 10, 200, 150, [](TWListboxForAqua& l) {
        addRows(l, 4);
        l.setScrollbarStyle(NSScrollerStyleValue::overlay);
    });
    auto* other = makeField();
    other->setFrame(250, 10, 100, 22);
    window->Show();
    QApplication::setActiveWindow(window->widget());
    list->setListIndex(1);
    list->SetFocus();
    settle();
    const auto colorOf = [](kx::ns::Object* color) { return dynamic_cast<kx::ui::appkit::NSColor*>(color)->resolved(); };
    const QColor emphasized = colorOf(AppKit::NSColor_selectedContentBackgroundColor());
    const QColor unemphasized = colorOf(AppKit::NSColor_unemphasizedSelectedContentBackgroundColor());
    // Without two different colours the later comparison could not tell a focused list from an
    // unfocused one.
    ASSERT_NE(emphasized, unemphasized);
    EXPECT_EQ(fillOf(list->rowBackground().at(1)), emphasized);

    other->SetFocus();
    settle();
    // The list counts as focused until 100 ms after the loss, so the colour changes only after
    // this step. The settle that follows lets the rows paint again and pass the colour to their
    // boxes.
    clock.advanceMilliseconds(100);
    settle();
    EXPECT_EQ(fillOf(list->rowBackground().at(1)), unemphasized);
    EXPECT_EQ(fillOf(list->rowBackground().at(0)), systemAlternating(0)) << "plain rows keep the plain colour";
}

TEST_F(TWListboxForAquaTest, ChosenColoursSurviveOpeningAndColourUpdates)
{
    const kx::Color chosen{200, 40, 40, 0};
    const kx::Color selection{10, 150, 10, 0};
    auto* list = addList(10, 10, 200, 150, [&](TWListboxForAqua& l) {
        addRows(l, 4);
        l.setBackgroundColor(chosen);
        l.setSelectionColor(selection);
    });
    window->Show();
    QApplication::setActiveWindow(window->widget());
    list->setListIndex(1);
    list->SetFocus();
    settle();
    // The list has the focus here, so a selected row would take the system's emphasized colour if
    // the owner had not chosen one.
    EXPECT_EQ(fillOf(list->rowBackground().at(1)), kx::ui::toQColor(selection)) << "set before opening, kept by it";
    EXPECT_EQ(fillOf(list->rowBackground().at(2)), kx::ui::toQColor(chosen)) << "plain rows take the chosen colour";
    // An appearance change rebuilds the colour set; the chosen colour stays.
    list->appearanceChanged();
    // The row boxes take their colours when the rows paint, so a repaint is requested before the
    // colours are read again.
    list->InvalidateRect();
    settle();
    EXPECT_EQ(fillOf(list->rowBackground().at(2)), kx::ui::toQColor(chosen));
    EXPECT_EQ(fillOf(list->backgroundNSBox()), kx::ui::toQColor(chosen));
}

TEST_F(TWListboxForAquaTest, TheListViewsHooksKeepTheLayerInStep)
{
    auto* list = addList(10, 10, 200, 100, [](TWListboxForAqua& l) { l.setRowHeight(20); });
    window->Show();
    const kx::ns::Handle box = list->backgroundNSBox();
    // The box is a sibling of the list's native view, not its child. It does not follow the view
    // by itself, so moving, resizing and hiding have to be passed on to it.
    EXPECT_EQ(kx::ns::sendMessage(box, "superview").toULongLong(), kx::ns::sendMessage(list->handle(), "superview").toULongLong());
    EXPECT_EQ(frameOf(box), frameOf(list->handle()));
    EXPECT_EQ(list->rowBackgroundCount(), 7);

    list->setHeight(160);
    settle();
    EXPECT_EQ(frameOf(box), frameOf(list->handle())) << "a frame change moves the box";
    // 160 / 20 + 2 = 10 slots, up from 100 / 20 + 2 = 7.
    EXPECT_EQ(list->rowBackgroundCount(), 10);

    list->setVisible(false);
    settle();
    EXPECT_TRUE(kx::ns::sendMessage(box, "isHidden").toBool());
    list->setVisible(true);
    settle();
    EXPECT_FALSE(kx::ns::sendMessage(box, "isHidden").toBool());

    // The layer goes with the list (which the window lets go from the loop:
    // it is gone once the events have run).
    list->Close();
    // The list gives up its handle at once in Close and is still alive to be asked. Once the
    // events have run, the copy in box must no longer lead to a view.
    EXPECT_EQ(list->backgroundNSBox(), 0u);
    settle();
    EXPECT_FALSE(kx::ui::appkit::viewOfHandle(box));
}

TEST_F(TWListboxForAquaTest, ColumnZeroDrawsPictureAndTextItself)
{
    auto* list = addList(10, 10, 200, 150, [](TWListboxForAqua& l) {
        l.setColumnCount(2);
        l.AddRow(QStringLiteral("W"), QStringLiteral("x"));
        l.AddRow(QStringLiteral("W"), QStringLiteral("x"));
    });
    window->Show();
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    auto picture = kx::ui::Picture::fromQImage(red);
    list->setRowPicture(0, picture);
    // Calls the paint handler directly on a blank image of 120 by 20, so whatever ink appears
    // comes from this one call and not from the rest of the list. The handler's result, whether it
    // drew the cell, goes out through drew.
    const auto paint = [&](int row, int column, int x, bool& drew) {
        QImage image(120, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        kx::ui::Graphics g(&image);
        g.setDrawingColor(kx::Color{0, 0, 0, 0});
        drew = list->Event_CellTextPaint(g, row, column, x, 0);
        g.end();
        return image;
    };
    bool drew = false;
    const QImage withPicture = paint(0, 0, 10, drew);
    EXPECT_TRUE(drew);
    EXPECT_EQ(withPicture.pixelColor(12, 2), QColor(Qt::red)) << "x + 2, and (20 - 16) / 2 down";
    EXPECT_EQ(withPicture.pixelColor(12, 1), QColor(Qt::white));
    // The picture's last pixel: 12 + 16 - 1 = 27 across and 2 + 16 - 1 = 17 down, which shows that
    // it is drawn at full size.
    EXPECT_EQ(withPicture.pixelColor(27, 17), QColor(Qt::red));
    // Finds the first column with a pixel that is neither white nor the picture's red, so text is
    // found and the picture is not. Gives -1 when there is none.
    const auto firstInk = [](const QImage& image, int from) {
        for (int x = from; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y) != QColor(Qt::white) && image.pixelColor(x, y) != QColor(Qt::red))
                    return x;
        return -1;
    };
    const QImage plain = paint(1, 0, 10, drew);
    const int textAt = firstInk(plain, 0);
    ASSERT_GE(textAt, 12);
    // Both rows hold the same text, so the blank space before its first ink cancels out. The
    // search starts at 28, just past the picture, and the texts lie 16 + 4 = 20 points apart.
    EXPECT_EQ(firstInk(withPicture, 28) - textAt, 16 + 4) << "the text starts 4 points after the picture";

    (void)paint(0, 1, 10, drew);
    EXPECT_FALSE(drew) << "other columns are the framework's";
    // This handler claims the text by returning true but paints nothing, so any ink in the image
    // would mean that the list drew the text anyway.
    list->cellTextPaint.attach([](TWListboxForAqua&, kx::ui::Graphics&, int, int, int, int) { return true; });
    const QImage owners = paint(1, 0, 10, drew);
    EXPECT_TRUE(drew);
    EXPECT_EQ(firstInk(owners, 0), -1) << "the owner drew the text";
}

TEST_F(TWListboxForAquaTest, ExpandingARowHidesRowControlsUntilTheirRowsPaint)
{
    auto* list = addList(10, 10, 200, 150, [](TWListboxForAqua& l) {
        l.AddFolder(QStringLiteral("Folder"));
        addRows(l, 3);
    });
    window->Show();
    auto* field = makeField(40, 19);
    // Row 0 is the folder, so row 2 is the second of the plain rows and lies below the one being
    // expanded.
    list->rowControlAdd(2, field, 1);
    int expanded = -1;
    list->expandRow.attach([&](TWListboxForAqua&, int row) { expanded = row; });
    // The controls are hidden during this call, before any paint. The expandRow event is raised in
    // it too, with the folder's row.
    list->setExpanded(0, true);
    EXPECT_EQ(expanded, 0);
    EXPECT_FALSE(field->visible());
    EXPECT_TRUE(list->visibleControls().isEmpty());
    (void)list->widget()->grab();
    EXPECT_TRUE(field->visible()) << "placed again as its row painted";
}

TEST_F(TWListboxForAquaTest, AListCutOffByItsWindowHasNoFocusRing)
{
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut off" : "whole");
        // At 600 high the list reaches down to 620 in a window of 320; at 200 it ends at 220 and
        // fits.
        auto* list = addList(20, 20, 200, cut ? 600 : 200, [](TWListboxForAqua& l) { addRows(l, 40); });
        window->Show();
        QApplication::setActiveWindow(window->widget());
        list->SetFocus();
        settle();
        const QImage image = window->contentWidget()->grab().toImage();
        // The sampled point lies on the list's left edge within the visible part in both cases, so
        // a missing ring there is due to the cut-off list and not to a pixel outside the window.
        EXPECT_EQ(image.pixelColor(21, 120) == list->view()->palette().highlight().color(), !cut);
        list->Close();
        settle();
    }
}

} // namespace
