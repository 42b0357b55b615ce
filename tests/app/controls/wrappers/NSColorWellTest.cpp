// The canvas that hosts a native colour well: values before and after Open,
// the shared panel feeding the active well only, the panel's alpha, resizing
// and Close.
#include "app/controls/wrappers/NSColorWell.h"

#include "tests/app/controls/wrappers/HostedFixture.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NativeColorWell.h"
#include "platform/ui/appkit/NativeView.h"

#include <QColorDialog>

namespace {

using kx::ns::Handle;
using kx::ui::appkit::NSColorWellWidget;

// Drives colour wells placed in a real window and checks them from both sides, through the
// canvas's properties and through the native widget behind its handle. A test places its wells and
// attaches its handlers first and then shows the window, since showing raises Open and brings the
// native well into being. Changes are counted in the test's own variables, so a pick in the panel
// can be told from a colour set by code.
class NSColorWellTest : public kxtest::HostedTest {
protected:
    // The window takes ownership and the returned pointer is borrowed. The handler keeps a
    // reference to changes, so the counter must live as long as a colour change can still be
    // raised.
    NSColorWell* place(kx::ui::Window& win, int& changes, int left = 10)
    {
        auto* well = win.addControl(std::make_unique<NSColorWell>());
        well->setFrame(left, 10, 44, 24);
        well->colorChangedEvent.attach([&changes](NSColorWell&) { ++changes; });
        return well;
    }
    static NSColorWellWidget* native(const NSColorWell& well)
    {
        return dynamic_cast<NSColorWellWidget*>(kx::ui::appkit::viewOfHandle(Handle(well.NSColorWellHandle())));
    }
};

TEST_F(NSColorWellTest, ColoursBeforeOpenAreLostAndAfterOpenRoundTrip)
{
    auto win = window();
    int changes = 0;
    NSColorWell* well = place(*win, changes);
    EXPECT_EQ(well->NSColorValue(), 0);
    // Both calls come before the native well exists: the write is dropped and activate leaves the
    // well inactive.
    well->radoColor(kx::Color{10, 20, 30, 0});
    well->activate();
    EXPECT_FALSE(well->active());
    int opened = 0;
    well->Open.attach([&](NSColorWell& sender) {
        ++opened;
        EXPECT_NE(sender.NSColorWellHandle(), 0);
    });
    win->Show();
    ASSERT_EQ(opened, 1);
    ASSERT_NE(native(*well), nullptr);
    // The colour set before Open never reached the well.
    EXPECT_NE(well->radoColor(), (kx::Color{10, 20, 30, 0}));

    well->radoColor(kx::Color{200, 40, 60, 0});
    EXPECT_EQ(well->radoColor(), (kx::Color{200, 40, 60, 0}));
    // Holding the Ref keeps the colour alive while it is passed and compared as a plain integer
    // handle.
    kx::ns::Ref<kx::ui::appkit::NSColor> blue = kx::ui::appkit::NSColor::rgb(0, 0, 1);
    well->NSColorValue(std::int64_t(kx::ns::handleOf(blue.get())));
    EXPECT_EQ(well->NSColorValue(), std::int64_t(kx::ns::handleOf(blue.get())));
    // Native components run from 0 to 1 and read back scaled to 255, so blue 1 becomes 255.
    EXPECT_EQ(well->radoColor(), (kx::Color{0, 0, 255, 0}));
    EXPECT_EQ(changes, 0);   // set by code
    screenshot(win->widget(), QStringLiteral("hosted-colour-well"));
}

TEST_F(NSColorWellTest, ThePanelFeedsOnlyTheActiveWell)
{
    auto win = window();
    int first = 0;
    int second = 0;
    NSColorWell* a = place(*win, first, 10);
    NSColorWell* b = place(*win, second, 80);
    win->Show();
    QColorDialog* panel = NSColorWellWidget::sharedPanel();

    a->activate();
    EXPECT_TRUE(a->active());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->isModal());
    // Setting the dialog's colour stands in for a pick by the user. A different colour at each
    // step shows which well took which pick.
    panel->setCurrentColor(QColor(255, 0, 0));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(a->radoColor(), (kx::Color{255, 0, 0, 0}));

    // Activating one well deactivates the other.
    b->activate();
    EXPECT_FALSE(a->active());
    EXPECT_TRUE(b->active());
    panel->setCurrentColor(QColor(0, 255, 0));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(a->radoColor(), (kx::Color{255, 0, 0, 0}));
    EXPECT_EQ(b->radoColor(), (kx::Color{0, 255, 0, 0}));

    // A disabled well takes no colour.
    b->enabled(false);
    EXPECT_FALSE(b->active());
    panel->setCurrentColor(QColor(0, 0, 255));
    EXPECT_EQ(second, 1);

    NSColorWell::showsAlpha(false);
    EXPECT_FALSE(panel->testOption(QColorDialog::ShowAlphaChannel));
    NSColorWell::showsAlpha(true);
    EXPECT_TRUE(panel->testOption(QColorDialog::ShowAlphaChannel));
    // The panel is shared by the wells and does not belong to this window, so it is hidden here
    // rather than left open for later tests.
    panel->hide();
}

TEST_F(NSColorWellTest, ResizingFollowsBothSidesAndCloseLeavesNoEntry)
{
    auto win = window();
    int changes = 0;
    NSColorWell* well = place(*win, changes);
    int closed = 0;
    well->Closing.attach([&](NSColorWell&) { ++closed; });
    win->Show();
    well->setWidth(60);
    well->setHeight(30);
    // The geometry is relative to the canvas, hence origin 0,0 although the canvas itself sits at
    // 10,10 in the window.
    EXPECT_EQ(native(*well)->geometry(), QRect(0, 0, 60, 30));

    // Saved before Close, which resets myDelegate to 0; the old number is needed to search the map
    // afterwards.
    const std::int64_t delegate = well->myDelegate();
    // Counts matches instead of stopping at the first, so a delegate registered twice would show
    // as 2.
    auto entries = [&] {
        int count = 0;
        for (const auto& entry : NSColorWell::forwardingMap()->map())
            count += entry.handle == delegate ? 1 : 0;
        return count;
    };
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(kx::ns::NativeHandles::classOf(Handle(delegate))->name(), QStringLiteral("TWColorWellDelegate"));
    well->Close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(well->myDelegate(), 0);
}

} // namespace
