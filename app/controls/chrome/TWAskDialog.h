// A sheet that asks for one line of text: a prompt, a field with a
// placeholder, an action button and a cancel button (hidden until a caller
// shows it). ShowModalWithin waits until the sheet closes and answers the
// button that closed it (nil when something else closed it); `value` then
// holds the text. The text is not checked: callers validate it.
#pragma once

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/windows/Window.h"

#include <QString>

class TWAskDialog : public kx::ui::Window {
public:
    TWAskDialog();

    // Shows the dialog as a sheet of parent and answers the button that closed it.
    kx::ui::PushButton* ShowModalWithin(kx::ui::Window& parent);

    QString value;
    QString placeholder() const { return mSuggestedResponse->hint(); }
    void placeholder(const QString& text) { mSuggestedResponse->setHint(text); }

    virtual kx::ui::PushButton* actionButton() const { return mActionButton; }
    virtual kx::ui::PushButton* cancelButton() const { return mCancelButton; }
    virtual kx::ui::Label* prompt() const { return mPrompt; }
    kx::ui::TextField* suggestedResponse() const { return mSuggestedResponse; }

protected:
    virtual void suggestedResponse_TextChange();
    virtual void actionButton_Action();
    virtual void cancelButton_Action();

private:
    kx::ui::TextField* mSuggestedResponse = nullptr;
    kx::ui::PushButton* mActionButton = nullptr;
    kx::ui::PushButton* mCancelButton = nullptr;
    kx::ui::Label* mPrompt = nullptr;
    kx::ui::PushButton* mButton = nullptr;
};
