// The sidebar: its native view one point short of the right edge, the tint
// colours by appearance and active state with the separator column beside
// them, every sidebar hearing the preference through the bus once per post,
// the controls' place with vibrancy and tint, the window drag from the
// chrome-high top strip, and no bus registration after Close.
#include "app/controls/wrappers/TWSidebar.h"
#include "app/controls/wrappers/NSVisualEffectView.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/DocumentWindows.h"

#include "tests/app/controls/wrappers/EffectViewFixture.h"

#include "platform/ui/controls/Label.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSVisualEffectView.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/bridge/Foundation.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

namespace {

// The tests put sidebars into the fixture's window, change the tint preference, the appearance or
// the active window, and read the outcome from the native view's messages, from the bus's
// reference counts or from pixels of a rendered image. Tint changes are posted and not applied on
// the spot, so a test calls deliver() before it checks what a post should have changed. The
// helpers in the class create the controls and switch between light and dark; a dark setting stays
// until it is switched back.
class TWSidebarTest : public kxtest::EffectViewTest {
protected:
    TWSidebar* addSidebar(int left = 0, int top = 0, int width = 222, int height = 300)
    {
        // The window takes the unique_ptr and hands back a plain pointer, so a test must not
        // delete the sidebar it gets.
        auto* sidebar = window->addControl(std::make_unique<TWSidebar>());
        sidebar->setFrame(left, top, width, height);
        return sidebar;
    }
    kx::ui::Label* addLabel(TWSidebar* sidebar, int top, const QString& text)
    {
        auto label = std::make_unique<kx::ui::Label>();
        label->setText(text);
        // The left edge counts from the sidebar's own, so a sidebar at 200 would get its label at
        // 220. The top is used as given, which fits the labelled sidebars here because they all
        // start at 0.
        label->setFrame(sidebar->left() + 20, top, 150, 20);
        return sidebar->addControl(std::move(label));
    }
    bool hidden(kx::ns::Handle view) { return kx::ns::sendMessage(view, "isHidden").toBool(); }
    // The ASSERT macros need a void function. A failure leaves only this helper, before the
    // refresh, and the calling test goes on.
    void setDark(bool dark)
    {
        // Light has no value of its own: it is the absence of AppleInterfaceStyle, so the key is
        // removed instead of being set to another word.
        auto globals = kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"));
        if (dark)
            ASSERT_TRUE(globals->setObject(kx::ns::String::make(QStringLiteral("Dark")), QStringLiteral("AppleInterfaceStyle")));
        else
            ASSERT_TRUE(globals->removeObjectForKey(QStringLiteral("AppleInterfaceStyle")));
        // Must come after the write, because the refresh is what makes the theme take up the
        // changed preference.
        kx::ui::Theme::instance().refresh();
        // What the application's handling of an appearance change does.
        macOSThemeColors::needsUpdating = true;
    }
};

TEST_F(TWSidebarTest, NativeViewLeavesTheSeparatorColumnAndFollowsTheSidebar)
{
    auto* sidebar = addSidebar();
    window->Show();
    const kx::ns::Handle effect = sidebar->NSVisualEffectViewHandle;
    // Fatal, because every message below goes to this handle and would tell nothing if it were 0.
    ASSERT_NE(effect, 0u);
    // 222 points of sidebar minus one leave a view 221 wide, covering columns 0 to 220; column 221
    // is kept for the separator.
    EXPECT_EQ(kx::ns::sendMessage(effect, "frame").toRectF(), QRectF(0, 0, 221, 300));
    EXPECT_EQ(kx::ns::sendMessage(effect, "material").toInt(), 7);
    EXPECT_EQ(kx::ns::sendMessage(effect, "state").toInt(), 0);
    EXPECT_EQ(kx::ns::sendMessage(effect, "blendingMode").toInt(), 0);
    EXPECT_EQ(subviews(sidebar->handle()).value(0), effect) << "below everything";
    EXPECT_FALSE(hidden(effect));
    EXPECT_EQ(bus->referenceCount(QLatin1String(TWSidebar::kTintValueChanged)), 1);
    EXPECT_EQ(bus->referenceCount(QLatin1String(TWSidebar::kAccessibilityOptionsChanged)), 1);
    // Only the sidebar is resized. The native view has to take the new height by itself and still
    // keep its width at 221.
    sidebar->setHeight(400);
    EXPECT_EQ(kx::ns::sendMessage(effect, "frame").toRectF(), QRectF(0, 0, 221, 400));
}

TEST_F(TWSidebarTest, MaterialBefore1011IsAppearanceBased)
{
    // The version is set before the sidebar exists, so that its view is made under 10.10 and gets
    // material 0, against 7 in the test above.
    startAt(QStringLiteral("10.10"));
    auto* sidebar = addSidebar();
    window->Show();
    EXPECT_EQ(kx::ns::sendMessage(sidebar->NSVisualEffectViewHandle, "material").toInt(), 0);
}

TEST_F(TWSidebarTest, TintsByAppearanceAndActiveStateBesideTheSeparatorColumn)
{
    auto* sidebar = addSidebar(0, 0, 222, 300);
    TWSidebar::setTintSidebar(true);
    window->Show();
    deliver();
    // With the effect view still visible the pixels below could come from its material and not
    // from the tint, so the test stops here if it is not hidden.
    ASSERT_TRUE(hidden(sidebar->NSVisualEffectViewHandle));

    // This window is there only to take the active state away from the sidebar's window.
    auto inactive = std::make_shared<kx::ui::Window>();
    inactive->setBounds(600, 100, 100, 100);
    inactive->Show();
    struct Case {
        const char* what;
        bool dark, active;
        QColor tint;
    };
    // Each row changes just one flag from the row before, so the sidebar is seen going active,
    // then dark, then inactive, without being rebuilt.
    const Case cases[] = {
        {"light, inactive", false, false, QColor(230, 230, 230)},
        {"light, active", false, true, QColor(212, 222, 229)},
        {"dark, active", true, true, QColor(26, 33, 42)},
        {"dark, inactive", true, false, QColor(25, 25, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setDark(c.dark);
        QApplication::setActiveWindow(c.active ? window->widget() : inactive->widget());
        ASSERT_EQ(sidebar->active(), c.active);
        const QImage image = content();
        // The index comes from the element's address, giving files 0 to 3. This works only while
        // the loop variable is a reference into the array.
        screenshot(window->contentWidget(), QStringLiteral("sidebar-tint-%1").arg(int(&c - cases)));
        EXPECT_EQ(image.pixelColor(0, 0), c.tint);
        EXPECT_EQ(image.pixelColor(220, 150), c.tint) << "the tint stops one point short";
        // The separator's colour varies with the case, so it is sampled at the top and then
        // compared at the first, middle and last row, where it must be the same and differ from
        // the tint.
        const QColor line = image.pixelColor(221, 0);
        EXPECT_NE(line, c.tint);
        for (int y : {0, 150, 299})
            EXPECT_EQ(image.pixelColor(221, y), line) << "one separator column, y " << y;
        EXPECT_EQ(image.pixelColor(222, 150), QColor(Qt::white)) << "nothing beyond the sidebar";
    }
    // The last case leaves the dark appearance set, while the separator colour expected here is
    // the one for light.
    setDark(false);
    EXPECT_TRUE(near(content().pixelColor(221, 10), separatorOnWhite()));
}

TEST_F(TWSidebarTest, UntintedShowsTheMaterialAndTheSeparator)
{
    auto* sidebar = addSidebar();
    addLabel(sidebar, 40, QStringLiteral("Signing"));
    addLabel(sidebar, 70, QStringLiteral("Entitlements"));
    window->Show();
    const QImage image = screenshot(window->contentWidget(), QStringLiteral("sidebar-material"));
    // Material 7 is the number the native view reports in the first test. Its colour is asked from
    // the widget class, so the check holds if that colour is changed.
    const QColor material = kx::ui::toQColor(kx::ui::appkit::NSVisualEffectViewWidget::materialColor(7));
    EXPECT_EQ(image.pixelColor(5, 5), material);
    EXPECT_EQ(image.pixelColor(220, 290), material);
    EXPECT_TRUE(near(image.pixelColor(221, 150), separatorOnWhite()));
}

TEST_F(TWSidebarTest, EverySidebarHearsEachPostOnce)
{
    auto* left = addSidebar(0, 0, 150, 300);
    auto* right = addSidebar(200, 0, 150, 300);
    window->Show();
    int leftChanged = 0, rightChanged = 0;
    left->tintChanged.attach([&](TWSidebar&) { ++leftChanged; });
    right->tintChanged.attach([&](TWSidebar&) { ++rightChanged; });
    EXPECT_TRUE(left->IsEventImplemented(QStringLiteral("tintChanged")));
    EXPECT_FALSE(left->IsEventImplemented(QStringLiteral("MouseDown"))) << "the class's own";

    // The setter is static and names no sidebar; both hear of the change through the bus.
    TWSidebar::setTintSidebar(true);
    EXPECT_EQ(leftChanged, 0) << "delivered later, from the loop";
    deliver();
    EXPECT_EQ(leftChanged, 1);
    EXPECT_EQ(rightChanged, 1);
    EXPECT_TRUE(hidden(left->NSVisualEffectViewHandle));
    EXPECT_TRUE(hidden(right->NSVisualEffectViewHandle));
    EXPECT_TRUE(Foundation::NSUserDefaults_standard()->boolForKey(QLatin1String(TWSidebar::kTintKey)));

    // The same value again still posts; two posts, two events each.
    TWSidebar::setTintSidebar(true);
    TWSidebar::setTintSidebar(false);
    deliver();
    // One event from before plus two posts make 3. The first post repeats the current value and
    // both wait in the queue together, yet neither is dropped or merged.
    EXPECT_EQ(leftChanged, 3);
    EXPECT_EQ(rightChanged, 3);
    EXPECT_FALSE(hidden(left->NSVisualEffectViewHandle));

    // The system's accessibility options, as the bus re-posts them.
    twNotificationCenter::send(QLatin1String(TWSidebar::kAccessibilityOptionsChanged));
    twNotificationCenter::send(QStringLiteral("app.appearanceChanged"));
    deliver();
    // Two names were posted but the count goes only from 3 to 4, so the appearance post adds no
    // tintChanged of its own.
    EXPECT_EQ(leftChanged, 4);

    // Closed: off the bus.
    right->Close();
    TWSidebar::setTintSidebar(true);
    deliver();
    EXPECT_EQ(leftChanged, 5);
    // The right sidebar stays at the 4 it had before Close, while the left one goes on to 5.
    EXPECT_EQ(rightChanged, 4);
}

TEST_F(TWSidebarTest, ControlsFollowVibrancyAndTint)
{
    auto* sidebar = addSidebar();
    sidebar->setUseVibrancy(true);
    addLabel(sidebar, 40, QStringLiteral("One"));
    addLabel(sidebar, 70, QStringLiteral("Two"));
    TWSidebar::setTintSidebar(true);
    window->Show();
    deliver();
    // The handles are taken in the order of controls(), and the comparisons below demand that same
    // order of the native subviews after each move.
    QList<kx::ns::Handle> labels;
    for (kx::ui::Control* c : sidebar->controls())
        labels << c->handle();
    const kx::ns::Handle canvas = sidebar->handle();
    const kx::ns::Handle effect = sidebar->NSVisualEffectViewHandle;
    EXPECT_EQ(subviews(canvas), (QList<kx::ns::Handle>{effect} + labels)) << "tinted: on the sidebar's own view";

    TWSidebar::setTintSidebar(false);
    deliver();
    EXPECT_EQ(subviews(effect), labels) << "untinted with vibrancy: inside the effect view, in order";
    EXPECT_EQ(subviews(canvas), QList<kx::ns::Handle>{effect});

    sidebar->setUseVibrancy(false);
    // No deliver() comes before this check: the vibrancy setter moves the controls at once, unlike
    // the tint setter, which works through a post.
    EXPECT_EQ(subviews(canvas), (QList<kx::ns::Handle>{effect} + labels));
    EXPECT_FALSE(hidden(effect)) << "the vibrancy setter leaves the native view alone";
}

TEST_F(TWSidebarTest, TopStripAsHighAsTheChromeDragsTheWindow)
{
    auto* sidebar = addSidebar();
    window->Show();
    auto* main = qobject_cast<QMainWindow*>(window->widget());
    ASSERT_NE(main, nullptr);
    const int bare = int(Tarnkit::NSWIndow_chromeHeight(window->handle()));
    auto* bar = new QToolBar(main);
    // The toolbar fills whatever the bare chrome lacks to reach 28. With a bare height of 22, for
    // example, it would be 6 high.
    bar->setFixedHeight(28 - bare);
    main->addToolBar(Qt::TopToolBarArea, bar);
    bar->show();
    // The clicks below rely on this height: y 10 lies inside the strip and y 40 beneath it.
    ASSERT_EQ(Tarnkit::NSWIndow_chromeHeight(window->handle()), 28.0);
    int mouseDowns = 0;
    // The sidebar handles MouseDown itself for the window drag, so attaching an outside handler is
    // refused with an exception.
    EXPECT_THROW(sidebar->MouseDown.attach([&](kx::ui::Control&, int, int) { return ++mouseDowns, true; }),
                 kx::ui::EventHandlerException);

    QTest::mousePress(sidebar->widget(), Qt::LeftButton, {}, QPoint(50, 10));
    QTest::mouseRelease(sidebar->widget(), Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_EQ(window->windowDragCount(), 1);
    QTest::mousePress(sidebar->widget(), Qt::LeftButton, {}, QPoint(50, 40));
    QTest::mouseRelease(sidebar->widget(), Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_EQ(window->windowDragCount(), 1) << "below the chrome: no drag";
}

TEST_F(TWSidebarTest, WithoutANativeViewOnlyTheDrawingIsLeft)
{
    // A system that cannot make the view: "alloc" answers nil.
    const kx::ns::Class* meta = kx::ns::Class::named(QStringLiteral("NSVisualEffectView"))->metaclass();
    // alloc is a class message, so it is replaced on the metaclass. The earlier implementation is
    // kept to be put back afterwards.
    const kx::ns::Implementation alloc =
        meta->replaceMethod("alloc", [](kx::ns::Handle, const QByteArray&, const QVariantList&) { return QVariant(); });
    auto* sidebar = addSidebar(0, 0, 150, 300);
    addLabel(sidebar, 40, QStringLiteral("Stays"));
    auto* effect = window->addControl(std::make_unique<NSVisualEffectView>());
    effect->setFrame(200, 10, 100, 40);
    int opened = 0;
    sidebar->Open.attach([&](kx::ui::Control&) { ++opened; });
    effect->Open.attach([&](kx::ui::Control&) { ++opened; });
    TWSidebar::setTintSidebar(true);
    window->Show();
    deliver();
    // Restored before the first check, so that no failing check can leave later tests without
    // native views.
    meta->replaceMethod("alloc", alloc);

    EXPECT_EQ(sidebar->NSVisualEffectViewHandle, 0u);
    EXPECT_EQ(effect->NSVisualEffectViewHandle, 0u);
    EXPECT_EQ(opened, 0) << "no Open without the native view";
    EXPECT_EQ(bus->referenceCount(QLatin1String(TWSidebar::kTintValueChanged)), -1) << "never on the bus";
    // These setters run with a native handle of 0. The label must remain the sidebar's only
    // subview after them.
    sidebar->setUseVibrancy(true);
    effect->setUseVibrancy(true);
    effect->setMaterial(AppKit::NSVisualEffectMaterialValue::sidebar);
    EXPECT_EQ(subviews(sidebar->handle()), QList<kx::ns::Handle>{sidebar->controls().front()->handle()});
    const QImage image = content();
    const QColor tint = kx::ui::toQColor(TWSidebar::tintColor(false, sidebar->active()));
    EXPECT_EQ(image.pixelColor(10, 10), tint) << "the tint is still drawn";
    // This sidebar is 150 wide, so the tint ends at column 148 and the separator takes column 149,
    // even with no native view beside it.
    EXPECT_EQ(image.pixelColor(148, 10), tint);
    EXPECT_NE(image.pixelColor(149, 10), tint) << "and the separator";
}

} // namespace
