/*
 * Shows that the kit's message dialogs, alerts and debug options prompt all reach the user through
 * the installed interaction service. The fixture connects the kit to that service after the base
 * SetUp and disconnects it before the base TearDown. Most checks queue a press on the scripted
 * service and compare the button that comes back; the last one swaps in real widgets and clicks an
 * actual message box.
 */
#include "shared/kit/gui/InteractionDialogs.h"

#include "shared/kit/ModalAlert.h"
#include "shared/kit/gui/DebugOptions.h"

#include "platform/ui/interaction/WidgetInteraction.h"

#include "tests/support/GuiFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace Tarnkit {
namespace {

using Button = MessageDialog::Button;
using Kind = kxtest::ScriptedInteraction::Question::Kind;

class InteractionDialogs : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        installInteractionDialogs();
    }
    void TearDown() override
    {
        removeInteractionDialogs();
        GuiTest::TearDown();
    }
    // Only the action button gets a caption. The others keep their defaults, and the tests below
    // rely on these being "Don't Save" and "Cancel".
    static MessageDialog question()
    {
        MessageDialog dialog;
        dialog.title = "Example";
        dialog.message = "Do you want to save changes made to the document \"Notes\"?";
        dialog.actionButton.caption = "Save";
        dialog.alternateButton.visible = true;
        dialog.cancelButton.visible = true;
        return dialog;
    }
};

TEST_F(InteractionDialogs, TheKitsDialogsGoThroughTheInteractionService)
{
    QWidget window;
    // A parent that is a plain QObject cannot carry a sheet, so the service must receive a null
    // parent for it.
    QObject notAWindow;
    interaction().press(Button::Alternate);
    EXPECT_EQ(showMessageDialog(question(), &window), Button::Alternate);
    interaction().pressCaption("Cancel");
    EXPECT_EQ(showMessageDialog(question(), &notAWindow), Button::Cancel);
    EXPECT_EQ(showMessageDialog(question()), Button::Action) << "nothing queued: the default button";
    EXPECT_EQ(interaction().dialogParents(), (QList<QWidget*>{&window, nullptr, nullptr}))
        << "a sheet on a widget's window; anything else application-modal";
    EXPECT_EQ(interaction().dialogs().first().message, question().message);

    showModalAlert("The helper could not be started.");
    const auto& alert = interaction().questions().last();
    EXPECT_EQ(alert.kind, Kind::Alert);
    EXPECT_EQ(alert.alert.messageText, "The helper could not be started.");
    // An alert made from a text alone still has one button to close it with.
    EXPECT_EQ(alert.alert.effectiveButtons().size(), 1);
    EXPECT_EQ(alert.parent, nullptr);

    removeInteractionDialogs();
    // The count is taken after the service is removed, so an equal count later proves that the
    // call asked nothing.
    const int asked = interaction().questions().size();
    EXPECT_EQ(showMessageDialog(question()), Button::None) << "no service, no dialog";
    EXPECT_EQ(interaction().questions().size(), asked);
}

TEST_F(InteractionDialogs, TheDebugOptionsPromptMapsItsButtons)
{
    const QList<std::pair<Button, DebugOptionsChoice>> cases{
        {Button::Action, DebugOptionsChoice::EnableLogging},
        {Button::Alternate, DebugOptionsChoice::ResetPreferences},
        {Button::Cancel, DebugOptionsChoice::Cancel},
    };
    for (const auto& [button, choice] : cases) {
        // One press is queued per round and used up by the prompt that follows, so the answers
        // cannot shift between cases.
        interaction().press(button);
        EXPECT_EQ(askDebugOptions("My App", "My App debug options", "Why."), choice);
    }
    const MessageDialog shown = interaction().dialogs().last();
    EXPECT_EQ(shown.title, "My App");
    EXPECT_EQ(shown.explanation, "Why.");
    EXPECT_EQ(kxtest::ScriptedInteraction::visibleCaptions(shown),
              (QStringList{"Enable logging", "Reset Preferences", "Cancel"}));
}

TEST_F(InteractionDialogs, OnRealWidgetsTheKitGetsThePressedButton)
{
    kx::ui::Interaction::install(std::make_shared<kx::ui::WidgetInteraction>());
    QWidget window;
    window.show();
    // showMessageDialog blocks in an event loop of its own, so the click is scheduled beforehand
    // and runs inside that loop, when the box is already the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), question().message);
        EXPECT_EQ(box->parentWidget(), &window) << "a sheet on the window";
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        for (QAbstractButton* button : box->buttons()) {
            // The button is found by its caption because the order of buttons in a message box
            // depends on the platform.
            if (button->text() == "Don't Save")
                button->click();
        }
    });
    // The user clicked a caption, but the kit must get back the role that caption stood for.
    EXPECT_EQ(showMessageDialog(question(), &window), Button::Alternate);
}

} // namespace
} // namespace Tarnkit
