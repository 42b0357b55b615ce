/*
 * Builds a sheet from a table of control rows and runs it modally for one line of text. The row
 * handlers fill the member pointers, which the other methods use without a null check, so buildAll
 * must create every row before the constructor ends. Each button handler records its button and
 * closes the sheet, which lets ShowModalWithin return.
 */
#include "app/controls/chrome/TWAskDialog.h"

#include "platform/ui/controls/ControlTable.h"

TWAskDialog::TWAskDialog() : kx::ui::Window(Type::Sheet)
{
    setTitle(QStringLiteral("Untitled"));
    setBounds(left(), top(), 600, 126);
    setMinimumSize(500, 126);
    // Least and greatest height are both 126, so the sheet can be resized in width alone.
    setMaximumSize(32000, 126);

    using D = TWAskDialog;
    using kx::ui::Control;
    using kx::ui::PushButton;
    using kx::ui::table::as;
    using kx::ui::table::make;
    const kx::ui::table::Rows<D> rows = {
        {.name = "suggestedResponse", .left = 20, .top = 52, .width = 560, .height = 22, .lockRight = true,
         .make = make<kx::ui::TextField>(),
         .handlers = [](D& d, Control& c) {
             d.mSuggestedResponse = &as<kx::ui::TextField>(c);
             d.mSuggestedResponse->TextChange.attach([&d](Control&) { d.suggestedResponse_TextChange(); });
         }},
        {.name = "actionButton", .left = 500, .top = 86, .width = 80, .height = 20,
         .lockLeft = false, .lockTop = false, .lockRight = true, .lockBottom = true,
         .make = make<PushButton>(),
         .handlers = [](D& d, Control& c) {
             d.mActionButton = &as<PushButton>(c);
             d.mActionButton->setCaption(QStringLiteral("OK"));
             d.mActionButton->setDefault(true);
             d.mActionButton->Action.attach([&d](Control&) { d.actionButton_Action(); });
         }},
        {.name = "cancelButton", .left = 408, .top = 86, .width = 80, .height = 20,
         .lockLeft = false, .lockTop = false, .lockRight = true, .lockBottom = true, .visible = false,
         .make = make<PushButton>(),
         .handlers = [](D& d, Control& c) {
             d.mCancelButton = &as<PushButton>(c);
             d.mCancelButton->setCaption(QStringLiteral("Cancel"));
             d.mCancelButton->setCancel(true);
             d.mCancelButton->Action.attach([&d](Control&) { d.cancelButton_Action(); });
         }},
        {.name = "prompt", .left = 20, .top = 20, .width = 560, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .handlers = [](D& d, Control& c) { d.mPrompt = &as<kx::ui::Label>(c); }},
    };
    kx::ui::table::Builder<D>(*this, "TWAskDialog").buildAll(rows);
}

kx::ui::PushButton* TWAskDialog::ShowModalWithin(kx::ui::Window& parent)
{
    // Text that a caller put in value beforehand appears in the field; edits flow back through
    // TextChange.
    mSuggestedResponse->setText(value);
    kx::ui::Window::ShowModalWithin(parent);
    return mButton;
}

void TWAskDialog::suggestedResponse_TextChange()
{
    value = mSuggestedResponse->text();
}

void TWAskDialog::actionButton_Action()
{
    // Recorded before Close, because ShowModalWithin reads it as soon as the modal wait ends.
    mButton = mActionButton;
    Close();
}

void TWAskDialog::cancelButton_Action()
{
    // value follows the field while the user types and isn't restored here, so after a cancel it
    // holds the edited text too; callers have to look at the button first.
    mButton = mCancelButton;
    Close();
}
