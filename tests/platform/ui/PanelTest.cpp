// Page and tab panels: a control on a page shows with it, keeps window
// coordinates inside the panel, and goes with its page.
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/TabPanel.h"
#include "tests/platform/ui/ControlsBSupport.h"

#include <QTabBar>
#include <QTest>

namespace {

using namespace kx::ui;

// Runs page and tab panels through their whole life: labels go onto pages through label(), pages
// change by setValue or by a click on the tab bar, and the Qt widgets are asked what is visible
// and where. Page indexes tie it together: inserting or removing a page shifts the later ones, and
// the tests follow both the labels' indexes and the panel's value through those shifts. An index
// of -1 means every page for a control, and no page at all for a panel's value.
class PanelTest : public kxtest::ControlsBTest {
public:
    // A label named after its page, at window coordinates inside the panel.
    Label* label(PagePanel* panel, const QString& name, int page, int left = 60, int top = 80)
    {
        // The label is handed over by unique_ptr, so the pointer that comes back does not own it.
        // The frame is set while the label still stands alone, which is why left and top are
        // window coordinates and not offsets into the panel.
        auto made = std::make_unique<Label>();
        made->setName(name);
        made->setText(name);
        made->setFrame(left, top, 80, 20);
        if (page < 0)
            return panel->addControl(std::move(made));
        // Pages count from 0. The branch above takes a negative page to mean no page in
        // particular, and such a label later answers -1 to panelIndexOf.
        return panel->addControlToPage(std::move(made), page);
    }
    // A control without a widget counts as not shown. Qt's isVisible is also false when a parent
    // widget is hidden, so a label on a hidden page reads as hidden whatever its own flag says.
    static bool shown(Control* control) { return control->widget() && control->widget()->isVisible(); }
    // Where a control's widget lies in the window's content.
    QPoint inWindow(Control* control) const { return control->widget()->mapTo(window->contentWidget(), QPoint(0, 0)); }
};

TEST_F(PanelTest, AControlOnAPageShowsWithItsPageOnly)
{
    for (const bool tabs : {false, true}) {
        SCOPED_TRACE(tabs ? "tab panel" : "page panel");
        // Both branches end up as a PagePanel pointer, so the rest of the loop uses nothing that
        // only a tab panel has.
        PagePanel* panel = tabs ? add(std::make_unique<TabPanel>(QStringList{"One", "Two", "Three"}), 20, 30, 400, 300)
                                : add(std::make_unique<PagePanel>(3), 20, 30, 400, 300);
        Label* first = label(panel, "first", 0);
        Label* second = label(panel, "second", 1, 70, 90);
        // The panel spans 20 to 420 across and 30 to 330 down, so this 80 by 20 label at (300,
        // 280) still lies inside it.
        Label* everywhere = label(panel, "everywhere", -1, 300, 280);
        window->Show();

        struct Step {
            int value;
            bool first, second;
        };
        // Page 2 has no label of its own, so only the label on every page remains there. The
        // return to 0 checks that a page once hidden can show again.
        for (const Step& step : {Step{0, true, false}, Step{1, false, true}, Step{2, false, false}, Step{0, true, false}}) {
            panel->setValue(step.value);
            EXPECT_EQ(shown(first), step.first) << step.value;
            EXPECT_EQ(shown(second), step.second) << step.value;
            EXPECT_TRUE(shown(everywhere));
        }
        // A control on a hidden page stays hidden when code shows it.
        second->setVisible(false);
        // The panel is back on page 0 while this label sits on page 1. Its own flag turns true,
        // which visible() reports, but the widget has to wait for its page.
        second->setVisible(true);
        EXPECT_FALSE(shown(second));
        EXPECT_TRUE(second->visible());

        // Window coordinates, whatever the panel's frame and tabs.
        EXPECT_EQ(inWindow(first), QPoint(60, 80));
        EXPECT_EQ(inWindow(everywhere), QPoint(300, 280));
        panel->setValue(1);
        EXPECT_EQ(inWindow(second), QPoint(70, 90));
        EXPECT_EQ(panel->panelIndexOf(*second), 1);
        EXPECT_EQ(panel->panelIndexOf(*everywhere), -1);

        // Moving the panel moves what is on its pages.
        panel->setLeft(40);
        // The panel goes from 20 to 40, so the label goes from 70 to 90 with it; its top stays at
        // 90.
        EXPECT_EQ(second->left(), 90);
        EXPECT_EQ(inWindow(second), QPoint(90, 90));

        // Disabling the panel disables what is on it.
        panel->setEnabled(false);
        // The label itself was never disabled: Qt reports a widget as disabled when its parent is.
        EXPECT_FALSE(second->widget()->isEnabled());
        // Both rounds use the same window, so this panel is closed before the next one is added.
        panel->Close();
    }
}

TEST_F(PanelTest, TheUserChoosesATab)
{
    auto* panel = add(std::make_unique<TabPanel>(QStringList{"General", "Code Signing", "Associations"}), 10, 10, 420, 300);
    Label* onLast = label(panel, "last", 2);
    window->Show();
    record(panel->Change, "Change");
    QTabBar* bar = static_cast<TabPanel*>(panel)->tabBar();
    ASSERT_EQ(bar->count(), 3);
    EXPECT_EQ(bar->tabText(1), "Code Signing");
    // tabRect is in the tab bar's own coordinates, the same ones mouseClick expects for the bar.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(panel->value(), 2);
    EXPECT_EQ(events, QStringList{"Change"});
    EXPECT_TRUE(shown(onLast));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(events, QStringList{"Change"}) << "the shown tab again changes nothing";

    // Code moves the tab bar along without a second report.
    panel->setValue(0);
    EXPECT_EQ(bar->currentIndex(), 0);
    // The second entry comes from setValue itself. If the bar's move to tab 0 were reported back
    // as a choice, there would be three.
    EXPECT_EQ(events, (QStringList{"Change", "Change"}));
    EXPECT_EQ(kx::ns::NativeHandles::classOf(panel->handle())->name(), "NSTabView");
}

TEST_F(PanelTest, PagesComeAndGoWithTheirControls)
{
    auto* panel = add(std::make_unique<TabPanel>(QStringList{"Icons", "Add Files", "Translations"}), 10, 10, 420, 300);
    Label* icons = label(panel, "icons", 0);
    Label* files = label(panel, "files", 1);
    Label* translations = label(panel, "translations", 2);
    window->Show();
    panel->setValue(2);
    QStringList closed;
    // Attached before the page is removed, because the event is raised during that removal.
    files->Closing.attach([&](Control&) { closed << QStringLiteral("files"); });

    // Pages 1 and 2 become 2 and 3, so the value has to go from 2 to 3 for the same page to stay
    // up.
    panel->Insert(1, "Modify Files");
    EXPECT_EQ(panel->PanelCount(), 4);
    EXPECT_EQ(panel->Caption(1), "Modify Files");
    EXPECT_EQ(panel->tabBar()->tabText(1), "Modify Files");
    EXPECT_EQ(panel->panelIndexOf(*files), 2) << "later pages move up";
    EXPECT_EQ(panel->value(), 3) << "the shown page stays shown";
    EXPECT_TRUE(shown(translations));

    // Index 2 is now "Add Files", the page holding the files label. "Translations" drops from 3 to
    // 2 and the value drops with it.
    panel->Remove(2);
    EXPECT_EQ(closed, QStringList{"files"}) << "the controls of a removed page close";
    // The label is still read after its page is gone, so closing a control must not destroy it at
    // once.
    EXPECT_TRUE(files->isClosed());
    EXPECT_EQ(panel->panelIndexOf(*translations), 2);
    EXPECT_EQ(panel->value(), 2);
    EXPECT_EQ(panel->Caption(2), "Translations");
    EXPECT_TRUE(shown(translations));

    // This time the page removed is both the shown one and the last, so no later page can take
    // over its index.
    panel->Remove(2);
    EXPECT_EQ(panel->value(), 1) << "removing the last page shows the one before";
    EXPECT_EQ(panel->tabBar()->count(), 2);
    panel->Remove(1);
    panel->Remove(0);
    EXPECT_EQ(panel->value(), -1);
    EXPECT_TRUE(icons->isClosed());

    // The panel has no pages left, so even index 0 is outside, and inserting at 1 would leave a
    // gap before it.
    const std::function<void()> outside[] = {
        [&] { panel->setValue(0); },
        [&] { panel->Remove(0); },
        [&] { panel->Insert(1); },
        [&] { panel->Caption(0); },
    };
    for (const auto& call : outside)
        EXPECT_THROW(call(), kx::OutOfBoundsException);
    panel->Append("Again");
    EXPECT_EQ(panel->value(), 0) << "the first page of an empty panel shows";
}

TEST_F(PanelTest, AContainerEmbedsOnAPageAndControlsMoveBetweenPages)
{
    auto* panel = add(std::make_unique<PagePanel>(4), 0, 40, 500, 360);
    window->Show();
    auto* page = new ContainerControl;
    auto* inside = page->addControl(std::make_unique<Label>());
    inside->setFrame(5, 5, 60, 20);
    // The container is filled before it is embedded. It lands on page 1 at (0, 60), so the label
    // at (5, 5) inside it appears at (5, 65) in the window.
    panel->EmbedWithinPanel(*page, 1, 0, 60, 500, 300);
    EXPECT_EQ(page->parent(), panel);
    EXPECT_EQ(panel->panelIndexOf(*page), 1);
    EXPECT_FALSE(shown(page));
    panel->setValue(1);
    EXPECT_TRUE(shown(page));
    EXPECT_EQ(inWindow(inside), QPoint(5, 65)) << "the container's own coordinates start at its corner";

    // A placed control moves to another page and keeps its place.
    Label* moving = label(panel, "moving", 1, 100, 100);
    // Page 1 is the one showing, so moving the label to page 3 hides it straight away.
    panel->setPanelIndex(*moving, 3);
    EXPECT_FALSE(shown(moving));
    panel->setValue(3);
    EXPECT_TRUE(shown(moving));
    EXPECT_EQ(inWindow(moving), QPoint(100, 100));
    // The -1 that panelIndexOf reports is also accepted here, and takes the label off its single
    // page.
    panel->setPanelIndex(*moving, -1);
    panel->setValue(0);
    EXPECT_TRUE(shown(moving)) << "on every page";
}

} // namespace
