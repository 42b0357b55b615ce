// The canvas that hosts a native search field: its values before and after
// Open, how each search action makes the field send its search, the clear
// button, two fields at once, Close and resizing.
#include "app/controls/wrappers/NSSearchField.h"

#include "tests/app/controls/wrappers/HostedFixture.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NativeSearchField.h"
#include "platform/ui/appkit/NativeView.h"

#include <QLineEdit>
#include <QTest>

namespace {

using kx::ns::Handle;
using kx::ui::appkit::NSSearchFieldWidget;

// Types into hosted search fields with simulated keys and compares what the native widget holds
// with the events that reach the canvas's owner. Settings made before the window is shown are
// tested apart from later ones, because the native field exists only from Open onwards. A Counts
// object per field gathers the events through handlers attached when the field is placed, and a
// manual clock makes the pause before a search exact. The tests that close a field also look at
// the forwarding map, which leads native messages back to the owner.
class NSSearchFieldTest : public kxtest::HostedTest {
protected:
    struct Counts {
        int textChanged = 0;
        int performSearch = 0;
        int cancelSearch = 0;
    };

    // The window owns the field; the three handlers refer to counts, which must therefore outlive
    // any event the field can still raise. Separate Counts objects keep two fields in one window
    // apart.
    NSSearchField* place(kx::ui::Window& win, Counts& counts, int left = 10)
    {
        auto* field = win.addControl(std::make_unique<NSSearchField>());
        field->setFrame(left, 10, 160, 22);
        field->textChangedEvent.attach([&counts](NSSearchField&) { ++counts.textChanged; });
        field->performSearchEvent.attach([&counts](NSSearchField&) { ++counts.performSearch; });
        field->cancelSearchEvent.attach([&counts](NSSearchField&) { ++counts.cancelSearch; });
        return field;
    }

    // Works from Open onwards: the Open handler in the first test already uses the result. The
    // cast gives null if the view behind the handle is of another kind.
    static NSSearchFieldWidget* native(const NSSearchField& field)
    {
        return dynamic_cast<NSSearchFieldWidget*>(kx::ui::appkit::viewOfHandle(Handle(field.NSSearchFieldHandle())));
    }

    // Takes any handle, since a field registers more than its delegate. The result is a count, so
    // a double registration would not pass as a single one.
    static int entriesFor(std::int64_t handle)
    {
        int count = 0;
        for (const auto& entry : NSSearchField::forwardingMap()->map())
            count += entry.handle == handle ? 1 : 0;
        return count;
    }
};

TEST_F(NSSearchFieldTest, ValuesBeforeOpenAreKeptOrDropped)
{
    auto win = window();
    Counts counts;
    NSSearchField* field = place(*win, counts);
    // No field yet: the text reads empty and a write is lost.
    field->stringValue(QStringLiteral("lost"));
    EXPECT_EQ(field->stringValue(), QString());
    field->placeholder(QStringLiteral("Search"));
    field->searchAction(NSSearchField::searchOnReturn);
    field->enabled(false);
    // Both start values are ones the checks below reject, so the test fails if the Open handler
    // never runs: -1 is no match for the real handle, and true fails the expectation of false.
    std::int64_t handleAtOpen = -1;
    bool wholeAtOpen = true;
    field->Open.attach([&](NSSearchField& sender) {
        handleAtOpen = sender.NSSearchFieldHandle();
        wholeAtOpen = native(sender)->sendsWholeSearchString();
    });
    win->Show();

    ASSERT_NE(handleAtOpen, 0);
    EXPECT_EQ(handleAtOpen, field->NSSearchFieldHandle());
    NSSearchFieldWidget* edit = native(*field);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(kx::ns::NativeHandles::classOf(Handle(handleAtOpen))->name(), QStringLiteral("TWSearchField"));
    EXPECT_TRUE(kx::ns::sendMessage(Handle(handleAtOpen), "allowsVibrancy").toBool());
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Search"));
    // The stored action reaches the field after the owner's Open.
    EXPECT_FALSE(wholeAtOpen);
    EXPECT_TRUE(edit->sendsWholeSearchString());
    EXPECT_TRUE(edit->sendsSearchStringImmediately());
    // Enabled set before Open changed only the canvas (the field is greyed
    // with its canvas, but is not disabled itself).
    EXPECT_FALSE(field->enabled());
    // WA_ForceDisabled marks a widget disabled by a call on itself. isEnabled would be false for
    // an inherited disabling too and could not show the difference.
    EXPECT_FALSE(edit->testAttribute(Qt::WA_ForceDisabled));
    // From here on the native field exists, so the same setter reaches it as well as the canvas.
    field->enabled(true);
    EXPECT_TRUE(edit->isEnabled());
    field->enabled(false);
    EXPECT_TRUE(edit->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_EQ(edit->parentWidget(), field->widget());
    EXPECT_EQ(edit->geometry(), QRect(0, 0, 160, 22));

    field->stringValue(QStringLiteral("abc"));
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    EXPECT_EQ(field->stringValue(), QStringLiteral("abc"));
    EXPECT_EQ(counts.textChanged, 0);   // set by code, not typed
    field->placeholder(QStringLiteral("Find"));
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Find"));
    // Focus on the canvas makes the native field the window's first responder.
    field->enabled(true);
    win->widget()->activateWindow();
    // Called directly instead of waiting for the window system to deliver focus. The field was
    // enabled just before because a disabled widget cannot take focus.
    field->Event_GotFocus();
    EXPECT_EQ(win->widget()->focusWidget(), edit);
    EXPECT_TRUE(field->IsEventImplemented(QStringLiteral("performSearch")));
    EXPECT_FALSE(field->IsEventImplemented(QStringLiteral("colorChanged")));
}

TEST_F(NSSearchFieldTest, EachSearchActionSendsTheSearchWhenItSays)
{
    // Time moves only when the test advances it, so the limit of the pause can be checked to the
    // millisecond without waiting.
    kx::ManualClock clock;
    struct Case {
        std::int64_t action;
        bool whole;
        bool immediately;
        // The three numbers are running totals, not counts per step. For searchAfterPause they are
        // 0, 1 and 2: nothing while typing, one search after the pause, and one more on Return
        // although the text is the same.
        int searchesAfterTyping;   // "abc" typed
        int searchesAfterPause;
        int searchesAfterReturn;
    };
    // The two flags together give the behaviour. With whole set, only Return sends; without it,
    // immediately decides between a search at each key, 3 for "abc", and a single one after the
    // pause.
    const Case cases[] = {
        {NSSearchField::searchAsTyped, false, true, 3, 3, 4},
        {NSSearchField::searchAfterPause, false, false, 0, 1, 2},
        {NSSearchField::searchOnReturn, true, true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        auto win = window();
        Counts counts;
        NSSearchField* field = place(*win, counts);
        // Set before Show, so each round also checks that a stored action is applied on opening.
        field->searchAction(c.action);
        win->Show();
        NSSearchFieldWidget* edit = native(*field);
        EXPECT_EQ(edit->sendsWholeSearchString(), c.whole);
        EXPECT_EQ(edit->sendsSearchStringImmediately(), c.immediately);

        QTest::keyClicks(edit, QStringLiteral("abc"));
        EXPECT_EQ(counts.textChanged, 3);
        EXPECT_EQ(counts.performSearch, c.searchesAfterTyping);
        // 299 ms after the last key nothing more has been sent; the next millisecond completes 300
        // and releases the delayed search.
        clock.advanceMilliseconds(299);
        EXPECT_EQ(counts.performSearch, c.searchesAfterTyping);
        clock.advanceMilliseconds(1);
        EXPECT_EQ(counts.performSearch, c.searchesAfterPause);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(counts.performSearch, c.searchesAfterReturn);
        EXPECT_EQ(field->stringValue(), QStringLiteral("abc"));
        win->Close();
    }

    // A value outside the three is stored and sends nothing.
    auto win = window();
    Counts counts;
    NSSearchField* field = place(*win, counts);
    // This action sets both flags. If the unknown value 7 touched either of them, the checks below
    // would see it turn false.
    field->searchAction(NSSearchField::searchOnReturn);
    win->Show();
    field->searchAction(7);
    EXPECT_EQ(field->searchAction(), 7);
    EXPECT_TRUE(native(*field)->sendsWholeSearchString());
    EXPECT_TRUE(native(*field)->sendsSearchStringImmediately());
}

TEST_F(NSSearchFieldTest, CancelRaisesCancelSearchBeforeTheTextClears)
{
    auto win = window();
    Counts counts;
    NSSearchField* field = place(*win, counts);
    QString textWhenCancelled;
    // Removes the counting handler attached by place, so that the new one alone counts the cancel
    // and can also read the text at that moment.
    field->cancelSearchEvent.detach();
    field->cancelSearchEvent.attach([&](NSSearchField& sender) {
        ++counts.cancelSearch;
        textWhenCancelled = sender.stringValue();
    });
    win->Show();
    NSSearchFieldWidget* edit = native(*field);
    QTest::keyClicks(edit, QStringLiteral("xy"));
    ASSERT_EQ(counts.textChanged, 2);

    // The handler still reads "xy" while the field is empty afterwards, which proves the order:
    // event first, clearing second.
    edit->clickCancelButton();
    EXPECT_EQ(counts.cancelSearch, 1);
    EXPECT_EQ(textWhenCancelled, QStringLiteral("xy"));
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(counts.textChanged, 2);   // the clearing is no change of the user's

    // An owner's exception leaves the text as it was.
    field->cancelSearchEvent.detach();
    field->cancelSearchEvent.attach([](NSSearchField&) { throw std::runtime_error("refused"); });
    field->stringValue(QStringLiteral("kept"));
    // cancelSearch is called without the button, so the exception comes straight back to the test.
    // It leaves before the clearing step, and "kept" survives.
    EXPECT_THROW(field->cancelSearch(), std::runtime_error);
    EXPECT_EQ(field->stringValue(), QStringLiteral("kept"));
}

TEST_F(NSSearchFieldTest, TwoFieldsEachReachTheirOwnOwnerAndCloseLeavesNoEntries)
{
    auto win = window(400, 100);
    Counts first;
    Counts second;
    NSSearchField* a = place(*win, first, 10);
    NSSearchField* b = place(*win, second, 200);
    win->Show();
    // The fields get different numbers of keys, one and two, so events delivered to the wrong
    // owner would show in the totals.
    QTest::keyClicks(native(*b), QStringLiteral("q"));
    QTest::keyClicks(native(*a), QStringLiteral("rs"));
    EXPECT_EQ(first.textChanged, 2);
    EXPECT_EQ(second.textChanged, 1);
    native(*b)->clickCancelButton();
    EXPECT_EQ(first.cancelSearch, 0);
    EXPECT_EQ(second.cancelSearch, 1);

    // The three handles are read while the field is open, because Close resets the delegate to 0
    // and the map must be searched for the old values. The delegate, the field and its cancel
    // button cell have one entry each, which makes the sum of 3.
    const std::int64_t delegate = a->myDelegate();
    const std::int64_t fieldHandle = a->NSSearchFieldHandle();
    const std::int64_t cancelCell = std::int64_t(native(*a)->cancelButtonCell());
    EXPECT_EQ(entriesFor(delegate) + entriesFor(fieldHandle) + entriesFor(cancelCell), 3);
    NSSearchFieldWidget* keptField = native(*a);
    a->Close();
    EXPECT_EQ(a->myDelegate(), 0);
    EXPECT_EQ(entriesFor(delegate) + entriesFor(fieldHandle) + entriesFor(cancelCell), 0);
    // The delegate is gone: what the field still sends finds nobody.
    kx::ns::sendMessage(Handle(delegate), "controlTextDidChange:", {QVariant()});
    EXPECT_EQ(first.textChanged, 2);
    EXPECT_NE(keptField, nullptr);
    // Closing one field must leave the other's entries in place: one more key takes its total from
    // 1 to 2.
    QTest::keyClicks(native(*b), QStringLiteral("t"));
    EXPECT_EQ(second.textChanged, 2);
}

TEST_F(NSSearchFieldTest, TheFieldFollowsTheWidthOnly)
{
    auto win = window();
    Counts counts;
    NSSearchField* field = place(*win, counts);
    win->Show();
    field->setWidth(220);
    // The canvas grows to 40, but the native field keeps the height of 22 it was placed with; only
    // the new width of 220 is passed on.
    field->setHeight(40);
    EXPECT_EQ(native(*field)->geometry().width(), 220);
    EXPECT_EQ(native(*field)->geometry().height(), 22);
    screenshot(win->widget(), QStringLiteral("hosted-search-field"));
}

} // namespace
