// The sheet in which the user sees and edits one submission account: its
// short name, its Apple developer e-mail address and its team identifier.
// It is made anew for each use and shown over the window that asked for it,
// for a new account (createAccount) or an existing one (editAccount).
//
// FIXME: saving, deleting, verifying and the more-options area come with the
// editor's own work; until then the sheet shows the account and Cancel
// closes it without changing anything.
#pragma once

#include "platform/ui/windows/Window.h"

#include <array>
#include <memory>

class ASAccount;

namespace kx::ui {
class GroupBox;
class Label;
class PushButton;
class TextField;
}

class ASAccountEditor : public kx::ui::Window {
public:
    static inline const QString kTitleCreate = QStringLiteral("Create an Apple submission account");
    static inline const QString kTitleEdit = QStringLiteral("Edit \"<name/>\" Apple submission account");

    ASAccountEditor();
    static std::shared_ptr<ASAccountEditor> make();

    // A new account: the creation title, the parent remembered; shown as a
    // sheet on `parent`, returning when it closes.
    virtual void createAccount(kx::ui::Window& parent);
    // The account's values and the edit title with its name; shown as a
    // sheet on `parent`, returning when it closes.
    virtual void editAccount(const std::shared_ptr<ASAccount>& account, kx::ui::Window& parent);

    std::shared_ptr<ASAccount> rvalue;
    std::weak_ptr<kx::ui::Window> parentWindow;

    kx::ui::Label* dialogTitle() const { return mdialogTitle; }
    kx::ui::TextField* accountName() const { return maccountName; }
    kx::ui::TextField* appleID() const { return mappleID; }
    kx::ui::TextField* accountTeamIdentifier() const { return maccountTeamIdentifier; }
    kx::ui::PushButton* cancelButton() const { return mcancelButton; }

    virtual void cancelButton_Action();

private:
    void layOut();

    kx::ui::Label* mdialogTitle = nullptr;
    kx::ui::Label* mheader = nullptr;
    std::array<kx::ui::Label*, 5> mtLabel{};
    kx::ui::TextField* maccountName = nullptr;
    kx::ui::GroupBox* mGroupBox1 = nullptr;
    kx::ui::TextField* mappleID = nullptr;
    kx::ui::TextField* maccountTeamIdentifier = nullptr;
    kx::ui::PushButton* mcancelButton = nullptr;
};
