// The popup with which a window or page picks one of the user's submission
// accounts: a caption row, the accounts in list order, and a row that adds
// one through the account editor sheet. It follows the editor's bus posts
// (an account saved, created or deleted) and keeps its selection on the
// account last asked for: by its owner through an identifier or by an
// account created from this selector's own window. The user's pick alone is
// not remembered; an owner that stores it selects it again by identifier.
//
// Change reaches the owner when the user picks the caption or an account,
// when a rebuild finds the remembered account gone, and when an account
// created from this selector's own window has been selected. The selector's
// own row and selection changes never raise it.
#pragma once

#include "shared/kit/NotificationBus.h"

#include "platform/core/LocalizedText.h"
#include "platform/ui/menus/PopupMenu.h"

#include <memory>

class ASAccount;

class ASAccountSelector : public kx::ui::PopupMenu, public twNotificationListener {
public:
    // Localisable: shown in the current language, English when it has none.
    static constexpr kx::LocalizedText kCaptionSelectAnAccount{"ASAccountSelector.kCaptionSelectAnAccount", "Select an account"};
    static constexpr kx::LocalizedText kCaptionAddAnAccount{"ASAccountSelector.kCaptionAddAnAccount", "Add an account..."};
    static inline const QString kAddTag = QStringLiteral("accountAdd");
    static inline const QString kAccountChanged = QStringLiteral("com.tarnwell.kestrix4.ASAccountEditor.Account.Changed");
    static inline const QString kAccountCreated = QStringLiteral("com.tarnwell.kestrix4.ASAccountEditor.Account.created");

    ASAccountSelector();

    // The popup's own change: the user's pick (the add row opens the editor).
    void Event_Change() override;
    // Listens on the bus, loads the accounts once, builds the rows, then
    // raises Open.
    void Event_Open() override;

    // Rows anew from ASAccount::allAccounts, the remembered account selected
    // again; when it is gone, the caption row and Change.
    virtual void rebuildList();
    // The selected row's account; none for the caption and the add row.
    virtual std::shared_ptr<ASAccount> selectedAccount() const;
    // Selects and remembers the account with this identifier, or shows the
    // caption row (remembering nothing new) when no row has it. No Change.
    virtual void selectAccountViaID(const QString& id);
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;

    bool updating = false;
    QString lastSelectedID;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<ASAccountSelector>(); }

private:
    // The owner's Change, past the popup's own handler.
    void raiseChange() { Change.raise(*this); }
    void userPicked();
};
