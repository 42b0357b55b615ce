// The icon editor window: its control tree walked from the tables, the view,
// zoom and backdrop selectors, switching pages and the Compare rebuild, and
// the Grid view's wells bound to the icon's elements (icons made by png2icns
// and by the program's own writer).
#include "app/tools/icon-editor/iconEditor.h"

#include "tests/app/tools/AppearanceSwitch.h"
#include "tests/app/controls/chrome/ChromeFixture.h"
#include "tests/app/tools/icon-editor/IconEditorFixture.h"

#include "app/controls/chrome/NSWindowCloseAnimation.h"
#include "app/controls/lists/TWScrollView.h"
#include "app/controls/views/TWGridView.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/services/MainMenuBar.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "app/tools/icon-views/CompareIcon.h"
#include "app/tools/icon-views/IconContainer.h"
#include "app/tools/icon-views/iconPreviewCanvas.h"
#include "app/tools/icons/IcnsImageReader.h"
#include "app/tools/icons/icnsElement.h"
#include "app/tools/icons/icnsObject.h"
#include "app/tools/template-icons/layerRenderer.h"

#include "shared/bridge/Foundation.h"

#include "platform/ui/appkit/NSDocumentController.h"
#include "platform/ui/art/Theme.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/SegmentedButton.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/menus/MenuItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

namespace {

using kxtest::setDarkAppearance;

// Gives the tests a window, icons and files to work on. Icons come either from the external
// png2icns tool, as files in a temporary folder, or straight from memory. Setup and teardown put
// back the state that outlives a window: the menu bar, the creation hook, the appearance and the
// edited marks.
class IconEditorTest : public kxtest::ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        Foundation::init();
        MainMenuBar::resetForTesting();
        // Image sources read icon files through the program's reader.
        IcnsImageReader::registerReader();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test writes
        // pictures to a folder that could not be created.
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override
    {
        // The hooks set by a test capture its local list by reference. One left in place would
        // write to a dead list as soon as the next test builds a window.
        iconEditor::createHook() = nullptr;
        setDarkAppearance(false);
        // A test may end with edits pending in a window that is still open. The marks are cleared
        // before the base teardown runs, so it meets no window with unsaved changes.
        for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
            window->setContentsChanged(false);
        ChromeTest::TearDown();
        MainMenuBar::resetForTesting();
    }
    // Returns a window that has already been opened. Opening changes state: the file name field
    // reads "Untitled" after construction and is empty after Show, so a test of the made state has
    // to construct the window itself.
    std::shared_ptr<iconEditor> shown()
    {
        auto window = std::make_shared<iconEditor>();
        window->Show();
        return window;
    }
    // A square PNG of one colour.
    QString png(const QString& name, int size, QColor colour)
    {
        QImage picture(size, size, QImage::Format_ARGB32);
        picture.fill(colour);
        // The name alone decides the path, so a second call with the same name overwrites the
        // earlier picture.
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path;
    }
    // An icon made by png2icns from PNGs of the sizes.
    kx::FileItem png2icns(const QString& name, std::initializer_list<int> sizes)
    {
        // The tool takes the output file first and the input pictures after it. The inputs are
        // named by size, as in16.png, and all have the same red, which a later pixel check relies
        // on.
        QStringList args{m_dir.filePath(name)};
        for (int size : sizes)
            args << png(QStringLiteral("in%1.png").arg(size), size, QColor(200, 40, 40));
        QProcess tool;
        tool.start(QStringLiteral("png2icns"), args);
        // The wait also fails when the tool cannot be started, so a machine without png2icns
        // reports it here. These are EXPECT checks, so the helper still returns an item, possibly
        // for a file that was not written.
        EXPECT_TRUE(tool.waitForFinished());
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return kx::FileItem(m_dir.filePath(name));
    }
    // An icon of PNG elements of these types, as the editor's writer keeps them.
    static std::shared_ptr<icnsObject> icon(const QList<QPair<QString, int>>& elements)
    {
        // Each pair is an element type and its size in pixels, not points: ic10 goes with 1024
        // although the list shows it as 512 at @2x.
        return kxtest::solidIcon(elements);
    }
    // Flattens the list to one string a row so that a whole list compares in one check. The four
    // cells are type, width, height and scale, joined by bars; a row with just its first cell
    // filled ends in three bars.
    static QStringList rows(kx::ui::ListBox& list)
    {
        QStringList out;
        for (int row = 0; row < list.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 4; ++column)
                cells << list.cell(row, column);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Holds the files a test makes. The folder is deleted with the fixture object, so paths from
    // one test mean nothing in the next.
    QTemporaryDir m_dir;
};

TEST_F(IconEditorTest, TheControlTreeFollowsTheTables)
{
    // Constructed without Show on purpose: the checks below are about what the builders leave
    // behind, before opening adjusts texts and frames.
    auto window = std::make_shared<iconEditor>();
    EXPECT_EQ(window->width(), 1000);
    EXPECT_EQ(window->height(), 636);
    EXPECT_EQ(window->minimumWidth(), 600);
    EXPECT_EQ(window->minimumHeight(), 600);
    EXPECT_EQ(window->title(), QStringLiteral("Untitled"));
    EXPECT_FALSE(window->fullScreenButton());
    EXPECT_TRUE(window->resizeable());

    int walked = 0;
    for (int builder = 0; builder < 3; ++builder) {
        for (const iconEditor::controlRow& row : iconEditor::controlTable(builder)) {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.index));
            ++walked;
            // A row without a factory has no control to look up by name, so just the toolbar
            // accessor is checked. The row is already counted, so it still belongs to the total
            // below.
            if (!row.make) {
                EXPECT_NE(window->iconEditorToolbar1(), nullptr);
                continue;
            }
            // Controls of a set share one name, so name and index together identify a row's
            // control.
            kx::ui::Control* control = window->findControl(QString::fromLatin1(row.name), row.index);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->index(), row.index);
            // The table gives these frames relative to the canvas, while the control reports its
            // frame in the window. Taking off the canvas origin makes them comparable: with the
            // canvas at (10, 20), a control framed at (30, 60) matches a row at (20, 40). The
            // parent is compared as text, after a null check, because it is a plain character
            // pointer. Locks are not compared for these rows.
            if (row.hasFrame && row.parent && row.parent == std::string_view("iconGrid")) {
                const QRect onCanvas = control->frame().translated(-window->iconGrid().left(), -window->iconGrid().top());
                EXPECT_EQ(onCanvas, QRect(row.left, row.top, row.width, row.height));
            } else if (row.hasFrame) {
                // The selectors' widths are the platform's once fitted.
                if (dynamic_cast<kx::ui::SegmentedButton*>(control))
                    EXPECT_EQ(control->frame().topLeft(), QPoint(row.left, row.top));
                else
                    EXPECT_EQ(control->frame(), QRect(row.left, row.top, row.width, row.height));
                EXPECT_EQ(control->lockLeft(), row.lockLeft);
                EXPECT_EQ(control->lockTop(), row.lockTop);
                EXPECT_EQ(control->lockRight(), row.lockRight);
                EXPECT_EQ(control->lockBottom(), row.lockBottom);
            }
            EXPECT_EQ(control->visible(), row.visible);
            if (row.parent) {
                ASSERT_NE(control->parent(), nullptr);
                EXPECT_EQ(control->parent()->name(), QString::fromLatin1(row.parent));
            } else {
                EXPECT_EQ(control->parent(), nullptr);
            }
            // A negative page marks a control that does not sit directly on a page of the panel,
            // so there is no page index to compare.
            if (row.page >= 0) {
                EXPECT_EQ(window->content().panelIndexOf(*control), row.page);
            }
        }
    }
    // The sum is 65 rows over the three builders. Without it, a row dropped from a table would go
    // unnoticed, because the loop checks just what the tables still hold. Adding a control means
    // raising this total.
    EXPECT_EQ(walked, 1 + 8 + 10 + 11 + 4 + 10 + 7 + 8 + 1 + 5);

    // The typed accessors reach their controls; the captions have no member 6.
    EXPECT_EQ(window->iWell(9).identifier, QStringLiteral("ic10"));
    EXPECT_EQ(window->iWell(9).pixelSize(), 1024);
    EXPECT_EQ(window->tLabel(8).text(), QStringLiteral("512 x 512 @2x"));
    EXPECT_EQ(window->tLabel(15).text(), QStringLiteral("@2x"));
    // A gap in the set shows up in two ways: the typed accessor throws, while the lookup by name
    // returns null.
    EXPECT_THROW(window->tLabel(6), std::exception);
    EXPECT_EQ(window->findControl(QStringLiteral("tLabel"), 6), nullptr);

    // Made state: the Make page, "Make" and "One" selected, nothing zoomed.
    EXPECT_EQ(window->content().value(), 0);
    EXPECT_EQ(window->editView().selectedSegmentIndex(), 0);
    EXPECT_EQ(window->background().selectedSegmentIndex(), 0);
    // No segment is selected because the zoom segments act as push buttons. The other two
    // selectors start at 0 because they show a lasting choice.
    EXPECT_EQ(window->zoomButton().selectedSegmentIndex(), -1);
    EXPECT_EQ(window->Slider1().value(), 600);
    EXPECT_EQ(window->compareSizeSlider().value(), 400);
    EXPECT_EQ(window->compareIconSize, 128);
    EXPECT_TRUE(window->comparePaths.isEmpty());
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(window->sizeCheckBox(i).value()) << i;
    EXPECT_FALSE(window->bsappIconOptions().visible());
    EXPECT_EQ(window->makeFileName().text(), QStringLiteral("Untitled"));
}

TEST_F(IconEditorTest, AFailureWhileTheViewSelectorIsMadeLeavesTheLaterFrameControlsUnbuilt)
{
    QStringList made;
    // The hook throws before it records the name, so the list holds the controls reached before
    // the failure and not the failing one.
    iconEditor::createHook() = [&made](const QString& name, int) {
        if (name == QLatin1String("editView"))
            throw std::runtime_error("no selector");
        made << name;
    };
    // The exception has to travel out of the constructor. A builder that swallowed it would carry
    // on and make the controls named below.
    EXPECT_THROW(iconEditor(), std::runtime_error);
    EXPECT_TRUE(made.contains(QStringLiteral("TWScrollView1")));
    for (const char* later : {"iconEditorToolbar1", "zoomButton", "background", "closeAnimation"})
        EXPECT_FALSE(made.contains(QString::fromLatin1(later))) << later;

    // A failure in the first builder stops the second as well.
    made.clear();
    // Replaces the first hook, and the list was emptied just before; otherwise names from the
    // earlier run would satisfy or spoil the checks below.
    iconEditor::createHook() = [&made](const QString& name, int) {
        if (name == QLatin1String("makeIconWell"))
            throw std::runtime_error("no well");
        made << name;
    };
    EXPECT_THROW(iconEditor(), std::runtime_error);
    // Slider1 shows that the first builder had started before it failed at the well, so the
    // missing compareView is due to the stop and not to an empty run.
    EXPECT_TRUE(made.contains(QStringLiteral("Slider1")));
    EXPECT_FALSE(made.contains(QStringLiteral("compareView")));
}

TEST_F(IconEditorTest, GrowingTheWindowMovesAndStretchesByTheLocks)
{
    auto window = shown();
    const int dw = 200, dh = 100;
    // Holds the expected change of a frame, not the frame itself: how far its origin moves and how
    // much its size grows.
    struct expected {
        const char* name;
        int dx, dy, dWidth, dHeight;
    };
    // A control locked to two opposite sides stretches, and one locked to the far side alone
    // moves. Slider1 follows the right edge and spans the height, so it moves 200 right and
    // becomes 100 taller; Canvas1 follows the bottom and moves 100 down at the same size.
    const expected rows[] = {
        {"Listbox1", 0, 0, 0, dh},          {"GroupBox1", 0, 0, dw, dh},       {"listViewPreview", 0, 0, dw, dh},
        {"GroupBox2", 0, 0, dw, dh},         {"makePreview", 0, 0, dw, dh},     {"compareView", 0, 0, dw, dh},
        {"TWScrollView1", 0, 0, dw, dh},     {"Slider1", dw, 0, 0, dh},         {"compareSizeSlider", dw, 0, 0, dh},
        {"Canvas1", 0, dh, 0, 0},            {"makeIconButton", 0, dh, 0, 0},   {"GroupBox3", 0, 0, 0, dh},
        {"templateList", 0, 0, 0, dh},       {"makeIconWell", 0, 0, 0, 0},      {"makeFileName", 0, 0, 0, 0},
        {"makeFileInfo", 0, 0, 0, 0},        {"bsappIconOptions", 0, 0, 0, 0},
    };
    // Filled in the order of the rows, so that one index serves both lists in the comparison after
    // the resize.
    QList<QRect> before;
    for (const expected& row : rows)
        before << window->findControl(QString::fromLatin1(row.name))->frame();
    window->setBounds(window->left(), window->top(), 1000 + dw, 636 + dh);
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(rows[i].name);
        const QRect now = window->findControl(QString::fromLatin1(rows[i].name))->frame();
        EXPECT_EQ(now.left() - before[i].left(), rows[i].dx);
        EXPECT_EQ(now.top() - before[i].top(), rows[i].dy);
        EXPECT_EQ(now.width() - before[i].width(), rows[i].dWidth);
        EXPECT_EQ(now.height() - before[i].height(), rows[i].dHeight);
    }
}

TEST_F(IconEditorTest, ThePageKeepsTheSelectorAndTheZoomControlInStep)
{
    auto window = shown();
    // The rows run in order on one window, and the order matters. Page 3 has no segment of its
    // own, so the selector keeps the one before it: 2 after page 2, and 0 after page 0. Zoom is
    // enabled on pages 0 and 2 alone.
    const struct {
        int page;
        int selected; // -1: unchanged from the previous row
        bool zoom;
    } rows[] = {{1, 1, false}, {2, 2, true}, {3, 2, false}, {0, 0, true}, {3, 0, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.page);
        window->editView_Pressed(row.page);
        EXPECT_EQ(window->content().value(), row.page);
        EXPECT_EQ(window->editView().selectedSegmentIndex(), row.selected);
        EXPECT_EQ(window->zoomButton().enabled(), row.zoom);
    }
    // Other segment numbers change nothing.
    window->editView_Pressed(4);
    // Both values lie outside the pages 0 to 3. The last row left page 3 showing, so that is what
    // has to remain.
    window->editView_Pressed(-1);
    EXPECT_EQ(window->content().value(), 3);

    // The code showing the Grid (the Make view withdrawn) moves the selector too.
    window->editView_Pressed(0);
    // Page 0 was chosen just before so that the selector stands at 0 and its move to 1 can be
    // seen. Withdrawing the view also disables its segment, so the user cannot go back to it.
    window->hideMakeButton();
    EXPECT_EQ(window->content().value(), 1);
    EXPECT_EQ(window->editView().selectedSegmentIndex(), 1);
    EXPECT_FALSE(window->editView().segmentEnabled(0));
    EXPECT_FALSE(window->zoomButton().enabled());
}

TEST_F(IconEditorTest, ZoomActsOnTheMakeSliderAndTheListPreviewOnly)
{
    auto window = shown();
    // The slider starts at 600 and each row builds on the one before. Segment 1 takes off 100 and
    // segment 0 adds 100; segment 2 returns to 600. The second step up from 700 stays at 700, the
    // upper limit. On pages 1 and 3 the value does not change.
    const struct {
        int page;
        int segment;
        int slider;
    } rows[] = {{0, 1, 500}, {0, 1, 400}, {0, 0, 500}, {0, 2, 600}, {0, 0, 700}, {0, 0, 700}, {1, 1, 700}, {3, 1, 700}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.page << " " << row.segment);
        window->content().setValue(row.page);
        // Calls the handler directly, so the result depends on the page showing and not on whether
        // the control is enabled.
        window->zoomButton_Pressed(row.segment);
        EXPECT_EQ(window->Slider1().value(), row.slider);
    }
    window->content().setValue(2);
    iconPreviewCanvas& preview = window->listViewPreview();
    // A known starting zoom makes both directions visible. The checks compare before and after
    // instead of naming the step, so a different zoom factor would still pass.
    preview.Zoom = 1;
    window->zoomButton_Pressed(0);
    const double zoomedIn = preview.Zoom;
    EXPECT_GT(zoomedIn, 1);
    window->zoomButton_Pressed(1);
    EXPECT_LT(preview.Zoom, zoomedIn);
    // The menu commands act as the segments, also while the control is disabled.
    window->content().setValue(0);
    window->Slider1().setValue(300);
    // Runs a menu command by name through the window's handlers, without a real menu. The result
    // tells whether the command was handled, which is separate from whether it changed anything.
    const auto command = [&](const char* name) {
        kx::ui::MenuItem item{QString::fromLatin1(name)};
        item.setName(QString::fromLatin1(name));
        return window->menuHandlers().invoke(item);
    };
    EXPECT_TRUE(command("ViewZoomIn"));
    EXPECT_EQ(window->Slider1().value(), 400);
    EXPECT_TRUE(command("ViewZoomOut"));
    EXPECT_EQ(window->Slider1().value(), 300);
    EXPECT_TRUE(command("ViewZoomto100"));
    EXPECT_EQ(window->Slider1().value(), 600);
    window->content().setValue(1);
    // On the Grid page the command still counts as handled although the slider stays at 600.
    EXPECT_TRUE(command("ViewZoomIn"));
    EXPECT_EQ(window->Slider1().value(), 600);
    // A press leaves no segment selected.
    window->zoomButton().clickSegment(0);
    EXPECT_EQ(window->zoomButton().selectedSegmentIndex(), -1);
}

TEST_F(IconEditorTest, TheBackdropSelectorSetsTheColourAndTheGridShadow)
{
    auto window = shown();
    window->editView_Pressed(1);
    // Grabbing a widget paints it at once, without waiting for the event loop. The checker is made
    // while painting, so without this there would be no backdrop colour to examine.
    window->iconGrid().widget()->grab();
    ASSERT_TRUE(window->bgNSColor().has_value()) << "the first paint makes the checker";
    // The checker is carried as a pattern image, while the plain backdrops have a colour and a
    // null pattern. The two can be told apart by this field.
    EXPECT_FALSE(window->bgNSColor()->pattern.isNull());
    EXPECT_FALSE(window->background().segmentImage(0).isNull());

    // Clear comes first because it is the one choice that hides the shadow; the next row then
    // proves that the shadow returns. Segment 0 stores no colour at all, and the empty value
    // stands for a checker still to be made.
    const struct {
        int segment;
        bool nil; // the checker is made again at the next paint
        bool clear;
        bool shadow;
    } rows[] = {{3, false, true, false}, {1, false, false, true}, {2, false, false, true}, {0, true, false, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.segment);
        window->background_Pressed(row.segment);
        EXPECT_EQ(!window->bgNSColor().has_value(), row.nil);
        if (!row.nil) {
            // The scale runs as transparency and not as opacity, so 255 means fully clear.
            EXPECT_EQ(window->bgNSColor()->color.transparency == 255, row.clear);
            EXPECT_TRUE(window->bgNSColor()->pattern.isNull());
        }
        EXPECT_EQ(window->gridShadowShown(), row.shadow);
    }
    // An unknown segment changes nothing.
    window->background_Pressed(1);
    // Taken after choosing segment 1, so the comparison after the unknown segment is against a
    // real colour and not against an empty backdrop.
    const kx::Color label = window->bgNSColor()->color;
    window->background_Pressed(7);
    ASSERT_TRUE(window->bgNSColor().has_value());
    EXPECT_EQ(window->bgNSColor()->color.packed(), label.packed());

    // So does one of a well's native view.
    window->background_Pressed(1);
    // Calls the delegate as the native view would, with the handle of one well. The plain colour
    // chosen just before is dropped, and the next paint starts from an empty backdrop.
    static_cast<RadoCanvasDelegate&>(*window).viewDidChangeEffectiveAppearance(window->iWell(3).handle());
    EXPECT_FALSE(window->bgNSColor().has_value());

    // An appearance change through the bus goes back to the checker.
    window->background_Pressed(1);
    twNotificationCenter::send(QStringLiteral("app.appearanceChanged"));
    // Runs the bus timer by hand, so that the message is delivered inside the test and not at some
    // later time.
    bus->timerFired();
    EXPECT_FALSE(window->bgNSColor().has_value());
}

TEST_F(IconEditorTest, TheWellsAndRowsFollowTheIcon)
{
    auto window = shown();
    window->setIcns(icon({{QStringLiteral("ic10"), 1024}, {QStringLiteral("is32"), 16}, {QStringLiteral("ic04"), 16}}));
    // Rows keep the order of the elements. The size shown is in points: 1024 pixels at @2x are
    // listed as 512, while the 16-pixel elements at @1x keep their number.
    EXPECT_EQ(rows(window->Listbox1()),
              (QStringList{QStringLiteral("ic10|512|512|@2x"), QStringLiteral("is32|16|16|@1x"), QStringLiteral("ic04|16|16|@1x")}));
    ASSERT_TRUE(window->iWell(9).image());
    EXPECT_EQ(window->iWell(9).image()->width(), 1024u);
    // The icon has two 16-pixel elements, but they lead to one filled well. The other eight
    // between this one and the 1024 well have to stay empty.
    ASSERT_TRUE(window->iWell(0).image());
    for (int i = 1; i < 9; ++i)
        EXPECT_FALSE(window->iWell(i).image()) << i;
    EXPECT_FALSE(window->contentsChanged()) << "filling the wells is no edit";

    // A changed well replaces its element and row, and marks the window.
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    // The element serves just to turn the picture into the kind of image a well accepts; it is not
    // added to the icon itself.
    auto element = std::make_shared<icnsElement>();
    element->setImage(picture);
    window->iWell(3).setImage(element->image);
    EXPECT_TRUE(window->contentsChanged());
    ASSERT_TRUE(window->icns()->elementViaIdentifier(QStringLiteral("ic12")));
    // The well's type decides the identifier and the scale, and the picture decides the size: 64
    // pixels at @2x are listed as 32. A type that was not there before goes to the end.
    EXPECT_EQ(rows(window->Listbox1()).last(), QStringLiteral("ic12|32|32|@2x"));

    // Emptying a well removes every element of its type.
    window->iWell(9).setImage(nullptr);
    EXPECT_FALSE(window->icns()->elementViaIdentifier(QStringLiteral("ic10")));
    // Three elements at the start, one added through well 3 and one removed through well 9 leave
    // three rows.
    EXPECT_EQ(window->Listbox1().rowCount(), 3);

    // Two elements of one type become one, last, from the well.
    window->setIcns(icon({{QStringLiteral("ic07"), 128}, {QStringLiteral("icsb"), 18}, {QStringLiteral("ic07"), 128},
                          {QStringLiteral("icsB"), 36}}));
    window->setContentsChanged(false);
    // The new picture has 64 pixels although the slot is for 128, and the row then reads 64: the
    // list gives the size of the picture held, not that of the slot. Both old ic07 elements go and
    // one is appended, so four elements become three.
    window->iWell(4).setImage(element->image);
    EXPECT_EQ(rows(window->Listbox1()),
              (QStringList{QStringLiteral("icsb|18|18|@1x"), QStringLiteral("icsB|18|18|@2x"), QStringLiteral("ic07|64|64|@1x")}));
    EXPECT_EQ(window->icns()->elements.size(), 3);
    EXPECT_EQ(window->icns()->elements.last()->identifier(), QStringLiteral("ic07"));
    // Types are told apart by letter case.
    window->iWell(4).setImage(nullptr);
    // Setting the icon again reads the rows back from its elements, which shows that the removal
    // reached the icon and not just the list. icsb and icsB both remain: 18 pixels at @1x and 36
    // at @2x are each listed as 18.
    window->setIcns(window->icns());
    EXPECT_EQ(rows(window->Listbox1()), (QStringList{QStringLiteral("icsb|18|18|@1x"), QStringLiteral("icsB|18|18|@2x")}));

    // Setting the same icon again rebuilds the rows once each.
    window->setIcns(window->icns());
    EXPECT_EQ(window->Listbox1().rowCount(), 2);
}

// The toolbar band gets its selectors once the window opens and grows then:
// the content keeps its designed 1000 x 636 under it, so the controls laid
// out to its bottom edge (the Make button, the sliders, the Grid's
// scroller) stay inside the window.
TEST_F(IconEditorTest, TheControlsStayInsideTheWindowUnderItsToolbar)
{
    auto window = shown();
    // Lets pending layout work run before anything is measured, because the toolbar's band changes
    // the height of the window after it opens.
    QCoreApplication::processEvents();
    QWidget* content = window->contentWidget();
    ASSERT_GT(window->widget()->height() - content->height(), 60) << "the menu bar and the toolbar's band are above";
    EXPECT_EQ(content->size(), QSize(1000, 636));
    EXPECT_EQ(window->contentRect().size(), QSizeF(1000, 636));
    // The area is in the content's own coordinates, starting at its top left corner, so the
    // toolbar above does not count as room for controls.
    const QRect inside(QPoint(0, 0), content->size());
    for (int page = 0; page < 4; ++page) {
        window->content().setValue(page);
        QCoreApplication::processEvents();
        for (const char* name : {"makeIconButton", "Slider1", "compareSizeSlider", "Listbox1", "GroupBox1", "TWScrollView1"}) {
            kx::ui::Control* control = window->findControl(QString::fromLatin1(name));
            ASSERT_TRUE(control && control->widget()) << name;
            QWidget* widget = control->widget();
            // The list mixes controls of several pages. Those not on the current page are skipped,
            // and the loop over the pages gives them their turn.
            if (!widget->isVisible())
                continue;
            // A nested control's position is relative to its parent, so its corner is first mapped
            // to the content. The whole rectangle has to fit, not just the corner.
            EXPECT_TRUE(inside.contains(QRect(widget->mapTo(content, QPoint(0, 0)), widget->size()))) << name << " on page " << page;
        }
    }
}

TEST_F(IconEditorTest, The128SlotShowsTheClassicIt32OfAnIconWithoutIc07)
{
    // png2icns writes a 128-pixel picture as it32 with a t8mk mask.
    const kx::FileItem file = png2icns(QStringLiteral("classic.icns"), {16, 32, 128});
    QString error;
    auto window = iconEditor::open(file, error);
    ASSERT_TRUE(window) << error.toStdString();
    window->Show();
    // These two checks establish the case under test. If the tool had written an ic07 as well, the
    // slot would be filled in the ordinary way and the rest would prove nothing.
    ASSERT_TRUE(window->icns()->elementViaIdentifier(QStringLiteral("it32")));
    ASSERT_FALSE(window->icns()->elementViaIdentifier(QStringLiteral("ic07")));
    IconContainer& slot = window->iWell(4);
    ASSERT_EQ(slot.identifier, QStringLiteral("ic07"));
    ASSERT_TRUE(slot.image()) << "the Grid's 128 x 128 slot is empty";
    EXPECT_EQ(slot.image()->width(), 128u);
    // From here on this name is the picture and hides the fixture's method of the same name, so
    // another window cannot be opened with it in this test.
    const QImage shown = window->icns()->elementViaIdentifier(QStringLiteral("it32"))->qimage();
    EXPECT_EQ(QColor(shown.pixel(64, 64)), QColor(200, 40, 40));
    EXPECT_EQ(QColor(shown.pixel(64, 64)).alpha(), 255) << "the mask is applied";
    EXPECT_FALSE(window->contentsChanged()) << "showing it is no edit";

    // An ic07 is what the slot shows when there is one.
    window->setIcns(kxtest::solidIcon({{QStringLiteral("it32"), 128}, {QStringLiteral("ic07"), 128}},
                              [](int i) { return i == 0 ? QColor(Qt::red) : QColor(Qt::blue); }));
    // Compares the image objects and not their pixels, so it tells exactly which element supplied
    // the picture. The it32 comes first in the icon, so order alone does not decide.
    EXPECT_EQ(slot.image(), window->icns()->elementViaIdentifier(QStringLiteral("ic07"))->image);
    // Clearing the ic07 row lets the it32 show again.
    window->editView_Pressed(2);
    kx::ui::ListBox& list = window->Listbox1();
    // The Clear command works on the selected row, so the row is found by its type and selected
    // first. Its position is not assumed.
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.cell(row, 0) == QLatin1String("ic07"))
            list.setListIndex(row);
    kx::ui::MenuItem clear(QStringLiteral("Clear"), kx::Variant(QStringLiteral("clear")));
    window->Listbox1_ContextualMenuAction(clear);
    EXPECT_EQ(slot.image(), window->icns()->elementViaIdentifier(QStringLiteral("it32"))->image);

    // Emptying the slot while it shows the it32 removes it: it does not come back.
    slot.setImage(nullptr);
    EXPECT_FALSE(window->icns()->elementViaIdentifier(QStringLiteral("it32")));
    // Loading the same icon again gives the slot a fresh chance to find an it32. It stays empty
    // because the element itself was removed, not just hidden from view.
    window->setIcns(window->icns());
    EXPECT_FALSE(slot.image());
    window->setContentsChanged(false);
}

TEST_F(IconEditorTest, ADamagedElementIsListedByItsTypeAndMarked)
{
    auto made = icon({{QStringLiteral("ic08"), 256}});
    auto broken = std::make_shared<icnsElement>();
    // Type and bytes are set directly, not through an image, so the element keeps data that cannot
    // be decoded. The 15 bytes are the 8-byte PNG signature and 7 bytes of junk: it looks like a
    // PNG from its start and fails after that.
    broken->setIdentifier(QStringLiteral("ic07"));
    broken->data = kx::MemoryBlock::fromBytes(QByteArray("\x89PNG\r\n\x1a\ngarbage", 15));
    // Placed before the good element, so the test also shows that a failed decode does not stop
    // the elements after it from being read.
    made->elements.prepend(broken);
    auto window = shown();
    window->setIcns(made);
    // The damaged row keeps its place and carries the type with the mark in the first cell. Width,
    // height and scale are empty because no picture was decoded, hence the three bars.
    EXPECT_EQ(rows(window->Listbox1()), (QStringList{QStringLiteral("ic07 \u2014 ") + iconEditor::kUndecodedMark + QStringLiteral("|||"),
                                                     QStringLiteral("ic08|256|256|@1x")}));
    EXPECT_FALSE(window->iWell(4).image());
    EXPECT_TRUE(window->iWell(5).image());
    EXPECT_EQ(made->elements.size(), 2) << "nothing lost";
}

// An icon-set folder opens with the sizes it has and a word naming the files
// it lacks; one that holds none of them is refused with that reason.
TEST_F(IconEditorTest, AnIconSetOpensWithTheSizesItHasAndNamesThoseItLacks)
{
    const QString folder = m_dir.filePath(QStringLiteral("Partial.iconset"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Three of the ten files of an icon set. The other seven are the ones the message further down
    // has to name, in order of size.
    for (const auto& [name, pixels] : {std::pair{"icon_16x16.png", 16}, {"icon_32x32.png", 32}, {"icon_128x128.png", 128}}) {
        QImage picture(pixels, pixels, QImage::Format_ARGB32);
        picture.fill(QColor(30, 120, 200));
        ASSERT_TRUE(picture.save(folder + QLatin1Char('/') + QLatin1String(name), "PNG"));
    }
    QString error;
    auto window = iconEditor::open(kx::FileItem(folder), error);
    ASSERT_TRUE(window) << error.toStdString();
    EXPECT_EQ(window->icns()->elements.size(), 3);
    EXPECT_EQ(window->file().nativePath(), folder);
    // The missing sizes are reported in a dialog although the opening succeeds, so they are not
    // found in the error text. Exactly one dialog is expected, and the next checks read the first.
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("The icon set \"Partial.iconset\" lacks some sizes."));
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(
        QStringLiteral("These files are not in it: icon_16x16@2x.png, icon_32x32@2x.png, icon_128x128@2x.png, icon_256x256.png, "
                       "icon_256x256@2x.png, icon_512x512.png, icon_512x512@2x.png.")))
        << interaction().dialogs().first().explanation.toStdString();
    for (const auto& element : window->icns()->elements)
        EXPECT_TRUE(element->image) << element->identifier().toStdString();
    window->Close();

    const QString empty = m_dir.filePath(QStringLiteral("Empty.iconset"));
    ASSERT_TRUE(QDir().mkpath(empty));
    // Emptied so that the text checked below can come from the second opening alone.
    error.clear();
    EXPECT_FALSE(iconEditor::open(kx::FileItem(empty), error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("The icon set holds none of the files an icon is made of (icon_16x16.png, ")))
        << error.toStdString();
}

TEST_F(IconEditorTest, AnIconFileOpensIntoTheGridAndTheList)
{
    const kx::FileItem file = png2icns(QStringLiteral("made.icns"), {16, 32, 128, 256, 512});
    QString error;
    auto window = iconEditor::open(file, error);
    ASSERT_TRUE(window) << error.toStdString();
    window->Show();
    EXPECT_EQ(window->title(), QStringLiteral("made.icns"));
    EXPECT_EQ(window->content().value(), 1) << "an opened icon file shows the Grid without the Make view";
    EXPECT_FALSE(window->editView().segmentEnabled(0));
    EXPECT_EQ(window->file().nativePath(), file.nativePath());
    // This and the count of filled wells are lower bounds, because the tool and not the test
    // chooses the elements written for a size.
    EXPECT_GE(window->Listbox1().rowCount(), 5);
    int filled = 0;
    for (int i = 0; i < 10; ++i)
        filled += window->iWell(i).image() ? 1 : 0;
    EXPECT_GE(filled, 3);

    const kx::FileItem damaged(m_dir.filePath(QStringLiteral("damaged.icns")));
    QFile out(damaged.nativePath());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The header is the right shape: four letters, then the length 16 in four bytes, then 8 more
    // bytes. Just the signature is wrong, so the refusal cannot be due to a bad length. The count
    // is passed because the zero bytes would end a plain string early.
    out.write("icnx\0\0\0\x10garbage!", 16);
    out.close();
    error.clear();
    EXPECT_FALSE(iconEditor::open(damaged, error));
    EXPECT_EQ(error, QStringLiteral("This is not a ICNS file."));
}

TEST_F(IconEditorTest, TheFileBindsTitleSubtitleAndRecents)
{
    auto window = shown();
    // Not there yet: the name's extension gives the type.
    const QString path = m_dir.filePath(QStringLiteral("later.icns"));
    window->setFile(kx::FileItem(path));
    EXPECT_EQ(window->title(), QStringLiteral("later.icns"));
    EXPECT_FALSE(window->subtitle().isEmpty());
    EXPECT_EQ(window->subtitle(), Tarnkit::UTIDescription(kx::FileItem(path)));
    // The newest document comes first. Reading with value gives an empty string for an empty list,
    // so a missing entry fails the check without stopping the program.
    EXPECT_EQ(kx::ui::appkit::NSDocumentController::shared()->recentDocumentPaths().value(0), path);

    // Nothing leaves the binding as it was.
    window->setFile(kx::FileItem());
    EXPECT_EQ(window->title(), QStringLiteral("later.icns"));
    EXPECT_EQ(window->file().nativePath(), path);

    // Renamed while open: the file reads back at its new place.
    QFile(path).open(QIODevice::WriteOnly);
    // Binds the same path again now that a file exists there. The first binding was made when
    // there was nothing on disk to follow.
    window->setFile(kx::FileItem(path));
    const QString renamed = m_dir.filePath(QStringLiteral("renamed.icns"));
    ASSERT_TRUE(QFile::rename(path, renamed));
    // The window was not told about the new name. The path therefore has to come from following
    // the file and not from a stored string.
    EXPECT_EQ(window->file().nativePath(), renamed);
}

TEST_F(IconEditorTest, BeforeBigSurNoSubtitleIsSet)
{
    // Set before the window is made, so that the whole opening runs under the older version.
    // Window subtitles came with macOS 11.
    system("10.15");
    auto window = shown();
    window->setFile(kx::FileItem(m_dir.filePath(QStringLiteral("old.icns"))));
    EXPECT_TRUE(window->subtitle().isEmpty());
}

TEST_F(IconEditorTest, TheCompareRebuildPutsTheEditedIconFirst)
{
    auto window = shown();
    window->setIcns(icon({{QStringLiteral("ic07"), 128}}));
    const QString picture = png(QStringLiteral("picture.png"), 64, Qt::red);
    // Four kinds of path: a missing file, a missing folder with a slash at its end, a real picture
    // and a real folder. None may be dropped from the comparison, so with the edited icon there
    // are five tiles.
    window->comparePaths = {m_dir.filePath(QStringLiteral("gone.icns")), m_dir.filePath(QStringLiteral("gone/")), picture,
                            m_dir.path()};
    window->editView_Pressed(3);
    TWGridView& grid = window->compareView();
    ASSERT_EQ(grid.count, 5);
    // The path ending in a slash has no last part, so its caption is empty. A null caption is not
    // checked, because the temporary folder's name differs from run to run. Missing files still
    // show an image. The edited icon alone has no close button, as it is not one of the stored
    // paths.
    const struct {
        const char* caption;
        bool closeShown;
        bool image;
    } rows[] = {{"Untitled", false, true}, {"gone.icns", true, true}, {"", true, true}, {"picture.png", true, true},
                {nullptr, true, true}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto* tile = dynamic_cast<CompareIcon*>(grid.item(i));
        ASSERT_NE(tile, nullptr);
        if (rows[i].caption) {
            EXPECT_EQ(tile->caption()->text(), QString::fromLatin1(rows[i].caption));
        }
        EXPECT_EQ(tile->closeWdget()->visible(), rows[i].closeShown);
        // Tiles are one ahead of the stored paths because the edited icon takes the first place:
        // tile 3 belongs to path 2, the picture.
        EXPECT_EQ(tile->path, i == 0 ? QString() : window->comparePaths[i - 1]);
        EXPECT_EQ(tile->icon()->image() != nullptr, rows[i].image);
    }
    // Coming back gives the same tiles once each.
    window->editView_Pressed(1);
    // Showing the page rebuilds the tiles. If the old ones were not cleared first, the count would
    // be 10.
    window->editView_Pressed(3);
    EXPECT_EQ(grid.count, 5);
}

TEST_F(IconEditorTest, OpeningSetsUpTheMakeViewAndTheAnimation)
{
    auto window = shown();
    EXPECT_TRUE(window->makeFileName().text().isEmpty());
    EXPECT_TRUE(window->makeFileInfo().text().isEmpty());
    EXPECT_NE(window->appTemplateSettings, nullptr);
    // A new window holds an empty icon and not a null one, so code that edits it has an object to
    // add elements to.
    ASSERT_NE(window->icns(), nullptr);
    EXPECT_TRUE(window->icns()->elements.isEmpty());
    EXPECT_EQ(window->templateList().parent(), &window->GroupBox3());
    // The result is 257. With the options shown, the height checked further down is 170, so
    // showing them takes 87 from the box.
    EXPECT_EQ(window->GroupBox3().height(), 518 - 9 - 252) << "the hidden options leave the box down to the size grid";
    EXPECT_FALSE(window->bsappIconOptions().enabled());
    EXPECT_EQ(window->TWScrollView1().document(), &window->iconGrid());
    EXPECT_TRUE(window->gridShadowShown());
    const kx::ns::Handle layer = kx::ns::handleFromValue(kx::ns::sendMessage(window->iconGrid().handle(), "layer"));
    EXPECT_EQ(kx::ns::sendMessage(layer, "cornerRadius").toDouble(), 16.0);
    EXPECT_EQ(window->animationBehavior(), 3);

    // Shown, the options change from the top lock to the bottom lock, so they then follow the
    // lower edge of the window. While hidden they keep their place when it grows, as the resize
    // test expects.
    window->showAppOptions(true, false);
    EXPECT_EQ(window->bsappIconOptions().top(), 434);
    EXPECT_TRUE(window->bsappIconOptions().lockBottom());
    EXPECT_FALSE(window->bsappIconOptions().lockTop());
    EXPECT_EQ(window->GroupBox3().height(), 170);
    EXPECT_TRUE(window->bsappIconOptions().enabled());
}

TEST_F(IconEditorTest, AFileDroppedOnTheGridFillsEveryWellAtItsSize)
{
    // The Grid page alone takes a dropped file. The other rows prove that the same drop leaves the
    // wells and the icon untouched there.
    const struct {
        const char* name;
        int page;
        bool filled;
    } rows[] = {{"grid", 1, true}, {"make", 0, false}, {"list", 2, false}, {"compare", 3, false}};
    const kx::FileItem made = png2icns(QStringLiteral("drop.icns"), {16, 32, 128, 256, 512});
    const kx::FileItem picture(png(QStringLiteral("drop.png"), 300, Qt::blue));
    for (const kx::FileItem& file : {made, picture}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(file.name().toStdString() + " " + row.name);
            // A fresh window for each pair of file and page, so a well filled by an earlier drop
            // cannot be mistaken for this one's result.
            auto window = shown();
            window->editView_Pressed(row.page);
            kx::ui::DragItem item;
            item.setFolderItem(file);
            // The return value is false on each page, also where the drop is taken. Acceptance
            // shows in the highlight of the wells.
            EXPECT_FALSE(window->Event_DragEnter(item, 0));
            EXPECT_EQ(window->iWell(9).highlight(), row.filled);
            window->Event_DropObject(item, 0);
            for (int i = 0; i < 10; ++i) {
                IconContainer& well = window->iWell(i);
                ASSERT_EQ(well.image() != nullptr, row.filled) << i;
                if (row.filled) {
                    // The picture is scaled to the well in either direction: the 300-pixel PNG and
                    // the icon's 512 both have to give 1024 in well 9.
                    EXPECT_EQ(int(well.image()->width()), well.pixelSize()) << i;
                }
                EXPECT_FALSE(well.highlight());
            }
            // One drop on the Grid makes one element for each of the ten wells; elsewhere the icon
            // stays empty.
            EXPECT_EQ(window->icns()->elements.size(), row.filled ? 10 : 0);
            // A drag that leaves without dropping has to remove the highlight as well. The drop
            // above cleared it in its own way, so this path needs a new enter.
            window->Event_DragEnter(item, 0);
            window->Event_DragExit(item, 0);
            EXPECT_FALSE(window->iWell(0).highlight());
        }
    }
}

TEST_F(IconEditorTest, TheCheckerIsMadeInTheAppearanceOfThePaint)
{
    auto window = shown();
    window->setIcns(icon({{QStringLiteral("ic07"), 128}, {QStringLiteral("ic08"), 256}}));
    window->editView_Pressed(1);
    const QImage light = window->iconGrid().widget()->grab().toImage();
    setDarkAppearance(true);
    // Changing the appearance is not enough by itself, because the window keeps the checker it has
    // made. The message empties the backdrop, and the next paint makes one in the dark colours.
    twNotificationCenter::send(QStringLiteral("app.appearanceChanged"));
    bus->timerFired();
    const QImage dark = screenshot(window->widget(), QStringLiteral("icon-editor-grid-dark"));
    const QImage darkGrid = window->iconGrid().widget()->grab().toImage();
    // The same spot is sampled in both pictures, 300 image pixels right of the middle and 10 from
    // the top, so the difference comes from the appearance and not from the place.
    const QColor before = light.pixelColor(light.width() / 2 + 300, 10);
    const QColor after = darkGrid.pixelColor(darkGrid.width() / 2 + 300, 10);
    EXPECT_LT(after.lightness(), before.lightness()) << "the checker follows the appearance";
    window->editView_Pressed(2);
    screenshot(window->widget(), QStringLiteral("icon-editor-list-dark"));
    window->editView_Pressed(3);
    screenshot(window->widget(), QStringLiteral("icon-editor-compare-dark"));
    EXPECT_TRUE(hasContent(dark));
}

TEST_F(IconEditorTest, ScreenshotsOfTheGridListAndCompareViews)
{
    auto window = shown();
    // Mixes old and new element types and both scales, so that the pictures show several kinds of
    // wells and rows at once.
    window->setIcns(icon({{QStringLiteral("is32"), 16}, {QStringLiteral("ic11"), 32}, {QStringLiteral("il32"), 32},
                          {QStringLiteral("ic07"), 128}, {QStringLiteral("ic08"), 256}, {QStringLiteral("ic09"), 512}}));
    window->editView_Pressed(1);
    const QImage grid = screenshot(window->widget(), QStringLiteral("icon-editor-grid"));
    EXPECT_TRUE(hasContent(grid));
    window->background_Pressed(1);
    screenshot(window->widget(), QStringLiteral("icon-editor-grid-label"));
    window->background_Pressed(3);
    screenshot(window->widget(), QStringLiteral("icon-editor-grid-clear"));
    window->editView_Pressed(2);
    // Rows count from 0, so this selects the ic07 and gives the preview a 128-pixel picture to
    // show.
    window->Listbox1().setListIndex(3);
    screenshot(window->widget(), QStringLiteral("icon-editor-list"));
    window->editView_Pressed(3);
    screenshot(window->widget(), QStringLiteral("icon-editor-compare"));
    window->editView_Pressed(0);
    screenshot(window->widget(), QStringLiteral("icon-editor-make"));
    // The backdrop was left clear by the earlier pictures. The checker is chosen again before the
    // last one, which is meant to show it.
    window->background_Pressed(0);
    window->editView_Pressed(2);
    screenshot(window->widget(), QStringLiteral("icon-editor-list-checker"));
}

TEST_F(IconEditorTest, PinstripesAreDrawnOnlyWhenTheSettingAsks)
{
    auto window = shown();
    window->editView_Pressed(2);
    // A column of the window's own background, between the list and its preview.
    const auto striped = [&] {
        const QImage shot = window->widget()->grab().toImage();
        // The point lies 6 to the left of the preview box, hence the negative x, and 200 below its
        // top. Mapping it to the window keeps the sample right if the box is moved.
        const QPoint gap = window->GroupBox1().widget()->mapTo(window->widget(), QPoint(-6, 200));
        // The grabbed picture is in device pixels and the point in widget units. At a ratio of 2,
        // a point at (100, 50) is read from pixel (200, 100).
        const qreal scale = shot.devicePixelRatio();
        QSet<QRgb> colours;
        // Stripes run across, so four steps down a striped background meet more than one colour,
        // and on a plain one they meet a single colour.
        for (int y = 0; y < 4; ++y)
            colours << shot.pixel(QPoint(gap.x(), gap.y() + y) * scale);
        return colours.size() > 1;
    };
    // The setting is shared by the whole program. It is put back at the end so that later tests
    // paint as before; the checks between do not end the test when they fail.
    const bool before = Tarnkit::pinstripesShouldDraw;
    Tarnkit::pinstripesShouldDraw = false;
    EXPECT_FALSE(striped());
    Tarnkit::pinstripesShouldDraw = true;
    EXPECT_TRUE(striped());
    Tarnkit::pinstripesShouldDraw = before;
    // Checked after the grabs because the colour is assigned during painting, not when the label
    // is made.
    EXPECT_EQ(window->makeFileInfo().textColor(), std::optional<kx::Color>(macOSThemeColors::labelSecondaryColor))
        << "the file info takes the secondary label colour as the window paints";
}

TEST_F(IconEditorTest, TheWindowPaintsTheBackdropBehindTheMakeListAndComparePreviews)
{
    auto window = shown();
    // Two neighbouring checker squares, 8 points apart, in the middle of the
    // page's preview frame; equal colours: no checker there.
    const auto checkered = [&](const kx::ui::Control& behind) {
        const QImage shot = window->widget()->grab().toImage();
        const QPoint centre = behind.widget()->mapTo(window->widget(), behind.widget()->rect().center());
        const qreal scale = shot.devicePixelRatio();
        const QColor a = shot.pixelColor(QPoint(centre.x(), centre.y()) * scale);
        // With squares 8 points wide, a step of 8 from any place lands in the neighbouring square,
        // which has the other colour. The step is added before scaling, so it stays one square at
        // any pixel ratio.
        const QColor b = shot.pixelColor(QPoint(centre.x() + 8, centre.y()) * scale);
        return a != b;
    };
    // The checker is looked for on the three pages other than the Grid. The last two rows repeat
    // page 2 with a plain and a clear backdrop, which shows that the checker goes away again and
    // is not a fixed part of the page.
    const struct {
        int page;
        int backdrop;
        bool checker;
    } rows[] = {{2, 0, true}, {0, 0, true}, {3, 0, true}, {2, 1, false}, {2, 3, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.page << " " << row.backdrop);
        window->background_Pressed(row.backdrop);
        window->editView_Pressed(row.page);
        // Picks the control whose middle is sampled on each page. The casts give the three
        // branches one common type, which the conditional expression needs because the controls
        // are of different classes.
        const kx::ui::Control& behind = row.page == 0 ? static_cast<kx::ui::Control&>(window->GroupBox2())
                                      : row.page == 2 ? static_cast<kx::ui::Control&>(window->GroupBox1())
                                                      : static_cast<kx::ui::Control&>(window->compareView());
        EXPECT_EQ(checkered(behind), row.checker);
    }
}

} // namespace
