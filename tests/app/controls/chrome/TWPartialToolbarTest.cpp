// The partial toolbar: parking it with disable; the window's title bar, the
// spacer item and the band's height after configureWithToolbar; the spacer's
// width by system and position; the separator styles; the colour box against
// the material; the saved options read back by plistlib and applied again;
// and window drags from the band.
#include "app/controls/chrome/TWPartialToolbar.h"

#include "tests/app/controls/chrome/ChromeFixture.h"
#include "tests/support/Plistlib.h"

#include "app/core/kit/DocumentWindows.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/menus/Toolbar.h"
#include "platform/ui/menus/ToolbarBand.h"
#include "platform/ui/appkit/NSBox.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NativeView.h"

#include <QApplication>
#include <QJsonObject>
#include <QTest>

namespace {

using kx::ns::Handle;
using kx::ui::ToolbarItem;

// Fixture for the band's tests. Each test builds its own window, toolbar and band through host(),
// then reads the native state back through handles, because most of what the band does shows up on
// the window and the toolbar rather than on the band itself.
class TWPartialToolbarTest : public kxtest::ChromeTest {
protected:
    // The scripted key is set by a static call, so it does not go away with the fixture object. It
    // is released here, before the base class takes down the rest.
    void TearDown() override
    {
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Control, false);
        ChromeTest::TearDown();
    }
    // Owns the window and the toolbar; band is a plain pointer to a control the window was given,
    // so it must not be used once the window is gone. The destructor body closes the window while
    // the toolbar still exists. Only then are the members released, in reverse order, the toolbar
    // before this reference to the window.
    struct Host {
        ~Host()
        {
            if (window)
                window->Close();
        }
        std::shared_ptr<kx::ui::Window> window;
        std::unique_ptr<kx::ui::Toolbar> toolbar;
        TWPartialToolbar* band = nullptr;
    };
    // Builds a 640 point wide window with two toolbar buttons and a band that runs from left to
    // the right edge: left 250 gives a band 390 wide. With configure false the band is shown but
    // never meets the toolbar; with disable true configureWithToolbar is still called, and the
    // band itself has to ignore it.
    std::unique_ptr<Host> host(int left = 250, bool configure = true, bool disable = false)
    {
        auto h = std::make_unique<Host>();
        h->window = window(640, 320);
        h->window->setTitle(QStringLiteral("Sample.kxproj"));
        h->toolbar = std::make_unique<kx::ui::Toolbar>(QStringLiteral("scriptEditorToolbar"));
        h->toolbar->Append(std::make_unique<kx::ui::ToolbarButton>(QStringLiteral("Process")));
        h->toolbar->Append(std::make_unique<kx::ui::ToolbarButton>(QStringLiteral("Help")));
        h->toolbar->attach(*h->window);
        h->band = h->window->addControl(std::make_unique<TWPartialToolbar>());
        h->band->setName(QStringLiteral("partialToolbar"));
        h->band->setFrame(left, 0, 640 - left, 40);
        h->band->setLocks(true, true, true, false);
        // Has to be set before configuration, which looks up the saved options under this name.
        // The stored key is the identifier between "TWPartialToolbar-" and ".settings".
        h->band->identifier = QStringLiteral("scriptEditorToolbar");
        h->band->disable = disable;
        h->window->Show();
        // Events run once after the window is shown and once more after configuration, so that
        // posted layout work is finished before a test reads any geometry.
        QApplication::processEvents();
        if (configure)
            h->band->configureWithToolbar(*h->toolbar);
        QApplication::processEvents();
        return h;
    }
    // Indexes the native items, not the buttons appended in host(): once the band is configured
    // index 0 is the spacer and the two buttons move to 1 and 2.
    static ToolbarItem* item(const Host& h, int index) { return h.toolbar->nativeToolbar()->itemAt(index); }
    // Whether the band's bottom row stands out from the row above it (the
    // material fills both where no line is drawn).
    static bool lineAtBottom(const Host& h)
    {
        // Reads rendered pixels, so the check does not depend on what drawsSeperator reports. One
        // column in the middle stands for the whole row.
        const QImage shot = h.band->widget()->grab().toImage();
        return shot.pixel(shot.width() / 2, shot.height() - 1) != shot.pixel(shot.width() / 2, shot.height() - 2);
    }

    // Fades move only when a test advances this clock. It outlives every Host, since those are
    // locals of the test body.
    kx::ManualClock clock;
};

TEST_F(TWPartialToolbarTest, DisabledItIsParkedAboveTheWindowAndTouchesNothing)
{
    auto h = host(250, true, true);
    // A disabled band still reports ready, so ready alone does not show that the window was
    // configured.
    EXPECT_TRUE(h->band->ready);
    // Parked by its own height: host() made it 40 high, so its top goes to -40.
    EXPECT_EQ(h->band->top(), -40);
    EXPECT_EQ(h->window->styleMask(), 0u);
    EXPECT_EQ(h->window->titleVisibility(), 0);
    EXPECT_EQ(h->window->toolbarStyle(), 0);
    EXPECT_FALSE(h->window->titlebarAppearsTransparent());
    // Only Process and Help; an inserted spacer would make it three.
    EXPECT_EQ(h->toolbar->nativeToolbar()->count(), 2);
    EXPECT_EQ(h->band->effectView(), 0);
}

TEST_F(TWPartialToolbarTest, ConfiguredTheTitleBarIsTransparentAndTheSpacerPushesTheItems)
{
    struct Case {
        const char* system;
        int left;
        bool titleShown; // shown again after the configuration (before macOS 11 it hides it)
        double spacer;
    };
    // The first three widths fit left less 80, never below zero: 250 gives 170, while 50 would
    // give -30 and ends at 0. With the title visible on 10.15 nothing is taken off and the spacer
    // is the full 250.
    const Case cases[] = {
        {"14.5", 250, false, 170},
        {"14.5", 50, false, 0},
        {"10.15", 250, false, 170},
        {"10.15", 250, true, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.system << " left " << c.left << " title " << c.titleShown);
        // Set before host(), because configuration chooses its calls by the system version.
        system(c.system);
        auto h = host(c.left);
        const bool bigSur = QLatin1String(c.system) == QLatin1String("14.5");
        if (c.titleShown) {
            // The message goes straight to the native window, so the band is not told of it.
            // Assigning left the value it already has makes the band measure the spacer again,
            // which takes it from 170 to 250.
            kx::ns::sendMessage(h->window->handle(), "setTitleVisibility:", {0});
            h->band->left(c.left);
        }
        EXPECT_TRUE(h->band->ready);
        EXPECT_TRUE(h->window->fullSizeContent());
        EXPECT_TRUE(h->window->titlebarAppearsTransparent());
        // Toolbar styles exist from macOS 11 on, so on 10.15 the value stays 0.
        EXPECT_EQ(h->window->toolbarStyle(), bigSur ? 3 : 0);
        // Skipped where the test has just set the visibility itself, since the value would then
        // say nothing about the configuration.
        if (!c.titleShown) {
            EXPECT_EQ(h->window->titleVisibility(), bigSur ? 0 : 1);
        }
        EXPECT_FALSE(h->toolbar->nativeToolbar()->showsBaselineSeparator());

        // The band is as high as the window's chrome, and says so.
        const int chrome = int(Tarnkit::NSWIndow_chromeHeight(h->window->handle()));
        // Without this a chrome height of 0 would let the comparisons below pass on an empty band.
        EXPECT_GT(chrome, 0);
        EXPECT_EQ(h->band->top(), 0);
        EXPECT_EQ(h->band->height(), chrome);
        EXPECT_EQ(h->band->layoutInset, chrome);

        // The spacer is the first item: an empty view, no label, the width.
        ASSERT_EQ(h->toolbar->nativeToolbar()->count(), 3);
        // The count is asserted first because this item is dereferenced; three is the spacer and
        // the two buttons.
        ToolbarItem* spacer = item(*h, 0);
        EXPECT_EQ(Handle(h->band->spacerItem()), spacer->handle());
        EXPECT_TRUE(spacer->label().isEmpty());
        EXPECT_NE(spacer->view(), nullptr);
        // Equal minimum and maximum sizes pin the width, so the toolbar can neither stretch nor
        // squeeze the spacer.
        EXPECT_EQ(spacer->minSize(), QSizeF(c.spacer, 20));
        EXPECT_EQ(spacer->maxSize(), QSizeF(c.spacer, 20));
        EXPECT_EQ(spacer->isNavigational(), bigSur);

        // Box under the material, both leaving the bottom point free.
        QWidget* effect = kx::ui::appkit::viewOfHandle(Handle(h->band->effectView()));
        QWidget* box = kx::ui::appkit::viewOfHandle(Handle(h->band->boxView()));
        ASSERT_NE(effect, nullptr);
        ASSERT_NE(box, nullptr);
        // The height is one less than the chrome so that the separator's row is not covered by the
        // material.
        EXPECT_EQ(effect->geometry(), QRect(0, 0, h->band->width(), chrome - 1));
        EXPECT_EQ(box->geometry(), effect->geometry());
        // No colour has been set yet, so only the material shows.
        EXPECT_TRUE(box->isHidden());
        EXPECT_EQ(kx::ns::sendMessage(Handle(h->band->effectView()), "material").toInt(), 3);
        const QObjectList children = h->band->widget()->children();
        // Qt paints later siblings over earlier ones, so the lower index puts the box underneath.
        EXPECT_LT(children.indexOf(box), children.indexOf(effect));
    }
}

TEST_F(TWPartialToolbarTest, TheSeparatorFollowsItsStyleAndThePointer)
{
    auto h = host();
    struct Step {
        const char* name;
        std::function<void(TWPartialToolbar&)> act;
        bool drawn;
    };
    // The steps build on each other and their order matters. The pointer enters while the style is
    // never, which draws nothing, yet the band remembers it: switching to onHover then draws the
    // line at once, without a new enter event. The last step draws it with the pointer outside.
    const Step steps[] = {
        {"always", [](TWPartialToolbar& b) { b.seperatorStyle(TWPartialToolbarSeperatorStyle::always); }, true},
        {"never", [](TWPartialToolbar& b) { b.seperatorStyle(TWPartialToolbarSeperatorStyle::never); }, false},
        {"never, pointer in", [](TWPartialToolbar& b) { b.Event_MouseEnter(); }, false},
        {"on hover, pointer in", [](TWPartialToolbar& b) { b.seperatorStyle(TWPartialToolbarSeperatorStyle::onHover); }, true},
        {"on hover, pointer out", [](TWPartialToolbar& b) { b.Event_MouseExit(); }, false},
        {"on hover, shown by code", [](TWPartialToolbar& b) { b.showSeperator(true); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act(*h->band);
        // The reported state and the painted row are checked separately, so a flag that changes
        // without a repaint fails.
        EXPECT_EQ(h->band->drawsSeperator(), s.drawn);
        EXPECT_EQ(lineAtBottom(*h), s.drawn);
    }
    screenshot(h->window->widget(), QStringLiteral("partial-toolbar-window"));
}

TEST_F(TWPartialToolbarTest, AColourShowsTheBoxInPlaceOfTheMaterial)
{
    auto h = host();
    QWidget* effect = kx::ui::appkit::viewOfHandle(Handle(h->band->effectView()));
    auto* box = dynamic_cast<kx::ui::appkit::NSBoxWidget*>(kx::ui::appkit::viewOfHandle(Handle(h->band->boxView())));
    ASSERT_NE(box, nullptr);
    const auto grey = kx::ui::appkit::NSColor::rgb(0.16, 0.16, 0.16);
    // Colours cross this interface as integer handles, with 0 for no colour.
    h->band->toolbarBackgroundNSColor(std::int64_t(grey->handle()));
    EXPECT_FALSE(box->isHidden());
    EXPECT_TRUE(effect->isHidden());
    auto* read = kx::ui::appkit::colorFromValue(kx::ns::handleValue(Handle(h->band->toolbarBackgroundNSColor())));
    ASSERT_NE(read, nullptr);
    // Comparing names compares eight-bit channels, so the tiny difference between the float and
    // double forms of 0.16 does not count.
    EXPECT_EQ(read->resolved().name(), QColor::fromRgbF(0.16f, 0.16f, 0.16f).name());
    screenshot(h->window->widget(), QStringLiteral("partial-toolbar-opaque"));

    h->band->toolbarBackgroundNSColor(0);
    EXPECT_TRUE(box->isHidden());
    EXPECT_FALSE(effect->isHidden());

    // The header style asks for its own material.
    h->band->backgroundStyle(TWPartialToolbarTitlebarStyle::headerView);
    EXPECT_EQ(kx::ns::sendMessage(Handle(h->band->effectView()), "material").toInt(), 10);
    // The style is assigned again after the version changes so that the material is chosen anew:
    // the header style goes from 10 to 5, and titlebar gives 3.
    system("10.15");
    h->band->backgroundStyle(TWPartialToolbarTitlebarStyle::headerView);
    EXPECT_EQ(kx::ns::sendMessage(Handle(h->band->effectView()), "material").toInt(), 5);
    h->band->backgroundStyle(TWPartialToolbarTitlebarStyle::titlebar);
    EXPECT_EQ(kx::ns::sendMessage(Handle(h->band->effectView()), "material").toInt(), 3);

    // Before configuration nothing native is touched.
    auto bare = host(250, false);
    bare->band->toolbarBackgroundNSColor(std::int64_t(grey->handle()));
    // The colour is not kept for later either: an unconfigured band reads back 0.
    EXPECT_EQ(bare->band->toolbarBackgroundNSColor(), 0);
}

TEST_F(TWPartialToolbarTest, SavedOptionsAreOneDictionaryThatTheNextConfigurationApplies)
{
    {
        // The inner scope closes this first window, so the settings checked below come from
        // storage and not from a live toolbar.
        auto h = host();
        h->toolbar->nativeToolbar()->setDisplayMode(kx::ui::NativeToolbar::IconOnly);
        h->toolbar->nativeToolbar()->setSizeMode(kx::ui::NativeToolbar::Small);
        h->band->saveOptions();
    }
    // Read from the file by plistlib rather than through UserDefaults, which proves what is on
    // disk and not just what is held in memory.
    const QJsonObject stored = kxtest::plistlib::readWithTypes(kx::ns::UserDefaults::standard().path());
    const QJsonObject options = stored.value(QStringLiteral("TWPartialToolbar-scriptEditorToolbar.settings")).toObject();
    // The whole object is compared, so an extra key in the dictionary would fail as well.
    EXPECT_EQ(options, (QJsonObject{{QStringLiteral("toolbarDisplayMode"), 2}, {QStringLiteral("toolbarSizeMode"), 2}}));
    EXPECT_EQ(stored.value(QStringLiteral("__types__")).toObject().value(QStringLiteral("TWPartialToolbar-scriptEditorToolbar.settings")).toString(),
              QStringLiteral("dict"));

    // Same identifier, new toolbar: configureWithToolbar inside host() is what applies the stored
    // modes.
    auto again = host();
    EXPECT_EQ(again->toolbar->nativeToolbar()->displayMode(), kx::ui::NativeToolbar::IconOnly);
    EXPECT_EQ(again->toolbar->nativeToolbar()->sizeMode(), kx::ui::NativeToolbar::Small);

    // Values out of range are ignored; an empty identifier saves nothing.
    auto options2 = kx::ns::Dictionary::makeMutable();
    options2->setObject(kx::ns::Number::withInteger(9), QStringLiteral("toolbarDisplayMode"));
    options2->setObject(kx::ns::Number::withInteger(1), QStringLiteral("toolbarSizeMode"));
    // Replaces the stored IconOnly and Small, so neither can be what the third window picks up.
    // The 9 is dropped and the display mode stays at its default.
    kx::ns::UserDefaults::standard().setObject(options2, QStringLiteral("TWPartialToolbar-scriptEditorToolbar.settings"));
    auto third = host();
    EXPECT_EQ(third->toolbar->nativeToolbar()->displayMode(), kx::ui::NativeToolbar::DisplayModeDefault);
    EXPECT_EQ(third->toolbar->nativeToolbar()->sizeMode(), kx::ui::NativeToolbar::Regular);
    third->band->identifier.clear();
    // The dictionary stored above would still be found under this key, so it is removed before
    // saving. Whatever the last line finds could then only come from saveOptions.
    kx::ns::UserDefaults::standard().removeObjectForKey(QStringLiteral("TWPartialToolbar-scriptEditorToolbar.settings"));
    third->band->saveOptions();
    EXPECT_FALSE(kx::ns::UserDefaults::standard().objectForKey(QStringLiteral("TWPartialToolbar-scriptEditorToolbar.settings")));
}

TEST_F(TWPartialToolbarTest, TheBandDragsTheWindowButAContextualClickDoesNot)
{
    auto h = host();
    // Drags are compared with a starting count, so any made while the window was set up do not
    // matter.
    const int before = h->window->windowDragCount();
    QTest::mouseClick(h->band->widget(), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(h->window->windowDragCount(), before);
    // The Control key is Qt's Meta modifier here (Qt's Control is Command).
    QTest::mouseClick(h->band->widget(), Qt::LeftButton, Qt::MetaModifier, QPoint(10, 10));
    EXPECT_EQ(h->window->windowDragCount(), before);
    QTest::mouseClick(h->band->widget(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(h->window->windowDragCount(), before + 1);

    // With autoHide the band fades out when the pointer leaves and back in on a press.
    h->band->autoHide(true);
    // hide() fades only while autoHide is on. The same call is repeated below with it off, and
    // there the alpha stays at 1.
    h->band->hide();
    clock.advanceMilliseconds(400);
    EXPECT_EQ(kx::ui::appkit::viewAlpha(h->band->widget()), 0.0);
    h->band->Event_MouseDown(10, 10);
    clock.advanceMilliseconds(400);
    EXPECT_EQ(kx::ui::appkit::viewAlpha(h->band->widget()), 1.0);
    h->band->autoHide(false);
    h->band->hide();
    clock.advanceMilliseconds(400);
    EXPECT_EQ(kx::ui::appkit::viewAlpha(h->band->widget()), 1.0);
}

} // namespace
