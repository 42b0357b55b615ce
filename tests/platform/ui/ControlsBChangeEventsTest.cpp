// The change events of the choice, value and panel controls: raised by code
// as by the user, only when the value really changes, also while disabled.
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/controls/ScrollBar.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/TabPanel.h"
#include "tests/platform/ui/ControlsBSupport.h"

#include <QAbstractSlider>
#include <QPointer>

#include <functional>

namespace {

using namespace kx::ui;

// The fixture base supplies the window, add() to place a control in it, record() to log an event
// under a name, and the list of events that the checks read.
class ChangeEventsTest : public kxtest::ControlsBTest {};

TEST_F(ChangeEventsTest, CodeChangesRaiseTheChangeEventOnlyWhenTheValueChanges)
{
    struct Row {
        const char* control;
        const char* action;
        // Makes the row's control and then acts on it. The fixture comes in as an argument because
        // the helpers below place and record through it.
        std::function<void(ChangeEventsTest&)> run;
        // The exact names in the order they are raised; an empty list means the action must raise
        // nothing.
        QStringList raised;
    };
    // Each row gets a fresh control; popups and combo boxes have rows
    // "a", "b", "c" with "a" selected, sliders and scroll bars 0 … 100 at 50,
    // panels three pages showing page 0, segmented controls two segments.
    auto popup = [](ChangeEventsTest& t) {
        // Rows and choice are set before record() is called, so the events of this preparation are
        // not in the log. The other helpers keep the same order.
        auto* p = t.add(std::make_unique<PopupMenu>());
        p->AddRows({"a", "b", "c"});
        p->setListIndex(0);
        t.record(p->Change, "Change");
        return p;
    };
    // Logs two events, which makes their order visible: choosing another row raises TextChange
    // before Change. When setText("b") comes before choosing row 1, which is also "b", the text
    // does not change a second time and a single TextChange is expected.
    auto combo = [](ChangeEventsTest& t) {
        auto* c = t.add(std::make_unique<ComboBox>());
        c->AddRows({"a", "b", "c"});
        c->setListIndex(0);
        t.record(c->Change, "Change");
        t.record(c->TextChange, "TextChange");
        return c;
    };
    // The value is held within the range and the event follows the value held: 500 is kept as 100,
    // so setting 100 next is no change. Lowering the maximum to 20 pulls the value down from 50
    // and counts as a change.
    auto slider = [](ChangeEventsTest& t) {
        auto* s = t.add(std::make_unique<Slider>());
        s->setValue(50);
        t.record(s->ValueChanged, "ValueChanged");
        return s;
    };
    // Starts at 50 like the slider. A minimum of 60 lies above that and pushes the value up,
    // raising one event; new page and line steps leave the value alone and raise none.
    auto scrollBar = [](ChangeEventsTest& t) {
        auto* s = t.add(std::make_unique<ScrollBar>(), 10, 10, 16, 150);
        s->setValue(50);
        t.record(s->ValueChanged, "ValueChanged");
        return s;
    };
    // Nothing is chosen first, as page 0 is shown from the start. Inserting at 0 or removing page
    // 0 touches the shown page and raises Change, while appending a page or removing page 2 does
    // not.
    auto pages = [](ChangeEventsTest& t) {
        auto* p = t.add(std::make_unique<PagePanel>(3), 10, 10, 300, 200);
        t.record(p->Change, "Change");
        return p;
    };
    auto tabs = [](ChangeEventsTest& t) {
        auto* p = t.add(std::make_unique<TabPanel>(QStringList{"One", "Two", "Three"}), 10, 10, 300, 200);
        t.record(p->Change, "Change");
        return p;
    };
    // Action is recorded to show its absence: unlike the change events of the other controls, it
    // is not raised when code selects a segment.
    auto segments = [](ChangeEventsTest& t) {
        auto* s = t.add(std::make_unique<SegmentedControl>());
        s->AddSegment("Left");
        s->AddSegment("Right");
        t.record(s->Action, "Action");
        return s;
    };
    // For lists, the place of the selection counts as well as its row: with "a" selected at 0,
    // inserting "z" at 0 raises Change, while adding "d" at the end does not. Changing the text or
    // tag of the selected row is no change of selection. The rows capture the helpers by
    // reference, so they can be run only within this test.
    const Row rows[] = {
        {"PopupMenu", "select another row", [&](auto& t) { popup(t)->setListIndex(2); }, {"Change"}},
        {"PopupMenu", "select the selected row", [&](auto& t) { popup(t)->setSelectedRowIndex(0); }, {}},
        {"PopupMenu", "select none", [&](auto& t) { popup(t)->setListIndex(-1); }, {"Change"}},
        {"PopupMenu", "while disabled", [&](auto& t) { auto* p = popup(t); p->setEnabled(false); p->setListIndex(1); }, {"Change"}},
        {"PopupMenu", "insert above the selection", [&](auto& t) { popup(t)->InsertRow(0, "z"); }, {"Change"}},
        {"PopupMenu", "add a row below it", [&](auto& t) { popup(t)->AddRow("d"); }, {}},
        {"PopupMenu", "remove the selected row", [&](auto& t) { popup(t)->RemoveRowAt(0); }, {"Change"}},
        {"PopupMenu", "remove all rows", [&](auto& t) { popup(t)->RemoveAllRows(); }, {"Change"}},
        {"PopupMenu", "change a row's text or tag", [&](auto& t) { auto* p = popup(t); p->setRowValueAt(0, "A"); p->setRowTagAt(0, 7); }, {}},
        {"ComboBox", "select another row", [&](auto& t) { combo(t)->setListIndex(1); }, {"TextChange", "Change"}},
        {"ComboBox", "select the selected row", [&](auto& t) { combo(t)->setListIndex(0); }, {}},
        {"ComboBox", "set the text", [&](auto& t) { combo(t)->setText("typed"); }, {"TextChange"}},
        {"ComboBox", "set the same text", [&](auto& t) { combo(t)->setText("a"); }, {}},
        {"ComboBox", "select a row of the same text", [&](auto& t) { auto* c = combo(t); c->setText("b"); c->setListIndex(1); }, {"TextChange", "Change"}},
        {"Slider", "set the value", [&](auto& t) { slider(t)->setValue(70); }, {"ValueChanged"}},
        {"Slider", "set the same value", [&](auto& t) { slider(t)->setValue(50); }, {}},
        {"Slider", "set a value past the maximum (kept at 100)", [&](auto& t) { auto* s = slider(t); s->setValue(500); s->setValue(100); }, {"ValueChanged"}},
        {"Slider", "a maximum below the value moves it", [&](auto& t) { slider(t)->setMaximum(20); }, {"ValueChanged"}},
        {"Slider", "a maximum above it does not", [&](auto& t) { slider(t)->setMaximum(200); }, {}},
        {"Slider", "circular, while disabled", [&](auto& t) { auto* s = slider(t); s->setSliderType(Slider::Type::Circular); s->setEnabled(false); s->setValue(10); }, {"ValueChanged"}},
        {"ScrollBar", "set the value", [&](auto& t) { scrollBar(t)->setValue(0); }, {"ValueChanged"}},
        {"ScrollBar", "set the same value", [&](auto& t) { scrollBar(t)->setValue(50); }, {}},
        {"ScrollBar", "a minimum above the value moves it", [&](auto& t) { scrollBar(t)->setMinimum(60); }, {"ValueChanged"}},
        {"ScrollBar", "page and line steps", [&](auto& t) { auto* s = scrollBar(t); s->setPageStep(30); s->setLineStep(3); }, {}},
        {"PagePanel", "show another page", [&](auto& t) { pages(t)->setValue(2); }, {"Change"}},
        {"PagePanel", "show the shown page", [&](auto& t) { pages(t)->setSelectedPanelIndex(0); }, {}},
        {"PagePanel", "insert before the shown page", [&](auto& t) { pages(t)->Insert(0); }, {"Change"}},
        {"PagePanel", "append a page", [&](auto& t) { pages(t)->Append(); }, {}},
        {"PagePanel", "remove the shown page", [&](auto& t) { pages(t)->Remove(0); }, {"Change"}},
        {"PagePanel", "remove a later page", [&](auto& t) { pages(t)->Remove(2); }, {}},
        {"PagePanel", "while disabled", [&](auto& t) { auto* p = pages(t); p->setEnabled(false); p->setValue(1); }, {"Change"}},
        {"TabPanel", "show another tab", [&](auto& t) { tabs(t)->setValue(1); }, {"Change"}},
        {"TabPanel", "show the shown tab", [&](auto& t) { tabs(t)->setValue(0); }, {}},
        {"TabPanel", "caption changes", [&](auto& t) { tabs(t)->setCaption(1, "Deux"); }, {}},
        {"SegmentedControl", "select by code: no Action", [&](auto& t) { auto* s = segments(t); s->setSegmentSelected(1, true); s->setSelectedSegmentIndex(0); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.control) + ": " + row.action);
        // One fixture serves the whole table, so the events of the row before have to go first.
        events.clear();
        row.run(*this);
        // Compares the whole list, so an extra, missing or misplaced event fails the row, not just
        // a wrong name.
        EXPECT_EQ(events, row.raised);
    }
}

TEST_F(ChangeEventsTest, AHandlersExceptionReachesTheCodeThatSetTheValue)
{
    auto* slider = add(std::make_unique<Slider>());
    slider->ValueChanged.attach([](Control&) { throw kx::OutOfBoundsException(QStringLiteral("from the handler")); });
    // The exception passes out through setValue() to its caller instead of being caught on the
    // way.
    EXPECT_THROW(slider->setValue(3), kx::OutOfBoundsException);
    // The new value is not taken back when a handler throws, so a caller that catches the
    // exception finds the control already changed.
    EXPECT_EQ(slider->value(), 3) << "the value is set before its event";
}

TEST_F(ChangeEventsTest, AClosedControlsWidgetReportsNothingOnItsWayOut)
{
    auto* slider = add(std::make_unique<Slider>());
    window->Show();
    record(slider->ValueChanged, "ValueChanged");
    // A QPointer turns null when its widget is destroyed. The test can thus tell a widget that is
    // still waiting to be deleted from one that is gone, without going through the closed control.
    QPointer<QAbstractSlider> track = slider->activeSlider();
    // A step on the widget itself, as the user would make it, not through setValue(). It gives the
    // single event expected at the end and proves that the recorder hears the widget.
    slider->activeSlider()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    slider->Close();
    ASSERT_TRUE(track) << "the widget goes later, from the loop";
    // The widget is still alive and can still move, but after Close() its signal must no longer
    // reach the control's event.
    track->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Just the step before Close() is logged; a second entry would mean that the closed control
    // was still reporting.
    EXPECT_EQ(events, QStringList{"ValueChanged"});
}

} // namespace
