// The popover that asks before an entry is removed: a bold message, a smaller
// explanation, Cancel and Delete. From macOS 11 on the red destructive button
// stands in for Delete and both buttons are large and share the row. The
// popover sizes itself to its texts on every layout pass.
//
// The answer goes to `action` with the button: deleteButton confirms, any
// other button cancels. A button answers once (action is cleared before the
// call); a click outside a transient popover answers cancelButton and keeps
// action, so the hidden window's later close answers cancelButton again.
#pragma once

#include "app/controls/chrome/TWPopover.h"
#include "app/controls/wrappers/TWDestructiveButton.h"

#include "platform/core/Variant.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"

#include <functional>
#include <memory>

class TWConfirmDeletePopover : public TWPopover {
public:
    using confirmDeleteDelegate = std::function<void(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)>;

    // What a popover asks before a delete, and where its answer goes.
    struct Question {
        QString message;
        QString explanation;
        QString deleteCaption;
        kx::Variant tag;
        confirmDeleteDelegate action;
    };

    TWConfirmDeletePopover();

    // A popover asking `question`, not shown yet: it fades as the user's
    // animation setting says and closes at a click outside it.
    static std::shared_ptr<TWConfirmDeletePopover> asking(Question question);

    static QString kCaptionCannotBeUndone(const QString& language = {});

    QString message() const;
    void message(const QString& text);
    QString explaination() const;
    void explaination(const QString& text);

    confirmDeleteDelegate action;
    kx::Variant tag;

    kx::ui::Label* Label1() const { return mLabel1; }
    kx::ui::Label* Label2() const { return mLabel2; }
    virtual kx::ui::PushButton* deleteButton() const { return mDeleteButton; }
    virtual kx::ui::PushButton* cancelButton() const { return mCancelButton; }
    virtual TWDestructiveButton* TWDestructiveButton21() const { return mRedButton; }

    virtual void updateLayout();
    using TWPopover::showForControl;
    void showForControl(kx::ui::Control& control, int side) override;
    virtual void showWithinControl(kx::ui::Control& control, double x, double y, double width, double height);

    void Event_Open() override;

protected:
    bool raiseCancelClose(bool appQuitting) override;
    void aboutToShow() override;

    virtual void deleteButton_Action();
    virtual void cancelButton_Action();
    virtual void TWDestructiveButton21_Action();

private:
    void answer(kx::ui::PushButton& button);
    // Wraps the window's content in a view of its own, once.
    void wrapContent();

    kx::ui::Label* mLabel1 = nullptr;
    kx::ui::Label* mLabel2 = nullptr;
    kx::ui::PushButton* mDeleteButton = nullptr;
    kx::ui::PushButton* mCancelButton = nullptr;
    TWDestructiveButton* mRedButton = nullptr;
};
