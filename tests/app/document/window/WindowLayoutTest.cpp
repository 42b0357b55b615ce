// The document window's frame: the control table before any Open event and
// after the window opened, the toolbar configured once, the resize rule and
// the anchors, and screenshots of the window on General in both icon styles.
#include "tests/app/document/window/WindowFixture.h"

#include "app/document/window/scriptEditorToolbar.h"
#include "app/document/window/sidebarLabel.h"

#include "app/controls/chrome/TWPartialToolbar.h"
#include "app/controls/lists/TWSourceList.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/controls/lists/TWSourceListAttributes.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/submission/start/splashScreen.h"

#include "platform/foundation/UserDefaults.h"
#include "shared/bridge/Bundle.h"
#include <QFile>
#include <QTemporaryDir>
#include <QToolBar>
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/menus/NativeToolbar.h"
#include "platform/ui/menus/ToolbarItem.h"

namespace {

using kxtest::DocumentWindowTest;

// Adds nothing to DocumentWindowTest. It gives these tests their own suite name, and each test
// picks make() for a window not yet opened or open() for one whose Open handling has run.
class WindowLayoutTest : public DocumentWindowTest {};

// Uses make() and not open(), since opening moves the band and fills the toolbar. The table
// supplies the expected values, so a frame edited in a row needs no edit here, while a control
// built differently from its row fails.
TEST_F(WindowLayoutTest, ANewWindowIsTheTableBeforeAnyOpen)
{
    auto& w = make();
    EXPECT_FALSE(w.visible());
    EXPECT_EQ(w.title(), QStringLiteral("Untitled"));
    EXPECT_EQ(w.width(), 800);
    EXPECT_EQ(w.height(), 662);
    EXPECT_EQ(w.minimumWidth(), 800);
    EXPECT_EQ(w.minimumHeight(), 600);
    EXPECT_FALSE(w.fullScreenButton());

    const auto& table = scriptEditorV4RG2::controlTable();
    // Asserted before the loop so that a row added or dropped is reported once, by the count. Row
    // numbers start at 1, so table[0] is row 1 and table[28] is row 29, the toolbar.
    ASSERT_EQ(table.size(), 34u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& row = table[i];
        SCOPED_TRACE(testing::Message() << row.number << " " << row.name);
        EXPECT_EQ(row.number, int(i) + 1);
        if (row.number == 29) {
            // The toolbar is the window's; its slot in the table attaches it when it opens.
            EXPECT_FALSE(w.controls().scriptEditorToolbar1().isAttached());
            continue;
        }
        kx::ui::Control* control = w.controls().tableControl(row.number);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->name(), QString::fromLatin1(row.name));
        // A negative index in the row means that it states none; the control is then compared with
        // itself and the check passes whatever its index is.
        EXPECT_EQ(control->index(), row.index < 0 ? control->index() : row.index);
        // Rows without a frame skip the four locks too, so a lock set in such a row is not checked
        // here.
        if (row.hasFrame) {
            EXPECT_EQ(control->frame(), QRect(row.left, row.top, row.width, row.height));
            EXPECT_EQ(control->lockLeft(), row.lockLeft);
            EXPECT_EQ(control->lockTop(), row.lockTop);
            EXPECT_EQ(control->lockRight(), row.lockRight);
            EXPECT_EQ(control->lockBottom(), row.lockBottom);
        }
        EXPECT_EQ(control->visible(), row.visible);
        // A row without a parent name is a claim as well: its control must have no parent at all.
        if (row.parent) {
            ASSERT_NE(control->parent(), nullptr);
            EXPECT_EQ(control->parent()->name(), QString::fromLatin1(row.parent));
        } else {
            EXPECT_EQ(control->parent(), nullptr);
        }
    }
    // The three labels of the set, and no fourth.
    EXPECT_EQ(w.controls().sidebarLabel(0)->text(), QStringLiteral("Code signing"));
    EXPECT_EQ(w.controls().sidebarLabel(1)->text(), QStringLiteral("Page"));
    EXPECT_EQ(w.controls().sidebarLabel(2)->text(), QStringLiteral("Application"));
    EXPECT_EQ(w.controls().sidebarLabel(3), nullptr);
    EXPECT_EQ(w.controls().PagePanel1().value(), 0);
    EXPECT_TRUE(w.controls().securityAppSandbox().value());
    EXPECT_TRUE(w.controls().securityHardenRuntime().value());
    EXPECT_TRUE(w.controls().securityHardenRuntimeUsesEntitlements().value());
    EXPECT_EQ(w.controls().tbWrapButton().RowCount(), 9);
}

// One window per test: the toolbar after opening on a system.
class ToolbarAtOpenTest : public DocumentWindowTest, public testing::WithParamInterface<const char*> {};

TEST_P(ToolbarAtOpenTest, HoldsThePullDownAndHelpAndIsConfiguredOnce)
{
    // The system is chosen before the flag is read and before the window opens, so the
    // expectations and the toolbar are both worked out for the same system.
    runningSystem(GetParam());
    const bool bigSur = Tarnkit::operatingSystemisAtLeastBigSur;
    auto& w = open();
    kx::ui::NativeToolbar* native = w.controls().scriptEditorToolbar1().nativeToolbar();
    // Asserted because items 1 and 3 are read next. Items 0 and 2 are covered by the count alone.
    ASSERT_EQ(native->count(), 4);
    EXPECT_EQ(native->itemAt(1)->view(), w.controls().tbWrapButton().widget());
    EXPECT_EQ(native->itemAt(3)->view(), w.controls().tbHelpButton().widget());
    EXPECT_EQ(native->itemAt(1)->isNavigational(), bigSur);
    EXPECT_TRUE(w.controls().tbProgressWheel().visible());
    // The pull-down opened before the toolbar: 40 points, then the window's 35.
    EXPECT_EQ(w.controls().tbWrapButton().width(), bigSur ? 35 : 90);
    EXPECT_EQ(w.controls().tbWrapButton().RowValueAt(0), bigSur ? QString() : QStringLiteral("Process"));
    EXPECT_EQ(w.controls().tbWrapButton().bezelStyle(), 11);
    // The band came down first, so the settings stack starts below it.
    EXPECT_EQ(w.controls().partialToolbar().top(), 0);
    // With the band's top at 0, its height is also its bottom edge, so the stack's top and height
    // together must add up to the window's height. Before configuration the band is parked at -78,
    // out of view.
    EXPECT_EQ(w.controls().mainArea().top(), w.controls().partialToolbar().height());
    EXPECT_EQ(w.controls().mainArea().height(), w.height() - w.controls().partialToolbar().height());
    EXPECT_EQ(w.controls().TWScrollView20201().document(), &w.controls().pageSelector());
    EXPECT_EQ(w.controls().dropRing().top(), -159);

    // Later opens of the toolbar find it configured and leave it alone.
    w.controls().scriptEditorToolbar1().Open.raise(w.controls().scriptEditorToolbar1());
    w.controls().scriptEditorToolbar1().Open.raise(w.controls().scriptEditorToolbar1());
    EXPECT_EQ(native->count(), 4);
}

// Applies to both parameterized tests of this suite, including the one defined below, because
// GoogleTest expands the suites when it initializes. That makes four runs.
INSTANTIATE_TEST_SUITE_P(Systems, ToolbarAtOpenTest, testing::Values("14.5", "10.15"));

// While work runs the busy display (wheel and "Busy...") stands whole in the
// sidebar's free strip above "Code signing", below the toolbar band.
TEST_P(ToolbarAtOpenTest, TheBusyDisplayStandsClearOfTheToolbarBand)
{
    runningSystem(GetParam());
    auto& w = open();
    w.controls().busyIndicator().userTaskAdd();
    settle();
    ASSERT_TRUE(w.controls().progressIndicator().visible());
    // The band and the busy controls can sit under different parent widgets, so their positions
    // are mapped to the top-level widget before they are compared.
    QWidget* top = w.widget()->window();
    const QWidget* band = w.controls().scriptEditorToolbar1().band();
    ASSERT_NE(band, nullptr);
    // The mapped point lies one row past the band: a band 50 high at y 0 gives 50, while its last
    // row is 49. A control may therefore touch the band, and the check below uses "at least".
    const int bandBottom = band->mapTo(top, QPoint(0, band->height())).y();
    // The casts give both pointers the one type that the braced list needs for its element type to
    // be deduced.
    for (kx::ui::Control* part : {static_cast<kx::ui::Control*>(&w.controls().progressIndicator()),
                                  static_cast<kx::ui::Control*>(&w.controls().tbProgressWheel())}) {
        SCOPED_TRACE(part->name().toStdString());
        const QRect shown(part->widget()->mapTo(top, QPoint(0, 0)), part->widget()->size());
        EXPECT_GE(shown.top(), bandBottom);
        // Mapped to the sidebar this time, whose own rect starts at 0, 0. The whole rectangle must
        // lie inside, so a wheel cut off at an edge fails even when it is clear of the band.
        EXPECT_TRUE(w.controls().sidebar().widget()->rect().contains(
            QRect(part->widget()->mapTo(w.controls().sidebar().widget(), QPoint(0, 0)), part->widget()->size())));
    }
    EXPECT_LE(w.controls().progressIndicator().top() + w.controls().progressIndicator().height(), w.controls().sidebarLabel(0)->top());
    // Balances the userTaskAdd above, so the window is not torn down with a task still counted.
    w.controls().busyIndicator().userTaskRemove();
}

// Follows one window through both modes. Showing the start view hides the sidebar and the page
// panel and creates nwo over the full 800 by 662; binding a document must drop nwo again and leave
// the page stack out of its updating state.
TEST_F(WindowLayoutTest, TheStartViewCoversTheWindowUntilADocumentIsBound)
{
    auto& w = make();
    w.splashScreenShow();
    EXPECT_EQ(w.mode(), scriptEditorV4RG2::startView);
    EXPECT_FALSE(w.controls().sidebar().visible());
    EXPECT_FALSE(w.controls().PagePanel1().visible());
    ASSERT_NE(w.nwo, nullptr);
    EXPECT_EQ(w.nwo->frame(), QRect(0, 0, 800, 662));
    w.setDocument(kestrixDocument::create());
    EXPECT_EQ(w.mode(), scriptEditorV4RG2::documentEditor);
    EXPECT_EQ(w.nwo, nullptr);
    EXPECT_FALSE(w.pageStack().updating());
}

// A window from make() has not attached its toolbar, so configureToolbar() has nothing to fill. It
// must then also leave the wheel hidden and the band above the window's top edge, without a
// half-done layout.
TEST_F(WindowLayoutTest, WithoutANativeToolbarConfigurationChangesNothing)
{
    auto& w = make();
    w.configureToolbar();
    EXPECT_FALSE(w.controls().tbProgressWheel().visible());
    EXPECT_EQ(w.controls().partialToolbar().top(), -78);
}

TEST_F(WindowLayoutTest, ResizingKeepsTheApplicationBoxAtTheFootButBelowThePageList)
{
    auto& w = open();
    // The list runs from 285 to 505, and this bottom edge is what the box must not cross in the
    // cases below.
    ASSERT_EQ(w.controls().TWScrollView20201().top() + w.controls().TWScrollView20201().height(), 505);
    const struct {
        int height;
        int appSelectorTop;
    } cases[] = {{662, 528}, {800, 666}, {600, 517}, {662, 528}};
    // The box's top is the height less 134, but no less than 517, which is 12 below the list. 662
    // gives 528 and 800 gives 666; 600 would give 466, inside the list, so 517 holds. The closing
    // 662 shows that the box leaves that limit again and returns to 528.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        w.setHeight(c.height);
        settle();
        EXPECT_EQ(w.height(), c.height);
        EXPECT_EQ(w.controls().appSelector().top(), c.appSelectorTop);
        EXPECT_EQ(w.controls().sidebar().height(), c.height);
        EXPECT_EQ(w.controls().PagePanel1().height(), c.height);
        EXPECT_EQ(w.controls().TWScrollView20201().top(), 285);
    }
}

TEST_F(WindowLayoutTest, WideningWidensThePagesAndNotTheSidebar)
{
    auto& w = open();
    // Widths are taken before the resize and compared as differences, so the test holds the rule
    // that the added 100 points go to the pages, whatever the starting widths are.
    const int panel = w.controls().PagePanel1().width();
    const int stack = w.controls().mainArea().width();
    const int notes = w.controls().notesField().width();
    w.setWidth(900);
    settle();
    EXPECT_EQ(w.controls().PagePanel1().width(), panel + 100);
    EXPECT_EQ(w.controls().mainArea().width(), stack + 100);
    EXPECT_EQ(w.controls().notesField().width(), notes + 100);
    EXPECT_EQ(w.controls().sidebar().width(), 222);
    EXPECT_EQ(w.controls().identitySelector().width(), 222);
    EXPECT_EQ(w.controls().securityAppSandbox().width(), 95);
}

class GeneralScreenshotTest : public DocumentWindowTest, public testing::WithParamInterface<bool> {};

TEST_P(GeneralScreenshotTest, OnGeneralInTheIconStyle)
{
    const bool fullColour = GetParam();
    // Stored before open(), so the rows are built in the style under test. PageIconsTest keeps the
    // same order.
    kx::ns::UserDefaults::standard().setBool(fullColour, QStringLiteral("Tarnkit.fullColorIconsUse"));
    auto& w = open();
    EXPECT_EQ(w.pageStack().mcurrentPage(), 0);
    EXPECT_EQ(w.controls().pageSelector().listIndex(), 0);
    // Each style has its own picture name, so the second run does not overwrite the first one's
    // picture.
    const QImage shot = screenshot(w.widget(), fullColour ? QStringLiteral("documentWindow-general-colour")
                                                          : QStringLiteral("documentWindow-general-mono"));
    EXPECT_TRUE(hasContent(shot));
}

INSTANTIATE_TEST_SUITE_P(IconStyles, GeneralScreenshotTest, testing::Bool());

} // namespace

namespace {

// One combination of icon style and system. The system is the version text handed to
// runningSystem().
struct IconCase {
    bool fullColour;
    const char* system;
};

class PageIconsTest : public kxtest::DocumentWindowTest, public testing::WithParamInterface<IconCase> {};

TEST_P(PageIconsTest, RowsAndThePullDownFaceFollowTheStyleAndTheSystem)
{
    const IconCase c = GetParam();
    runningSystem(c.system);
    const bool bigSur = Tarnkit::operatingSystemisAtLeastBigSur;
    kx::ns::UserDefaults::standard().setBool(c.fullColour, QStringLiteral("Tarnkit.fullColorIconsUse"));
    auto& w = open();
    TWSourceList& list = w.controls().pageSelector();
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE(row);
        auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(list.NSImage(row));
        ASSERT_NE(image, nullptr) << "every row has its icon";
        // Row 0 is exempt in the monochrome style. In full colour, rows 5 and 6 are the ones
        // required not to be templates, and the others are left open.
        if (!c.fullColour && row != 0) {
            EXPECT_TRUE(image->isTemplate()) << "monochrome icons are templates";
        }
        if (c.fullColour && (row == 5 || row == 6)) {
            EXPECT_FALSE(image->isTemplate());
        }
        const bool tinted = list.rowAttributes(row)->iconColor == TWSourceListAttributes::listColor;
        // Tinting needs both conditions: monochrome on 14.5 is tinted, monochrome on 10.15 is not,
        // and full colour is tinted on neither.
        EXPECT_EQ(tinted, !c.fullColour && bigSur);
    }
    // The tags and the Results row's wheel.
    const std::vector<qint64> tags{0, 9, 1, 3, 4, 7, 5, 8};
    // A tag is not a row number: row 1 carries 9 and row 6 carries 5. Code that looks up a page by
    // tag breaks if the two are mixed up or the rows are reordered without their tags.
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(list.rowTag(row).toInt64(), tags[std::size_t(row)]);
    EXPECT_EQ(list.rowAttributes(6)->control(), &w.controls().rowProgress());
    EXPECT_FALSE(w.controls().tbWrapButton().rowImage(0).isNull());
}

INSTANTIATE_TEST_SUITE_P(StylesAndSystems, PageIconsTest,
                         testing::Values(IconCase{false, "14.5"}, IconCase{true, "14.5"}, IconCase{false, "10.15"},
                                         IconCase{true, "10.15"}),
                         [](const testing::TestParamInfo<IconCase>& info) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so the dot of 10.15 becomes an underscore, as in mono_macOS10_15.
                             // The texts are wrapped in QLatin1String because == on two char
                             // pointers would compare addresses.
                             return std::string(info.param.fullColour ? "colour_" : "mono_") +
                                    (QLatin1String(info.param.system) == QLatin1String("14.5") ? "macOS14" : "macOS10_15");
                         });

} // namespace

namespace {

// Builds a minimal bundle on disk and needs no window. The temporary folder is removed when it
// goes out of scope at the end of the test.
TEST_F(WindowLayoutTest, ABundlesImageResourceIsFoundByName)
{
    QTemporaryDir folder;
    const QString bundle = folder.filePath(QStringLiteral("Art.bundle"));
    QDir().mkpath(bundle + QStringLiteral("/Contents/Resources"));
    QFile plist(bundle + QStringLiteral("/Contents/Info.plist"));
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n");
    // Closing flushes the property list to disk before the bundle is opened from its path.
    plist.close();
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    // Both files hold the same black square, so the ending "Template" in the name is all that can
    // make one image a template and the other not.
    ASSERT_TRUE(picture.save(bundle + QStringLiteral("/Contents/Resources/ShapeTemplate.png")));
    ASSERT_TRUE(picture.save(bundle + QStringLiteral("/Contents/Resources/Shape.png")));

    const kx::ns::Ref<Foundation::Bundle> art = Foundation::Bundle::bundleWithPath(bundle);
    ASSERT_TRUE(art);
    // A name matches with or without its extension. The last case spells a path that would lead to
    // the existing Shape.png, yet must find nothing: the argument is a resource name, not a path.
    const struct {
        const char* name;
        bool found, isTemplate;
    } cases[] = {{"ShapeTemplate", true, true}, {"Shape", true, false}, {"Shape.png", true, false}, {"Missing", false, false},
                 {"../Resources/Shape", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The method is called by its selector text, and the answer comes back as a general value.
        // The cast yields null both for no object and for one of another class, so "not found"
        // covers both.
        auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(kx::ns::objectFromValue(
            kx::ns::sendMessage(art.get(), "imageForResource:", {QString::fromLatin1(c.name)})));
        EXPECT_EQ(image != nullptr, c.found);
        if (image) {
            EXPECT_EQ(image->isTemplate(), c.isTemplate);
        }
    }
}

} // namespace
