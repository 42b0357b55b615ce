// The sheet in which the user creates or edits one submission account: its
// short name, Apple developer e-mail address and app-specific password, team
// identifier, team short name and extra options. From it the account is
// verified with altool, its team short names are looked up with the
// transporter, and it is deleted after a confirmation.
//
// It is made anew for each use (controls built, the open step run, 385
// points high with the more-options area closed) and shown over the window
// that asked for it, for a new account (createAccount) or an existing one
// (editAccount). A save writes the record, its keychain item and the whole
// list, then announces the change on the bus; Cancel changes nothing.
//
// The tools run in the sheet's one tagged shell as argument lists; the typed
// password reaches them only through the child's environment, and the one
// logged command line shows it masked. Closing the sheet stops a running
// tool and drops its answer.
#pragma once

#include "platform/core/LocalizedText.h"

#include "platform/ui/windows/Window.h"

#include <QList>
#include <QSet>

#include <array>
#include <memory>

class ASAccount;
class TWConfirmDeletePopover;
class TWDestructiveButton;
class TWWallpaperConcealer;
class shellWithTag;

namespace kx::ui {
class CheckBox;
class ComboBox;
class DisclosureTriangle;
class GroupBox;
class Label;
class ProgressWheel;
class PushButton;
class TextField;
}

class ASAccountEditor : public kx::ui::Window {
public:
    // Localisable: shown in the current language, English when it has none.
    static constexpr kx::LocalizedText kTitleCreate{"ASAccountEditor.kTitleCreate", "Create an Apple submission account"};
    static constexpr kx::LocalizedText kTitleEdit{"ASAccountEditor.kTitleEdit", "Edit \"<name/>\" Apple submission account"};
    static constexpr kx::LocalizedText kProviderInfoDefault{"ASAccountEditor.kProviderInfoDefault",
                                                            "Enter valid account info to look up team shortnames"};
    static inline const QString kProviderInfoLookup = QStringLiteral("Click \"Lookup\" to search for team shortnames");
    static inline const QString kHelpPage = QStringLiteral("interface/appleSubmissionAccountEditor.html");
    // Apple's article on app-specific passwords, which the header points to.
    static inline const QString kAppSpecificPasswordArticle = QStringLiteral("https://support.apple.com/102654");
    static inline const QString kAccountChanged = QStringLiteral("com.tarnwell.kestrix4.ASAccountEditor.Account.Changed");
    static inline const QString kAccountCreated = QStringLiteral("com.tarnwell.kestrix4.ASAccountEditor.Account.created");
    static constexpr int kCollapsedHeight = 385;
    static constexpr int kExpandedHeight = 559;

    ASAccountEditor();
    ~ASAccountEditor() override;
    static std::shared_ptr<ASAccountEditor> make();

    // A new account: the creation title, the provider group disabled, the
    // parent remembered; shown as a sheet on `parent`.
    virtual void createAccount(kx::ui::Window& parent);
    // The account's values (its password read from the keychain) and the
    // edit title with its name; shown as a sheet on `parent`.
    virtual void editAccount(const std::shared_ptr<ASAccount>& account, kx::ui::Window& parent);
    // The height for the triangle's state: 559 open, 385 closed.
    virtual void updateHeight(bool animate);
    // The confirmation popover's answer: only its Delete button deletes.
    virtual void deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button);

    // Save and Lookup enabled exactly when name, Apple ID and password hold
    // text; the provider text follows.
    void enableSaveButton();
    // Trimmed, ASCII, no ":" or "$"; the e-mail form also without blanks and
    // in lower case.
    static QString cleanText(const QString& text, bool email);

    std::shared_ptr<ASAccount> rvalue;
    // The names of the accounts there when the sheet was made, lower case.
    QSet<QString> existingAccountNames;
    std::weak_ptr<kx::ui::Window> parentWindow;

    kx::ui::Label* dialogTitle() const { return mdialogTitle; }
    kx::ui::Label* header() const { return mheader; }
    kx::ui::Label* tLabel(int index) const { return mtLabel.at(std::size_t(index)); }
    kx::ui::TextField* accountName() const { return maccountName; }
    kx::ui::GroupBox* GroupBox1() const { return mGroupBox1; }
    kx::ui::TextField* appleID() const { return mappleID; }
    kx::ui::TextField* appleIDPassword() const { return mappleIDPassword; }
    kx::ui::CheckBox* showPassword() const { return mshowPassword; }
    kx::ui::PushButton* helpButton1() const { return mhelpButton1; }
    kx::ui::Label* inKeyChainInfo() const { return minKeyChainInfo; }
    kx::ui::ProgressWheel* progressVerify() const { return mprogressVerify; }
    kx::ui::PushButton* testButton() const { return mtestButton; }
    kx::ui::ComboBox* accountTeamIdentifier() const { return maccountTeamIdentifier; }
    kx::ui::Label* Label1() const { return mLabel1; }
    kx::ui::DisclosureTriangle* DisclosureTriangle1() const { return mDisclosureTriangle1; }
    kx::ui::CheckBox* ascProviderUse() const { return mascProviderUse; }
    kx::ui::GroupBox* groupProvider() const { return mgroupProvider; }
    kx::ui::ComboBox* ascProvider() const { return mascProvider; }
    kx::ui::PushButton* providerLookupButton() const { return mproviderLookupButton; }
    kx::ui::ProgressWheel* providerProgress() const { return mproviderProgress; }
    kx::ui::Label* providerInfo() const { return mproviderInfo; }
    kx::ui::GroupBox* groupUnsupported() const { return mgroupUnsupported; }
    kx::ui::TextField* manualExtras() const { return mmanualExtras; }
    TWDestructiveButton* DeleteAccountButton() const { return mDeleteAccountButton; }
    kx::ui::PushButton* cancelButton() const { return mcancelButton; }
    kx::ui::PushButton* saveButton() const { return msaveButton; }
    kx::ui::PushButton* helpButton() const { return mhelpButton; }
    shellWithTag* syncShell() const { return msyncShell.get(); }
    // The open confirmation popover, if any.
    TWConfirmDeletePopover* confirmation() const { return m_popover.get(); }

    virtual void cancelButton_Action();
    virtual void saveButton_Action();
    virtual void DeleteAccountButton_Action();
    virtual void DisclosureTriangle1_Action();
    virtual void testButton_Action();
    virtual void providerLookupButton_Action();
    virtual void syncShell_Completed();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

private:
    void layOut();
    void accountTeamIdentifier_Open();
    void ascProviderUse_Action();
    void helpButton_Action();
    void helpButton1_Action();
    // One altool or transporter run in syncShell; the password only through
    // the child's environment.
    void runTool(const QString& program, const QStringList& arguments, bool withPassword);
    void checkAccountCompleted(const QString& output, int status);
    void findTransporterCompleted(const QString& output, int status);
    void providerLookupCompleted(const QString& output, int status);
    void restoreControls();
    // The name of the account (other than the edited one) whose keychain
    // name `name` would share; empty when none.
    QString accountSharingKeychainName(const QString& name) const;

    kx::ui::Label* mdialogTitle = nullptr;
    kx::ui::Label* mheader = nullptr;
    std::array<kx::ui::Label*, 5> mtLabel{};
    kx::ui::TextField* maccountName = nullptr;
    kx::ui::GroupBox* mGroupBox1 = nullptr;
    kx::ui::TextField* mappleID = nullptr;
    kx::ui::TextField* mappleIDPassword = nullptr;
    kx::ui::CheckBox* mshowPassword = nullptr;
    kx::ui::PushButton* mhelpButton1 = nullptr;
    kx::ui::Label* minKeyChainInfo = nullptr;
    kx::ui::ProgressWheel* mprogressVerify = nullptr;
    kx::ui::PushButton* mtestButton = nullptr;
    kx::ui::ComboBox* maccountTeamIdentifier = nullptr;
    kx::ui::Label* mLabel1 = nullptr;
    kx::ui::DisclosureTriangle* mDisclosureTriangle1 = nullptr;
    kx::ui::CheckBox* mascProviderUse = nullptr;
    kx::ui::GroupBox* mgroupProvider = nullptr;
    kx::ui::ComboBox* mascProvider = nullptr;
    kx::ui::PushButton* mproviderLookupButton = nullptr;
    kx::ui::ProgressWheel* mproviderProgress = nullptr;
    kx::ui::Label* mproviderInfo = nullptr;
    kx::ui::GroupBox* mgroupUnsupported = nullptr;
    kx::ui::TextField* mmanualExtras = nullptr;
    TWDestructiveButton* mDeleteAccountButton = nullptr;
    kx::ui::PushButton* mcancelButton = nullptr;
    kx::ui::PushButton* msaveButton = nullptr;
    kx::ui::PushButton* mhelpButton = nullptr;
    TWWallpaperConcealer* mTWWC = nullptr;
    std::unique_ptr<shellWithTag> msyncShell;
    std::shared_ptr<TWConfirmDeletePopover> m_popover;
    // The keychain names of the accounts there when the sheet was made.
    QList<std::pair<std::weak_ptr<ASAccount>, QString>> m_existingKeychainNames;
    bool m_closed = false;
};
