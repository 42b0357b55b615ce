#include "app/controls/chrome/TWAskDialog.h"

TWAskDialog::TWAskDialog() : kx::ui::Window(Type::Sheet)
{
    setTitle(QStringLiteral("Untitled"));
    setBounds(left(), top(), 600, 126);
    setMinimumSize(500, 126);
    setMaximumSize(32000, 126);

    mSuggestedResponse = addControl(std::make_unique<kx::ui::TextField>());
    mSuggestedResponse->setName(QStringLiteral("suggestedResponse"));
    mSuggestedResponse->setFrame(20, 52, 560, 22);
    mSuggestedResponse->setLocks(true, true, true, false);

    mActionButton = addControl(std::make_unique<kx::ui::PushButton>());
    mActionButton->setName(QStringLiteral("actionButton"));
    mActionButton->setFrame(500, 86, 80, 20);
    mActionButton->setLocks(false, false, true, true);
    mActionButton->setCaption(QStringLiteral("OK"));
    mActionButton->setDefault(true);

    mCancelButton = addControl(std::make_unique<kx::ui::PushButton>());
    mCancelButton->setName(QStringLiteral("cancelButton"));
    mCancelButton->setFrame(408, 86, 80, 20);
    mCancelButton->setLocks(false, false, true, true);
    mCancelButton->setCaption(QStringLiteral("Cancel"));
    mCancelButton->setCancel(true);
    mCancelButton->setVisible(false);

    mPrompt = addControl(std::make_unique<kx::ui::Label>());
    mPrompt->setName(QStringLiteral("prompt"));
    mPrompt->setFrame(20, 20, 560, 20);
    mPrompt->setLocks(true, true, true, false);

    mSuggestedResponse->TextChange.attach([this](kx::ui::Control&) { suggestedResponse_TextChange(); });
    mActionButton->Action.attach([this](kx::ui::Control&) { actionButton_Action(); });
    mCancelButton->Action.attach([this](kx::ui::Control&) { cancelButton_Action(); });
}

kx::ui::PushButton* TWAskDialog::ShowModalWithin(kx::ui::Window& parent)
{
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
    mButton = mActionButton;
    Close();
}

void TWAskDialog::cancelButton_Action()
{
    mButton = mCancelButton;
    Close();
}
