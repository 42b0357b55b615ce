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
#include "tests/support/GuiFixture.h"

#include "platform/core/ManualClock.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/CanvasView.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Label.h"
#include "platform/ui/Picture.h"
#include "platform/ui/QtColor.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Theme.h"
#include "platform/ui/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NSBox.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NativeView.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using AppKit::NSScrollerStyleValue;

class TWListboxForAquaTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::Clock::install(&clock);
        kx::ui::appkit::install();
        AppKit::registerGuiServices();
        RadoListBoxHacker::hack();
        startAt(QStringLiteral("12.0"));
        bus = twNotificationCenter::installBus();
        window = std::make_shared<kx::ui::Window>();
        window->setBounds(100, 100, 420, 320);
        window->setBackgroundColor(kx::Color{255, 255, 255, 0});
    }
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
        kx::Clock::install(nullptr);
        GuiTest::TearDown();
    }

    void startAt(const QString& version)
    {
        m_sandbox.setMacOSVersion(version);
        Tarnkit::setConsoleProgram(true);
        Tarnkit::initWithArguments();
    }
    void setDark(bool dark)
    {
        auto globals = kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"));
        if (dark)
            ASSERT_TRUE(globals->setObject(kx::ns::String::make(QStringLiteral("Dark")), QStringLiteral("AppleInterfaceStyle")));
        else
            ASSERT_TRUE(globals->removeObjectForKey(QStringLiteral("AppleInterfaceStyle")));
        kx::ui::Theme::instance().refresh();
    }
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
        if (design)
            design(*list);
        return window->addControl(std::move(list));
    }
    static void addRows(TWListboxForAqua& list, int count)
    {
        for (int i = 0; i < count; ++i)
            list.AddRow(QStringLiteral("Row %1").arg(i));
    }
    kx::ui::TextField* makeField(int width = 60, int height = 19)
    {
        auto field = std::make_unique<kx::ui::TextField>();
        field->setFrame(0, 0, width, height);
        return window->addControl(std::move(field));
    }
    static QRectF frameOf(kx::ns::Handle view) { return kx::ns::sendMessage(view, "frame").toRectF(); }
    static QColor fillOf(kx::ns::Handle box)
    {
        auto* widget = dynamic_cast<kx::ui::appkit::NSBoxWidget*>(kx::ui::appkit::viewOfHandle(box));
        return widget && widget->fillColor() ? kx::ui::toQColor(*widget->fillColor()) : QColor();
    }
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
            kx::ui::Graphics* outer = kx::ui::CanvasView::exchangeFocusRingMask(&g);
            kx::ns::sendMessage(list.handle(), "drawFocusRingMask");
            kx::ui::CanvasView::exchangeFocusRingMask(outer);
            g.end();
        }
        return mask;
    }

    kx::ManualClock clock;
    kx::ui::Application app;
    std::shared_ptr<twNotificationCenter::DispatchBus> bus;
    std::shared_ptr<kx::ui::Window> window;
};

TEST_F(TWListboxForAquaTest, OpeningSetsTheColumnOffsetInsetAndBorderFlag)
{
    struct Case {
        const char* what;
        int rowStyle;
        bool expandable;
        int offset;
        double inset;
        bool frameworkExpandable;
    };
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
        left += 82;
        window->Show();
        EXPECT_EQ(list->ColumnAlignmentOffsetAt(0), c.offset);
        EXPECT_EQ(list->insetValue(), c.inset);
        EXPECT_EQ(list->allowExpandableRows(), c.expandable);
        EXPECT_EQ(list->ListBox::allowExpandableRows(), c.frameworkExpandable);
        EXPECT_EQ(list->rowStyle(), c.rowStyle) << "the stored value reads back";
        // Chosen once: later assignments leave the offset alone.
        list->setRowStyle(0);
        EXPECT_EQ(list->ColumnAlignmentOffsetAt(0), c.offset);
    }

    auto* list = addList(0, 150, 80, 100);
    for (const auto& [style, border] : {std::pair{0, true}, {1, true}, {2, true}, {3, false}}) {
        list->setBorderStyle(style);
        list->setHasBorder(!border);
        EXPECT_EQ(list->hasBorder(), border) << "border style " << style;
    }
}

TEST_F(TWListboxForAquaTest, RowStyleTwoFollowsTheSystemVersion)
{
    startAt(QStringLiteral("10.15"));
    auto* list = addList(0, 0, 100, 100, [](TWListboxForAqua& l) { l.setRowStyle(2); });
    window->Show();
    EXPECT_EQ(list->effectiveRowStyle(), 0);
    EXPECT_EQ(list->insetValue(), 0.0);
}

TEST_F(TWListboxForAquaTest, FocusStaysWithAnEditorInsideAndLeavesForAnotherControlAfter100ms)
{
    auto* list = addList(10, 10, 200, 150, [](TWListboxForAqua& l) { addRows(l, 4); });
    auto* other = makeField();
    other->setFrame(250, 10, 100, 22);
    window->Show();
    QApplication::setActiveWindow(window->widget());
    int lost = 0;
    list->lostFocus.attach([&](TWListboxForAqua&) { ++lost; });
    list->SetFocus();
    ASSERT_TRUE(list->hasFocusFlag());

    // An editor inside the list takes the focus: the list still counts as focused.
    list->EditCell(1, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(lost, 1) << "raised at once";
    clock.advanceMilliseconds(100);
    EXPECT_TRUE(list->hasFocusFlag());

    list->SetFocus();
    QCoreApplication::processEvents();
    other->SetFocus();
    QCoreApplication::processEvents();
    clock.advanceMilliseconds(99);
    EXPECT_TRUE(list->hasFocusFlag()) << "not before 100 ms";
    clock.advanceMilliseconds(1);
    EXPECT_FALSE(list->hasFocusFlag());
}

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

    list->rowControlAdd(5, makeField(), 0);
    struct Case {
        const char* what;
        std::function<void()> call;
        QString message;
    };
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
        EXPECT_EQ(list->rowControl(2), field) << "nothing changed";
        EXPECT_EQ(list->rowControl(4), nullptr);
    }
    EXPECT_THROW(list->rowControlRemove(3), kx::NilObjectException);

    list->rowControlMoveToRow(2, 3);
    EXPECT_EQ(list->rowControl(3), field);
    EXPECT_EQ(list->rowControl(2), nullptr);
    EXPECT_EQ(list->rowControlAlignment(3), 1);
    EXPECT_EQ(list->rowTag(2).toString(), QStringLiteral("mine")) << "the tag stays with its row";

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
        top += 102;
        window->Show();
        auto* field = makeField(60, 19);
        list->rowControlAdd(0, field, c.alignment);
        EXPECT_TRUE(field->visible());
        if (c.fromLeft >= 0) {
            EXPECT_EQ(field->left() - list->left(), c.fromLeft);
            EXPECT_EQ(list->CellAlignmentOffsetAt(0, 0), list->ColumnAlignmentOffsetAt(0) + 60 + 4);
        }
        if (c.fromRight >= 0) {
            EXPECT_EQ(list->left() + list->width() - (field->left() + field->width()), c.fromRight);
        }
        // 1 (border) + (22 - 19) / 2 = 2.5, cut to 2.
        EXPECT_EQ(field->top() - list->top(), 2);
    }
}

TEST_F(TWListboxForAquaTest, RowBoxesFillTheBackgroundBoxAndLieInSlots)
{
    for (const auto& [height, count] : {std::pair{100, 7}, {110, 7}, {120, 8}}) {
        auto* list = addList(0, 0, 200, height, [](TWListboxForAqua& l) { l.setRowHeight(20); });
        window->Show();
        SCOPED_TRACE(height);
        EXPECT_EQ(list->rowBackgroundCount(), count);
        EXPECT_EQ(frameOf(list->backgroundNSBox()).height(), height);
        list->Close();
        settle();
    }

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
        EXPECT_EQ(top.y(), 100 - 20) << "the top slot lies highest";
        EXPECT_EQ(kx::ns::sendMessage(list->rowBackground().first(), "cornerRadius").toDouble(), 6.0);
        // Without a border every slot lies a point higher; a header pushes them down.
        list->setBorderStyle(3);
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
    for (const bool twelve : {false, true}) {
        SCOPED_TRACE(twelve ? "12" : "11");
        startAt(twelve ? QStringLiteral("12.0") : QStringLiteral("11.6"));
        auto* list = addList(10, 10, 200, 120);
        window->Show();
        EXPECT_EQ(list->borderStyle(), 0);
        EXPECT_EQ(list->ListBox::hasBorder(), !twelve) << "the framework's square border before 12";
        const kx::ui::appkit::LayerStyle layer = kx::ui::appkit::layerStyle(list->widget());
        EXPECT_EQ(layer.cornerRadius, twelve ? 8.0 : 0.0);
        EXPECT_EQ(layer.borderWidth, twelve ? 1.0 : 0.0);
        const QImage mask = focusMask(*list);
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
    ASSERT_NE(list->backgroundNSBox(), 0u);
    EXPECT_TRUE(kx::ns::sendMessage(list->backgroundNSBox(), "isHidden").toBool());
    list->setListIndex(0);
    (void)window->contentWidget()->grab();
    EXPECT_FALSE(fillOf(list->rowBackground().at(1)).isValid()) << "plain rows have no fill";
}

TEST_F(TWListboxForAquaTest, TheConcealerNoticeCountsOnlyForTheListsOwnWindow)
{
    auto* list = addList(10, 10, 200, 120, [](TWListboxForAqua& l) { l.setWallpaperTinting(2); });
    window->Show();
    settle();
    ASSERT_TRUE(list->alternatingColorsFollowTheTheme());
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

    post(false, *window);
    settle();
    (void)list->widget()->grab();
    EXPECT_TRUE(list->alternatingColorsFollowTheTheme());

    // Another tinting setting keeps the value but rebuilds nothing.
    list->setWallpaperTinting(0);
    (void)list->widget()->grab();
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
    ASSERT_EQ(list->headerHeight(), 20);
    QList<kx::ui::TextField*> fields;
    for (int row = 4; row <= 6; ++row) {
        fields << makeField(40, 19);
        list->rowControlAdd(row, fields.last(), 1);
    }
    int scrolled = 0;
    list->scrollChanged.attach([&](TWListboxForAqua&) { ++scrolled; });
    // What row 6's control looks like when the next row paints after the check.
    std::optional<bool> sixVisibleAfterCheck;
    list->cellBackgroundPainta.attach([&](TWListboxForAqua&, kx::ui::Graphics&, int row, int column) {
        if (row == 5 && column == 0 && !sixVisibleAfterCheck)
            sixVisibleAfterCheck = fields[2]->visible();
        return false;
    });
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
    ASSERT_GE(list->rowBackgroundCount(), 8);
    const QColor even = systemAlternating(0);
    const QColor odd = systemAlternating(1);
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
        list->rowControlAdd(1, makeField(50, 19), 1);
        list->setListIndex(2);
        list->SetFocus();
        settle();
        const QImage image = screenshot(window->contentWidget(), dark ? QStringLiteral("aqua-dark") : QStringLiteral("aqua-light"));
        EXPECT_TRUE(hasContent(image));
        list->Close();
        settle();
    }
    setDark(false);
}

} // namespace
