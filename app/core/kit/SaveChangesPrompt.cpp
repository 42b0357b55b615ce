/*
 * Builds the save-or-discard question from localized texts and turns the user's answer into
 * whether a closing window stays open. The untitled flag picks the wording and the alternate
 * button's caption; the tokens are then filled from the window title and type word, and the
 * finished dialog goes to the current Interaction. Nothing is kept between calls: the result comes
 * from the button pressed and, for Save, from the callback.
 */
#include "app/core/kit/SaveChangesPrompt.h"

#include "shared/kit/IOExceptionMessage.h"
#include "shared/kit/TextReplacement.h"

#include "platform/core/LocalizedText.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/windows/Window.h"

namespace Tarnkit {

namespace {

constexpr kx::LocalizedText saveChangesMessage("Tarnkit.kDialogCaptionDoYouWantToSaveChangesMessage",
                                               "Do you want to save changes made to the <type/> \"<fileName/>\"?");
// Quotes the alternate button's caption, so this text and dontSave have to change together, in
// translations too.
constexpr kx::LocalizedText saveChangesExplanation(
    "Tarnkit.kDialogCaptionDoYouWantToSaveChangesExplaination",
    "If you click \"Don't Save\" these changes will be lost. This operation can not be undone. Once they're gone, they're gone for good.");
constexpr kx::LocalizedText dontSave("Tarnkit.kDialogCaptionDontSave", "Don't Save");
constexpr kx::LocalizedText untitledTitle("Tarnkit.kDialogCaptionAskToConfirmChangesUntitledTitle",
                                          "Do you wish to keep the <type/> \"<fileName/>\"?");
constexpr kx::LocalizedText untitledExplanation(
    "Tarnkit.kDialogCaptionAskToConfirmChangesUntitled",
    "You can choose to save your changes, or delete this document immediately. You can't undo this action.");
constexpr kx::LocalizedText captionDelete("Tarnkit.kCaptionDelete", "Delete");
constexpr kx::LocalizedText captionSave("Tarnkit.kDialogCaptionSave", "Save");
constexpr kx::LocalizedText captionCancel("Tarnkit.kDialogCaptionCancel", "Cancel");

} // namespace

QString kDialogCaptionDoYouWantToSaveChangesMessage(const QString& language) { return saveChangesMessage.text(language); }
QString kDialogCaptionDoYouWantToSaveChangesExplaination(const QString& language) { return saveChangesExplanation.text(language); }
QString kDialogCaptionDontSave(const QString& language) { return dontSave.text(language); }
QString kDialogCaptionAskToConfirmChangesUntitledTitle(const QString& language) { return untitledTitle.text(language); }
QString kDialogCaptionAskToConfirmChangesUntitled(const QString& language) { return untitledExplanation.text(language); }
QString kCaptionDelete(const QString& language) { return captionDelete.text(language); }
QString kDialogCaptionSave(const QString& language) { return captionSave.text(language); }
QString kDialogCaptionCancel(const QString& language) { return captionCancel.text(language); }

kx::MessageDialog askToSaveChangesPrepareDialog(const kx::ui::Window& window, const QString& type, bool untitled)
{
    kx::MessageDialog dialog;
    QString message;
    QString explanation;
    if (untitled) {
        message = kDialogCaptionAskToConfirmChangesUntitledTitle();
        explanation = kDialogCaptionAskToConfirmChangesUntitled();
        dialog.alternateButton.caption = kCaptionDelete();
    } else {
        message = kDialogCaptionDoYouWantToSaveChangesMessage();
        explanation = kDialogCaptionDoYouWantToSaveChangesExplaination();
        dialog.alternateButton.caption = kDialogCaptionDontSave();
    }
    // With type "project" and a window titled Plan, the ordinary message becomes: Do you want to
    // save changes made to the project "Plan"?
    const QString typeWord = type.isEmpty() ? kCaptionDocument() : type;
    const kx::Pair fileName{QStringLiteral("<fileName/>"), window.title()};
    const kx::Pair typeName{QStringLiteral("<type/>"), typeWord};
    dialog.message = replaceMultiple(message, fileName, typeName);
    // The built-in explanations contain neither token and come through unchanged; the replacement
    // matters for a localized text that uses one.
    dialog.explanation = replaceMultiple(explanation, fileName, typeName);
    dialog.alternateButton.visible = true;
    dialog.actionButton.caption = kDialogCaptionSave();
    dialog.cancelButton.caption = kDialogCaptionCancel();
    dialog.cancelButton.visible = true;
    return dialog;
}

bool askToSaveChangesBeforeClose(kx::ui::Window& window, const QString& type, bool untitled,
                                 const std::function<bool()>& save)
{
    const kx::MessageDialog question = askToSaveChangesPrepareDialog(window, type, untitled);
    // Without a current Interaction nobody can be asked, so the answer counts as Cancel: the
    // window stays open and save is not called, rather than changes being dropped unasked.
    const auto interaction = kx::ui::Interaction::current();
    const kx::MessageDialog::Button answer =
        interaction ? interaction->showMessageDialog(question, window.widget()) : kx::MessageDialog::Button::Cancel;
    // The callback reports success but this function reports staying open, hence the negation: a
    // save returning false gives true and keeps the window open.
    if (answer == kx::MessageDialog::Button::Action)
        return !save();
    // The alternate button gives false, the same as a successful save, so the caller cannot tell
    // the two apart; nothing is deleted here.
    return answer == kx::MessageDialog::Button::Cancel;
}

} // namespace Tarnkit
