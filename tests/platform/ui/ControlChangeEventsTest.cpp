// Which events the text and button controls raise when code changes them,
// when the user changes them, and where an exception from a handler goes.
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/DisclosureTriangle.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/RadioButton.h"
#include "platform/ui/controls/SearchField.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextField.h"
#include "tests/platform/ui/ControlsATestSupport.h"
#include "tests/support/GuiFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <functional>

namespace {

using namespace kx::ui;
using kxtest::EventLog;

class ControlChangeEventsTest : public kxtest::GuiTest {};

// Every control of the table in one window, its events recorded.
struct Sample {
    std::shared_ptr<Window> window = std::make_shared<Window>();
    EventLog log;
    // These pointers do not own their controls. The constructor sets every one, and the lambdas of
    // the tables reach the controls through them.
    TextField* field;
    TextArea* area;
    SearchField* search;
    PushButton* button;
    CheckBox* check;
    RadioButton* radioA;
    RadioButton* radioB;
    DisclosureTriangle* triangle;
    GroupBox* box;
    ImageWell* well;
    ProgressBar* bar;
    ProgressWheel* wheel;

    Sample()
    {
        window->setBounds(100, 100, 400, 300);
        field = kxtest::place<TextField>(*window, QStringLiteral("field"), {10, 10, 150, 22});
        area = kxtest::place<TextArea>(*window, QStringLiteral("area"), {10, 40, 150, 60});
        search = kxtest::place<SearchField>(*window, QStringLiteral("search"), {10, 110, 150, 22});
        button = kxtest::place<PushButton>(*window, QStringLiteral("button"), {200, 10, 80, 20});
        check = kxtest::place<CheckBox>(*window, QStringLiteral("check"), {200, 40, 100, 20});
        radioA = kxtest::place<RadioButton>(*window, QStringLiteral("radioA"), {200, 70, 100, 20});
        radioB = kxtest::place<RadioButton>(*window, QStringLiteral("radioB"), {200, 90, 100, 20});
        triangle = kxtest::place<DisclosureTriangle>(*window, QStringLiteral("triangle"), {200, 120, 18, 18});
        box = kxtest::place<GroupBox>(*window, QStringLiteral("box"), {10, 150, 150, 80});
        well = kxtest::place<ImageWell>(*window, QStringLiteral("well"), {200, 150, 64, 64});
        bar = kxtest::place<ProgressBar>(*window, QStringLiteral("bar"), {10, 240, 150, 20});
        wheel = kxtest::place<ProgressWheel>(*window, QStringLiteral("wheel"), {200, 240, 16, 16});
        // Watching starts once all the controls are placed, so nothing raised while placing is
        // recorded. The names given above become the first half of each entry, as in
        // "field.TextChange".
        for (Control* control : window->allControls())
            log.watchAll(*control);
    }
};

TEST_F(ControlChangeEventsTest, CodeChangesRaiseChangeEventsOnlyWhenTheValueChanges)
{
    struct Row {
        const char* what;
        // May be null, which leaves the function empty; the loop tests for that before calling it.
        std::function<void(Sample&)> prepare;   // before recording
        std::function<void(Sample&)> action;
        // The exact list in order. An event too many fails the row just as a missing one does.
        QStringList raised;
    };
    const auto none = QStringList{};
    // Some rows look alike but differ. A limit of 3 cuts "abcdef" to "abc", which is a change of
    // text and raises one event. Clearing a radio button raises nothing, while closing a triangle
    // raises its action. Disabling a control does not silence changes made by code, not even Push
    // on a button.
    const Row rows[] = {
        {"text field text", nullptr, [](Sample& s) { s.field->setText(QStringLiteral("abc")); }, {"field.TextChange"}},
        {"text field same text", [](Sample& s) { s.field->setText(QStringLiteral("abc")); }, [](Sample& s) { s.field->setText(QStringLiteral("abc")); }, none},
        {"text field disabled", [](Sample& s) { s.field->setEnabled(false); }, [](Sample& s) { s.field->setText(QStringLiteral("x")); }, {"field.TextChange"}},
        {"text field hint, mask, alignment", nullptr,
         [](Sample& s) {
             // Several setters share a row where none of them may raise anything; if the row
             // fails, the recorded event's name narrows down which one did.
             s.field->setHint(QStringLiteral("hint"));
             s.field->setPassword(true);
             s.field->setTextAlign(2);
         },
         none},
        {"text field length limit cuts the text", [](Sample& s) { s.field->setText(QStringLiteral("abcdef")); },
         [](Sample& s) { s.field->setMaximumCharactersAllowed(3); }, {"field.TextChange"}},
        {"text area text", nullptr, [](Sample& s) { s.area->setText(QStringLiteral("one\rtwo")); }, {"area.TextChange"}},
        {"text area same lines, other line ends", [](Sample& s) { s.area->setText(QStringLiteral("one\ntwo")); },
         [](Sample& s) { s.area->setText(QStringLiteral("one\r\ntwo")); }, none},
        {"text area append", nullptr, [](Sample& s) { s.area->AppendText(QStringLiteral("line\n")); }, {"area.TextChange"}},
        {"search field text: no search", nullptr, [](Sample& s) { s.search->setText(QStringLiteral("find")); }, {"search.TextChange"}},
        {"push button Push", nullptr, [](Sample& s) { s.button->Push(); }, {"button.Action"}},
        {"disabled push button Push", [](Sample& s) { s.button->setEnabled(false); }, [](Sample& s) { s.button->Push(); }, {"button.Action"}},
        {"push button caption, default", nullptr,
         [](Sample& s) {
             s.button->setCaption(QStringLiteral("OK"));
             s.button->setDefault(true);
         },
         none},
        {"check box value", nullptr, [](Sample& s) { s.check->setValue(true); }, {"check.Action"}},
        {"check box same value", [](Sample& s) { s.check->setValue(true); }, [](Sample& s) { s.check->setValue(true); }, none},
        {"check box indeterminate", nullptr, [](Sample& s) { s.check->setVisualState(CheckBox::VisualState::Indeterminate); }, {"check.Action"}},
        {"check box indeterminate to off", [](Sample& s) { s.check->setVisualState(CheckBox::VisualState::Indeterminate); },
         [](Sample& s) { s.check->setValue(false); }, {"check.Action"}},
        {"disabled check box", [](Sample& s) { s.check->setEnabled(false); }, [](Sample& s) { s.check->setValue(true); }, {"check.Action"}},
        {"radio selected", nullptr, [](Sample& s) { s.radioA->setValue(true); }, {"radioA.Action"}},
        {"radio selects another: only the new one", [](Sample& s) { s.radioA->setValue(true); }, [](Sample& s) { s.radioB->setValue(true); },
         {"radioB.Action"}},
        {"radio cleared", [](Sample& s) { s.radioA->setValue(true); }, [](Sample& s) { s.radioA->setValue(false); }, none},
        {"triangle opened", nullptr, [](Sample& s) { s.triangle->setValue(true); }, {"triangle.Action"}},
        {"triangle closed", [](Sample& s) { s.triangle->setValue(true); }, [](Sample& s) { s.triangle->setValue(false); }, {"triangle.Action"}},
        {"triangle same value, facing", nullptr, [](Sample& s) {
             // Relies on a new triangle being closed, which makes this a change to the value it
             // already has.
             s.triangle->setValue(false);
             s.triangle->setFacing(DisclosureTriangle::Facing::Left);
         },
         none},
        {"group box caption", nullptr, [](Sample& s) { s.box->setCaption(QStringLiteral("Options")); }, none},
        {"image well picture and frame", nullptr,
         [](Sample& s) {
             s.well->setImage(Picture::fromQImage(QImage(8, 8, QImage::Format_ARGB32)));
             s.well->setFrameStyle(ImageWell::FrameNone);
         },
         none},
        {"progress bar value and maximum", nullptr,
         [](Sample& s) {
             // The maximum drops below the value just set, and even that raises nothing.
             s.bar->setValue(30);
             s.bar->setMaximum(0);
         },
         none},
        {"progress wheel hidden and shown", nullptr,
         [](Sample& s) {
             s.wheel->setVisible(false);
             s.wheel->setVisible(true);
         },
         none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new window and new controls for each row, so no value or handler carries over from the
        // row before and rows can be added or moved freely.
        Sample sample;
        sample.window->Show();
        if (row.prepare)
            row.prepare(sample);
        // Taking the log also empties it. This drops what showing the window and the preparation
        // raised, such as the first setText of the "same text" row, and leaves only the action's
        // events.
        sample.log.take();
        row.action(sample);
        EXPECT_EQ(sample.log.take(), row.raised);
        sample.window->Close();
    }
}

TEST_F(ControlChangeEventsTest, ValuesSetBeforePlacingShowOnceThePlaceIsMade)
{
    auto window = std::make_shared<Window>();
    EventLog log;
    // The controls exist without a window at first, so the values set below have to be kept until
    // there is a widget to show them.
    auto field = std::make_unique<TextField>();
    auto check = std::make_unique<CheckBox>();
    auto radio = std::make_unique<RadioButton>();
    field->setName(QStringLiteral("field"));
    check->setName(QStringLiteral("check"));
    // Only two events are watched, not the radio button's. That is why three values are set below
    // but two entries are expected.
    log.watch(field->TextChange);
    log.watch(check->Action);
    field->setText(QStringLiteral("early"));
    check->setVisualState(CheckBox::VisualState::Indeterminate);
    radio->setValue(true);
    EXPECT_EQ(log.take(), (QStringList{QStringLiteral("field.TextChange"), QStringLiteral("check.Action")}));
    // Ownership moves to the window and the local pointers are empty afterwards, so the returned
    // ones are used from here on.
    TextField* placedField = window->addControl(std::move(field));
    CheckBox* placedCheck = window->addControl(std::move(check));
    RadioButton* placedRadio = window->addControl(std::move(radio));
    // Asks the Qt widgets, not the controls, since a control could report the right value while
    // its widget still shows the default. The indeterminate state is Qt's partially checked.
    EXPECT_EQ(qobject_cast<QLineEdit*>(placedField->widget())->text(), QStringLiteral("early"));
    EXPECT_EQ(qobject_cast<QCheckBox*>(placedCheck->widget())->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(qobject_cast<QRadioButton*>(placedRadio->widget())->isChecked());
    // The log was emptied by the check above, so anything in it now was raised by placing.
    EXPECT_TRUE(log.take().isEmpty()) << "placing a control is no change of its value";
}

TEST_F(ControlChangeEventsTest, UserActionsRaiseTheirEvents)
{
    struct Row {
        const char* what;
        std::function<void(Sample&)> prepare;
        std::function<void(Sample&)> action;
        // Without the focus events, which the loop filters out before comparing.
        QStringList raised;
    };
    // Typing "ab" expects two events, one for each key. Keys for the text area go to its focus
    // proxy when it has one, because the outer widget may not be the one that takes the input. A
    // disabled push button raises nothing when clicked, unlike Push called by code in the table
    // above.
    const Row rows[] = {
        {"typing into the text field", nullptr, [](Sample& s) { QTest::keyClicks(s.field->widget(), QStringLiteral("ab")); },
         {"field.TextChange", "field.TextChange"}},
        {"typing into the text area", nullptr, [](Sample& s) { QTest::keyClicks(s.area->widget()->focusProxy() ? s.area->widget()->focusProxy() : s.area->widget(), QStringLiteral("x")); },
         {"area.TextChange"}},
        {"clicking the push button", nullptr, [](Sample& s) { QTest::mouseClick(s.button->widget(), Qt::LeftButton); }, {"button.Action"}},
        {"clicking a disabled push button", [](Sample& s) { s.button->setEnabled(false); },
         [](Sample& s) { QTest::mouseClick(s.button->widget(), Qt::LeftButton); }, {}},
        {"clicking the check box", nullptr, [](Sample& s) { QTest::mouseClick(s.check->widget(), Qt::LeftButton, {}, QPoint(8, 10)); }, {"check.Action"}},
        {"clicking an indeterminate check box checks it", [](Sample& s) { s.check->setVisualState(CheckBox::VisualState::Indeterminate); },
         [](Sample& s) {
             // By default the click would go to the middle of the widget, (50, 10) here. The point
             // given lies at the left end, over the box itself, so the hit does not depend on how
             // wide the caption is.
             QTest::mouseClick(s.check->widget(), Qt::LeftButton, {}, QPoint(8, 10));
             // One click leads from indeterminate straight to checked, not through unchecked.
             EXPECT_EQ(s.check->visualState(), CheckBox::VisualState::Checked);
         },
         {"check.Action"}},
        {"clicking a radio button", [](Sample& s) { s.radioA->setValue(true); },
         [](Sample& s) {
             QTest::mouseClick(s.radioB->widget(), Qt::LeftButton, {}, QPoint(8, 10));
             // Two values change here, but the row expects only the new button's event; the one
             // that loses the selection stays silent.
             EXPECT_FALSE(s.radioA->value());
             EXPECT_TRUE(s.radioB->value());
         },
         {"radioB.Action"}},
        {"clicking the selected radio button", [](Sample& s) { s.radioA->setValue(true); },
         [](Sample& s) {
             QTest::mouseClick(s.radioA->widget(), Qt::LeftButton, {}, QPoint(8, 10));
             EXPECT_TRUE(s.radioA->value());
             // The widget is checked apart from the control's value, because the two could drift
             // apart if the click switched off only the widget.
             EXPECT_TRUE(qobject_cast<QRadioButton*>(s.radioA->widget())->isChecked());
         },
         {}},
        {"clicking the triangle", nullptr,
         [](Sample& s) {
             QTest::mouseClick(s.triangle->widget(), Qt::LeftButton);
             EXPECT_TRUE(s.triangle->value());
         },
         {"triangle.Action"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Sample sample;
        sample.window->Show();
        // Qt gives keyboard focus only within the active window, and showing the window alone need
        // not make it active.
        QApplication::setActiveWindow(sample.window->widget());
        if (row.prepare)
            row.prepare(sample);
        sample.log.take();
        row.action(sample);
        // A click moves the focus too; that is not what this table is about.
        QStringList raised = sample.log.take();
        // Matches the end of the entry, which is the event's name, so it works for every control
        // in the sample whatever it is called.
        raised.removeIf([](const QString& event) { return event.endsWith(QLatin1String("Focus")); });
        EXPECT_EQ(raised, row.raised);
        sample.window->Close();
    }
}

TEST_F(ControlChangeEventsTest, HandlerExceptionsReachCodeOrTheApplication)
{
    // Has to be there before the click, because the exception from the handler is delivered
    // through this object's event.
    Application app;
    QStringList unhandled;
    // The handler takes the base exception type, and the IOException thrown below arrives as one.
    // The messages are collected so that the test can count them as well as read them.
    app.UnhandledException.attach([&](Application&, const kx::RuntimeException& error) {
        unhandled << error.message();
        return true;
    });
    auto window = kxtest::shownWindow();
    auto* check = kxtest::place<CheckBox>(*window, QStringLiteral("check"), {10, 10, 100, 20});
    // Throws at each change, so the same handler serves both halves of the test: the change made
    // by code and the click.
    check->Action.attach([](Control&) { throw kx::IOException(QStringLiteral("handler failed")); });
    // Set by code: the code that set it sees the exception.
    EXPECT_THROW(check->setValue(true), kx::IOException);
    // An exception that the calling code receives must not be reported to the application a second
    // time.
    EXPECT_TRUE(unhandled.isEmpty());
    // Clicked: the event boundary hands it to the application.
    QTest::mouseClick(check->widget(), Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_EQ(unhandled, QStringList{QStringLiteral("handler failed")});
    // The box starts unchecked. Code sets it to true and the click turns it back to false; if only
    // one of the two changes had taken effect, it would now be checked.
    EXPECT_FALSE(check->value());
}

TEST_F(ControlChangeEventsTest, RadioButtonsGroupByParent)
{
    auto window = kxtest::shownWindow();
    auto* outside = kxtest::place<RadioButton>(*window, QStringLiteral("outside"), {10, 10, 100, 20});
    // The group box is a second parent within the same window. Its radio buttons form a group of
    // their own, apart from the one placed directly in the window.
    auto* box = kxtest::place<GroupBox>(*window, QStringLiteral("box"), {10, 40, 200, 120});
    // Gives the button the group box as its parent by adding it there, and returns the pointer
    // that stays usable once the box owns it.
    auto makeInside = [&](int top) {
        auto radio = std::make_unique<RadioButton>();
        radio->setName(QStringLiteral("option"));
        // The index makes this the first member of a control set; the member created from it below
        // gets index 1.
        radio->setIndex(0);
        radio->setFrame(20, top, 100, 20);
        return box->addControl(std::move(radio));
    };
    RadioButton* first = makeInside(60);
    EventLog log;
    // The log is attached to this button alone, before the second member exists. An entry for the
    // second can therefore come only from the handler it took over.
    log.watch(first->Action);
    // A new member of the set copies the design and the handler, not the selection.
    first->setValue(true);
    // Discards the event of selecting the first button, so that the final check sees only what
    // comes after.
    log.take();
    // The new member has the class of the one it is made from, which is what makes the static cast
    // valid.
    auto* second = static_cast<RadioButton*>(first->newMember());
    EXPECT_FALSE(second->value());
    EXPECT_EQ(second->index(), 1);
    outside->setValue(true);
    EXPECT_TRUE(first->value()) << "the window's radio buttons are another group";
    // Both members have the same parent, so selecting the second clears the first, while the
    // button outside keeps its selection. All three checks are needed to tell grouping by parent
    // from grouping by window.
    QTest::mouseClick(second->widget(), Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_TRUE(second->value());
    EXPECT_FALSE(first->value());
    EXPECT_TRUE(outside->value());
    // A single entry, although the first button changed too: losing the selection raises nothing.
    // Selecting the button outside is not in it because that button was never watched.
    EXPECT_EQ(log.take(), QStringList{QStringLiteral("option.Action")}) << "the member's handler is member 0's";
}

} // namespace
