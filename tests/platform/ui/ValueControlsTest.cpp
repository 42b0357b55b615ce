// What the user does to combo boxes, segmented controls, sliders and scroll
// bars, and the shapes and ranges those controls keep.
#include "platform/foundation/Runtime.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/NativeScroller.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/controls/ScrollBar.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/Slider.h"
#include "tests/platform/ui/ControlsBSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDial>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolTip>

#include <functional>

namespace {

using namespace kx::ui;

// Drives the value controls the way a user would, through the Qt widget behind the control, and
// then checks what the control itself reports. A test adds a control to the fixture's window,
// shows the window and lets record() append the names of raised events to the shared events list,
// which it then compares in order. Recording begins after the set-up calls, or events is cleared
// first, so that set-up adds nothing to the expected list. Changes made by code are checked as
// well: rows removed, a range shortened, a frame reshaped. Indexes outside the rows or segments
// must throw OutOfBoundsException.
class ValueControlsTest : public kxtest::ControlsBTest {};

// ---- combo box ----

TEST_F(ValueControlsTest, ComboBoxTypingCompletesFromTheRowsWhenAllowed)
{
    // One round of typing into a fresh combo box whose rows are English, French and German.
    struct Row {
        bool autoComplete;
        const char* typed;
        const char* text;   // the text afterwards
    };
    // The match ignores case: "GE" finds "German" and gains only "rman", while "fr" finds "French"
    // and gains "ench". "x" begins no row, so it stays alone, as does "fr" with completion turned
    // off.
    const Row rows[] = {
        // Completion keeps what was typed as typed and adds the rest.
        {true, "fr", "french"},
        {true, "GE", "GErman"},
        {true, "x", "x"},
        {false, "fr", "fr"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        auto* combo = add(std::make_unique<ComboBox>());
        combo->AddRows({"English", "French", "German"});
        combo->setAllowAutoComplete(row.autoComplete);
        combo->setHint("Language Code");
        window->Show();
        // The list outlives a round of this loop, so events from the previous combo box would
        // otherwise satisfy the checks below.
        events.clear();
        record(combo->TextChange, "TextChange");
        record(combo->Change, "Change");
        auto* edit = static_cast<QComboBox*>(combo->widget())->lineEdit();
        EXPECT_EQ(edit->placeholderText(), "Language Code");
        // Completion serves the widget that has the focus.
        QApplication::setActiveWindow(window->widget());
        combo->widget()->setFocus();
        QTest::keyClicks(edit, QString::fromUtf8(row.typed));
        EXPECT_EQ(combo->text(), row.text);
        EXPECT_EQ(combo->listIndex(), -1) << "typing selects no row";
        EXPECT_FALSE(events.isEmpty());
        // Change belongs to the selected row, and completion must not select one even when the
        // finished text spells a row, as "french" does.
        EXPECT_FALSE(events.contains("Change"));
        combo->Close();
    }
}

// A row added with two arguments has a value, which becomes the text, and a tag, which is just
// carried along: picking row 1 gives the text "fr" while "French" is read back through RowTagAt.
TEST_F(ValueControlsTest, ComboBoxPickingARowSetsTheTextThenTheIndex)
{
    auto* combo = add(std::make_unique<ComboBox>());
    combo->AddRow("en", QStringLiteral("English"));
    combo->AddRow("fr", QStringLiteral("French"));
    window->Show();
    record(combo->TextChange, "TextChange");
    record(combo->Change, "Change");
    auto* box = static_cast<QComboBox*>(combo->widget());
    box->setCurrentIndex(1);   // as the list does when the user picks
    // The order matters to a handler of Change: the text has already been replaced by the time it
    // runs.
    EXPECT_EQ(events, (QStringList{"TextChange", "Change"}));
    EXPECT_EQ(combo->text(), "fr");
    EXPECT_EQ(combo->selectedRowValue(), "fr");
    EXPECT_EQ(combo->RowTagAt(1).toString(), "French");
    EXPECT_EQ(kx::ns::NativeHandles::classOf(combo->handle())->name(), "NSComboBox");
    // Two rows make 0 and 1 the valid indexes, so 2 is the first one past the end.
    EXPECT_THROW(combo->RowValueAt(2), kx::OutOfBoundsException);

    // Rows removed by code: the widget follows, the text stays.
    events.clear();
    combo->RemoveAllRows();
    EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(combo->text(), "fr");
    EXPECT_EQ(box->currentText(), "fr");
    // Losing the selected row moves the index and so raises Change; TextChange must be absent
    // because "fr" is still the text.
    EXPECT_EQ(events, QStringList{"Change"});
}

// Rows coming and going keep the selected row selected (its index moving with
// it) and the last added index inside the rows, the same in both row controls.
template <class RowControl>
void checkRowBookkeeping(RowControl& control, const QString& name)
{
    // A change and the two indexes expected right after it. The steps run on one control in order,
    // so inserting or moving a step alters what the later ones must expect.
    struct Step {
        const char* what;
        std::function<void(RowControl&)> change;
        int selected;
        int lastAdded;
    };
    // From a b c d, the three inserts give z a b y c x d with c at 4 and x, the last added, at 5.
    // Removing d changes neither index. Removing x leaves five rows, so the last added index falls
    // to 4. Removing z shifts c to 3, and removing c itself clears the selection to -1 and leaves
    // a b y with the last added index at 2.
    const Step steps[] = {
        {"select c", [](RowControl& c) { c.setListIndex(2); }, 2, 3},
        {"insert above it", [](RowControl& c) { c.InsertRow(0, "z"); }, 3, 0},
        {"insert at its place", [](RowControl& c) { c.InsertRow(3, "y"); }, 4, 3},
        {"insert below it", [](RowControl& c) { c.InsertRow(5, "x"); }, 4, 5},
        {"remove below it", [](RowControl& c) { c.RemoveRowAt(6); }, 4, 5},
        {"remove the last added, at the end", [](RowControl& c) { c.RemoveRowAt(5); }, 4, 4},
        {"remove above it", [](RowControl& c) { c.RemoveRowAt(0); }, 3, 3},
        {"remove the selected row", [](RowControl& c) { c.RemoveRowAt(3); }, -1, 2},
    };
    for (const Step& step : steps) {
        step.change(control);
        EXPECT_EQ(control.listIndex(), step.selected) << name.toStdString() << ": " << step.what;
        EXPECT_EQ(control.LastAddedRowIndex(), step.lastAdded) << name.toStdString() << ": " << step.what;
    }
    EXPECT_EQ(control.RowCount(), 3);

    // Calls that must be refused with three rows present. All the messages say 3 rows, so the
    // refused InsertRow must not have added one before the RemoveRowAt that follows it.
    const struct {
        std::function<void()> call;
        QString message;
    } outside[] = {
        {[&] { control.RowValueAt(3); }, "Row 3 is outside the 3 rows of the %1."},
        {[&] { control.InsertRow(4, "w"); }, "Row 4 is outside the 3 rows of the %1."},
        {[&] { control.RemoveRowAt(-1); }, "Row -1 is outside the 3 rows of the %1."},
    };
    for (const auto& row : outside) {
        try {
            row.call();
            // Reached only when the call returns normally; without it a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << "no exception: " << row.message.toStdString();
        } catch (const kx::OutOfBoundsException& e) {
            EXPECT_EQ(e.message(), row.message.arg(name));
        }
    }
    // An insert accepts one index more than a read: RowValueAt(3) was refused above with the same
    // three rows.
    control.InsertRow(3, "v");   // the place after the last row takes a row
    EXPECT_EQ(control.RowValueAt(3), "v");
}

// Both controls start with a b c d because the shared steps count on four rows, the last added at
// index 3.
TEST_F(ValueControlsTest, RowControlsKeepTheSelectionAsRowsComeAndGo)
{
    auto* combo = add(std::make_unique<ComboBox>());
    combo->AddRows({"a", "b", "c", "d"});
    auto* popup = add(std::make_unique<PopupMenu>());
    popup->AddRows({"a", "b", "c", "d"});
    window->Show();
    checkRowBookkeeping(*combo, QStringLiteral("combo box"));
    checkRowBookkeeping(*popup, QStringLiteral("pop-up menu"));
    // Three rows are left by the steps, and the final insert of "v" makes four.
    EXPECT_EQ(static_cast<QComboBox*>(combo->widget())->count(), 4) << "the widget follows the rows";
}

// ---- segmented control ----

TEST_F(ValueControlsTest, SegmentClicksFollowTheSelectionStyle)
{
    // A selection style, the segments clicked in turn, and the state and events they must leave.
    struct Row {
        SegmentedControl::SelectionStyle style;
        std::vector<int> clicks;
        std::vector<bool> selected;   // afterwards
        QStringList raised;
    };
    // Single keeps a segment selected when it is clicked again, and the later click on 0 takes the
    // selection away from 1. Multiple toggles: 0 goes on and then off, leaving 2. None selects
    // nothing. Action is raised for every click in all three, whether or not the selection
    // changed.
    const Row rows[] = {
        {SegmentedControl::Single, {1, 1, 0}, {true, false, false}, {"Action:1", "Action:1", "Action:0"}},
        {SegmentedControl::Multiple, {0, 2, 0}, {false, false, true}, {"Action:0", "Action:2", "Action:0"}},
        {SegmentedControl::None, {0, 1}, {false, false, false}, {"Action:0", "Action:1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.style));
        auto* control = add(std::make_unique<SegmentedControl>(), 10, 10, 240, 24);
        control->setSelectionStyle(row.style);
        for (const char* caption : {"Auto", "On", "Off"})
            control->AddSegment(caption, 80);
        window->Show();
        events.clear();
        record(control->Action, "Action");
        auto* bar = static_cast<SegmentedWidget*>(control->widget());
        for (int segment : row.clicks)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->segmentRects().at(segment).center());
        EXPECT_EQ(events, row.raised);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(control->segmentSelected(i), row.selected[size_t(i)]) << "segment " << i;
        EXPECT_TRUE(control->isEventImplemented("Pressed")) << "Pressed is the Action's other name";
        control->Close();
    }
}

// Compares the pixel on the boundary between the two segments with one from behind the control:
// they must differ while the segments are joined and match once they are separated.
TEST_F(ValueControlsTest, TheSeparatedStyleDrawsEachSegmentAsAButtonOfItsOwn)
{
    auto* control = add(std::make_unique<SegmentedControl>(), 20, 20, 150, 24);
    control->AddSegment("Edit...", 75);
    control->AddSegment("Preview", 75);
    window->Show();
    auto* bar = static_cast<SegmentedWidget*>(control->widget());
    const int boundary = bar->segmentRects().at(1).left();
    const QPoint between(boundary, bar->height() / 2);
    // Draws the widget anew at each call, so the image taken after the style changes shows the new
    // style.
    const auto drawn = [&] { return bar->grab().toImage(); };
    // Outside the rounded ends: what lies behind the control.
    const QColor behind = drawn().pixelColor(0, 0);

    const QImage joined = drawn();
    EXPECT_NE(joined.pixelColor(between), behind) << "one bar: a divider between the segments";
    bar->setSegmentStyle(8);
    EXPECT_EQ(bar->segmentStyle(), 8);
    const QImage separated = drawn();
    EXPECT_EQ(separated.pixelColor(between), behind) << "separated: a gap between the segments";
    // The pixel comparison depends on this too: had the boundary moved, the sampled point would no
    // longer lie between the segments.
    EXPECT_EQ(bar->segmentRects().at(1).left(), boundary) << "the segments keep their places";
    // The segments still take their clicks.
    record(control->Action, "Action");
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->segmentRects().at(1).center());
    EXPECT_EQ(events, QStringList{"Action:1"});
}

// Covers the properties held per segment, the help tag shown for a position, the refusal of clicks
// on a disabled segment, the fitted width and the index checks. The order counts: the third
// segment is added after the first SizeToFit, and the index checks rely on there being three.
TEST_F(ValueControlsTest, SegmentsKeepTheirPropertiesAndFitTheirContent)
{
    auto* control = add(std::make_unique<SegmentedControl>(), 20, 20, 300, 24);
    control->AddSegment("Rado Script", 110);
    control->AddSegment("Shell Script", 110);
    control->setSegmentTag(1, QStringLiteral("NSHighResolutionCapable"));
    control->setSegmentHelpTag(0, "Toggle Theme");
    control->setSegmentEnabled(1, false);
    control->setSegmentSelected(0, true);
    window->Show();
    EXPECT_EQ(control->selectedSegmentIndex(), 0);
    EXPECT_EQ(control->segmentTag(1).toString(), "NSHighResolutionCapable");
    // A tag that was never set reads as nil.
    EXPECT_TRUE(control->segmentTag(0).isNil());
    EXPECT_EQ(control->segmentHelpTag(0), "Toggle Theme");
    EXPECT_EQ(kx::ns::NativeHandles::classOf(control->handle())->name(), "NSSegmentedControl");

    // Each segment shows its own help tag.
    auto* bar0 = static_cast<SegmentedWidget*>(control->widget());
    // Sending the event directly avoids waiting for a real hover. Its local position, the centre
    // of segment 0, is what tells the widget whose help tag to show.
    QHelpEvent help(QEvent::ToolTip, bar0->segmentRects().at(0).center(), bar0->mapToGlobal(bar0->segmentRects().at(0).center()));
    QApplication::sendEvent(bar0, &help);
    EXPECT_EQ(QToolTip::text(), "Toggle Theme");
    control->setHelpTag("The whole control");
    QHelpEvent other(QEvent::ToolTip, bar0->segmentRects().at(1).center(), bar0->mapToGlobal(bar0->segmentRects().at(1).center()));
    QApplication::sendEvent(bar0, &other);
    EXPECT_EQ(QToolTip::text(), "The whole control") << "a segment without a help tag shows the control's";
    QToolTip::hideText();

    // A disabled segment takes no click.
    record(control->Action, "Action");
    auto* bar = static_cast<SegmentedWidget*>(control->widget());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->segmentRects().at(1).center());
    EXPECT_TRUE(events.isEmpty());

    // The frame began 300 wide; fitting shrinks it to 110 + 110 = 220.
    control->SizeToFit();
    EXPECT_EQ(control->width(), 220) << "the sum of the set widths";
    // No width is given here, so fitting must measure the caption.
    control->AddSegment("Custom");
    control->SizeToFit();
    const int fitted = control->segmentWidth(2);
    EXPECT_EQ(fitted, bar->contentWidth(bar->segments().at(2)));
    // The measured width has to leave room around the caption, not just hold its text.
    EXPECT_GT(fitted, bar->fontMetrics().horizontalAdvance("Custom"));
    EXPECT_EQ(control->width(), 220 + fitted);

    // With three segments the valid indexes are 0 to 2. Reading, setting, selecting and removing
    // are all tried, on both sides of that range.
    const std::function<void()> outside[] = {
        [&] { control->segmentSelected(3); },
        [&] { control->setSegmentHelpTag(-1, "x"); },
        [&] { control->segmentTag(5); },
        [&] { control->setSelectedSegmentIndex(3); },
        [&] { control->RemoveSegmentAt(3); },
    };
    for (const auto& call : outside)
        EXPECT_THROW(call(), kx::OutOfBoundsException);
}

// ---- slider ----

TEST_F(ValueControlsTest, SliderShapeAndTypeDecideWhatTheUserDrags)
{
    auto* slider = add(std::make_unique<Slider>(), 10, 10, 30, 300);
    slider->setMaximum(700);
    slider->setPageStep(100);
    slider->setValue(600);
    slider->setTickStyle(Slider::TickStyle::TopLeft);
    window->Show();
    record(slider->ValueChanged, "ValueChanged");

    // The cast gives null if the active widget is not a straight slider, and the assertion then
    // stops the test before the pointer is used.
    auto* track = qobject_cast<QSlider*>(slider->activeSlider());
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(slider->vertical()) << "taller than wide";
    EXPECT_EQ(track->orientation(), Qt::Vertical);
    // Qt gives TicksAbove and TicksLeft the same value, so this also stands for ticks on the left
    // of a vertical slider.
    EXPECT_EQ(track->tickPosition(), QSlider::TicksAbove);
    // Acts as a user's page step does: 600 less the page step of 100 gives 500, with a single
    // event.
    track->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(slider->value(), 500);
    EXPECT_EQ(events, QStringList{"ValueChanged"});

    // The frame is still taller than wide, so a slider that followed its shape alone would stay
    // vertical.
    slider->setVertical(false);
    EXPECT_EQ(track->orientation(), Qt::Horizontal) << "a set orientation wins over the shape";

    // The straight slider is hidden rather than destroyed, which is why track can still be read
    // below.
    slider->setSliderType(Slider::Type::Circular);
    auto* knob = qobject_cast<QDial*>(slider->activeSlider());
    ASSERT_NE(knob, nullptr);
    EXPECT_TRUE(knob->isVisible());
    EXPECT_FALSE(track->isVisible());
    EXPECT_EQ(knob->value(), 500) << "the knob takes the value over";
    EXPECT_EQ(knob->width(), knob->height()) << "round";
    events.clear();
    knob->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(slider->value(), 501);
    // The hidden widget follows the knob, yet keeping the two in step must not raise a second
    // ValueChanged.
    EXPECT_EQ(track->value(), 501);
    EXPECT_EQ(events, QStringList{"ValueChanged"});
    EXPECT_EQ(kx::ns::NativeHandles::classOf(slider->handle())->name(), "NSSlider");
}

// ---- scroll bar ----

TEST_F(ValueControlsTest, ScrollBarIsTheNativeScrollerAndFollowsItsShape)
{
    auto* bar = add(std::make_unique<ScrollBar>(), 10, 10, 16, 200);
    bar->setMaximum(1000);
    bar->setPageStep(150);
    bar->setLineStep(10);
    window->Show();
    record(bar->ValueChanged, "ValueChanged");
    NativeScroller* scroller = bar->scroller();
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(kx::ns::NativeHandles::classOf(bar->handle())->name(), "RDOScroller");
    EXPECT_EQ(scroller->orientation(), Qt::Vertical);

    scroller->triggerAction(QAbstractSlider::SliderPageStepAdd);
    scroller->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One page and one line from the start: 0 + 150 + 10.
    EXPECT_EQ(bar->value(), 160);
    scroller->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(bar->value(), 1000);
    EXPECT_EQ(events, (QStringList{"ValueChanged", "ValueChanged", "ValueChanged"}));

    events.clear();
    // The value stands at 1000, beyond the new maximum, so it is pulled down to 400 in both the
    // control and its scroller.
    bar->setMaximum(400);
    EXPECT_EQ(bar->value(), 400);
    EXPECT_EQ(scroller->value(), 400);
    EXPECT_EQ(events, QStringList{"ValueChanged"}) << "the value moved with the range";

    // Now wider than tall, and no orientation was set by hand, so the scroller turns.
    bar->setFrame(10, 10, 200, 16);
    EXPECT_EQ(scroller->orientation(), Qt::Horizontal);
}

// The knob stands out of its track in light and in dark: a light knob on a
// light track (Fusion's button white) cannot be seen.
TEST_F(ValueControlsTest, ScrollBarKnobsContrastWithTheirTrackInLightAndDark)
{
    // Four rounds, one for each pairing of appearance and orientation, each with a new bar.
    for (const char* appearance : {kx::ui::Theme::kAqua, kx::ui::Theme::kDarkAqua}) {
        for (const bool vertical : {true, false}) {
            SCOPED_TRACE(testing::Message() << appearance << (vertical ? " vertical" : " horizontal"));
            auto* bar = vertical ? add(std::make_unique<ScrollBar>(), 10, 10, 16, 200) : add(std::make_unique<ScrollBar>(), 40, 10, 200, 16);
            bar->setMaximum(1000);
            bar->setPageStep(250);
            // At the minimum the knob rests at the start of the bar, which leaves bare track
            // beyond its end to sample.
            bar->setValue(0);
            window->Show();
            NativeScroller* scroller = bar->scroller();
            // The palette is given to this scroller alone, so both appearances can be drawn
            // without switching the application's theme.
            scroller->setPalette(kx::ui::Theme::instance().palette(QString::fromLatin1(appearance)));
            const QImage image = scroller->grab().toImage();
            // The scroller's own option cannot be had from outside, since initStyleOption is
            // protected in Qt, so the same values are filled in here. They must match the
            // scroller, or the style would place the knob somewhere other than where it was drawn.
            QStyleOptionSlider option;
            option.initFrom(scroller);
            option.orientation = scroller->orientation();
            option.minimum = scroller->minimum();
            option.maximum = scroller->maximum();
            option.pageStep = scroller->pageStep();
            option.sliderPosition = option.sliderValue = scroller->value();
            const QRect knob = scroller->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, scroller);
            // An empty rectangle has no usable centre, and the samples below would miss the knob.
            ASSERT_FALSE(knob.isEmpty());
            const QPoint inKnob = knob.center();
            // The track: halfway between the knob's end and the bar's end.
            const QPoint inTrack = vertical ? QPoint(inKnob.x(), (knob.bottom() + scroller->height()) / 2)
                                            : QPoint((knob.right() + scroller->width()) / 2, inKnob.y());
            const int knobGrey = qGray(image.pixel(inKnob));
            const int trackGrey = qGray(image.pixel(inTrack));
            // The difference is taken without its sign because the knob may be darker or lighter
            // than the track; grey runs from 0 to 255.
            EXPECT_GE(std::abs(knobGrey - trackGrey), 60) << "knob " << knobGrey << " track " << trackGrey;
            // Later rounds put a bar of the same orientation at the same frame in this window, so
            // the finished one is hidden first.
            bar->setVisible(false);
        }
    }
}

} // namespace
