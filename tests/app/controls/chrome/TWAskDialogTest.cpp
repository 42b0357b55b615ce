// The one-line ask sheet: the prefilled answer, the button that closed it,
// Return and Escape, an edit followed by a cancel, and widening.
#include "app/controls/chrome/TWAskDialog.h"

#include "tests/app/controls/chrome/ChromeFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

// Runs the ask sheet modally over a parent window and checks which button the call returns and
// what text is left in the value. Each test registers a callback with whenModal and then calls
// ShowModalWithin, which returns only after the callback has closed the sheet. The callback
// therefore plays the user, and the results are read after the modal call. A callback that left
// the sheet open would leave the test waiting.
class TWAskDialogTest : public kxtest::ChromeTest {
protected:
    std::shared_ptr<TWAskDialog> rename()
    {
        auto dialog = std::make_shared<TWAskDialog>();
        dialog->actionButton()->setCaption(QStringLiteral("Rename"));
        // The cancel button starts hidden, and Escape has no effect until it is shown.
        dialog->cancelButton()->setVisible(true);
        dialog->placeholder(QStringLiteral("My Great Application (new version)"));
        dialog->value = QStringLiteral("Kestrix Sample");
        dialog->prompt()->setText(QStringLiteral("Please enter in the new name for this document"));
        return dialog;
    }
    // Gives the Qt editor behind the response field, so that keys can be sent to it; null if the
    // widget were of another type.
    static QLineEdit* field(TWAskDialog& dialog) { return qobject_cast<QLineEdit*>(dialog.suggestedResponse()->widget()); }
};

TEST_F(TWAskDialogTest, TheSheetAnswersTheButtonThatClosedItAndTheText)
{
    struct Case {
        const char* name;
        std::function<void(TWAskDialog&)> user;
        bool action;
        QString value;
    };
    // Cancelling does not restore the prefilled text: the last case is cancelled and still leaves
    // "Renamed" in the value. A caller has to look at the returned button before using the text.
    const Case cases[] = {
        {"action unedited", [](TWAskDialog& d) { d.actionButton()->Push(); }, true, QStringLiteral("Kestrix Sample")},
        {"return", [](TWAskDialog& d) { QTest::keyClick(field(d), Qt::Key_Return); }, true, QStringLiteral("Kestrix Sample")},
        {"escape", [](TWAskDialog& d) { QTest::keyClick(field(d), Qt::Key_Escape); }, false, QStringLiteral("Kestrix Sample")},
        {"edit then cancel",
         [](TWAskDialog& d) {
             QLineEdit* edit = field(d);
             // Typing replaces the selection; without it the new letters would join the prefilled
             // name.
             edit->selectAll();
             QTest::keyClicks(edit, QStringLiteral("Renamed"));
             d.cancelButton()->Push();
         },
         false, QStringLiteral("Renamed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = window(700, 400);
        parent->Show();
        auto dialog = rename();
        QString shown;
        interaction().whenModal([&](QWidget*) {
            // Read before the user's step runs, because that step may edit the text or close the
            // sheet.
            shown = field(*dialog)->text();
            EXPECT_EQ(field(*dialog)->placeholderText(), QStringLiteral("My Great Application (new version)"));
            EXPECT_EQ(dialog->sheetParent(), parent.get());
            // Keys go to the sheet as the active window.
            dialog->widget()->activateWindow();
            QApplication::processEvents();
            c.user(*dialog);
        });
        kx::ui::PushButton* button = dialog->ShowModalWithin(*parent);
        EXPECT_EQ(shown, QStringLiteral("Kestrix Sample"));
        EXPECT_EQ(button, c.action ? dialog->actionButton() : dialog->cancelButton());
        EXPECT_EQ(dialog->value, c.value);
        parent->Close();
    }
}

TEST_F(TWAskDialogTest, ClosedAnotherWayItAnswersNoButton)
{
    auto parent = window(700, 400);
    parent->Show();
    // Made directly rather than through rename(), so the cancel button keeps its hidden default
    // and the value starts empty.
    auto dialog = std::make_shared<TWAskDialog>();
    EXPECT_FALSE(dialog->cancelButton()->visible());
    interaction().whenModal([&](QWidget*) {
        // The cancel button is hidden: Escape presses nothing.
        dialog->widget()->activateWindow();
        QApplication::processEvents();
        QTest::keyClick(field(*dialog), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isClosed());
        // Closing the window directly ends the modal call with no button, so callers must allow
        // for null.
        dialog->Close();
    });
    EXPECT_EQ(dialog->ShowModalWithin(*parent), nullptr);
    EXPECT_TRUE(dialog->value.isEmpty());
}

TEST_F(TWAskDialogTest, WideningKeepsTheButtonsRightAndTheHeight)
{
    auto parent = window(900, 400);
    parent->Show();
    auto dialog = rename();
    interaction().whenModal([&](QWidget*) {
        screenshot(dialog->widget(), QStringLiteral("ask-dialog"));
        EXPECT_TRUE(hasContent(screenshot(dialog->widget(), QStringLiteral("ask-dialog"))));
        // The asked height of 200 is not taken. The sheet stays at 126, which is the buttons' top
        // of 86, their 20 and a margin of 20.
        dialog->setBounds(dialog->left(), dialog->top(), 800, 200);
        EXPECT_EQ(dialog->height(), 126);
        EXPECT_EQ(dialog->suggestedResponse()->frame(), QRect(20, 52, 760, 22));
        EXPECT_EQ(dialog->prompt()->frame(), QRect(20, 20, 760, 20));
        // The buttons keep their size and follow the right edge: 700 + 80 leaves 20 of the 800,
        // and Cancel ends at 688, a gap of 12 before the action button. The two fields stretch
        // instead, to 800 less 20 on either side.
        EXPECT_EQ(dialog->actionButton()->frame(), QRect(700, 86, 80, 20));
        EXPECT_EQ(dialog->cancelButton()->frame(), QRect(608, 86, 80, 20));
        dialog->actionButton()->Push();
    });
    EXPECT_EQ(dialog->ShowModalWithin(*parent), dialog->actionButton());
}

} // namespace
