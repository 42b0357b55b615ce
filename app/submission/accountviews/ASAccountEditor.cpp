#include "app/submission/accountviews/ASAccountEditor.h"

#include "app/submission/accounts/ASAccount.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/controls/small/shellWithTag.h"
#include "app/controls/wrappers/TWDestructiveButton.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/WindowRegistry.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/NotificationBus.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/SecurityKeychain.h"

#include "platform/core/MessageDialog.h"
#include "platform/system/Workspace.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DisclosureTriangle.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/interaction/Interaction.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int kDesignHeight = 550;

// Places a control in `parent` (the window or a group box) at window
// coordinates; the creation order is the stacking order.
template <typename T, typename Parent>
T* made(Parent& parent, const char* name, int left, int top, int width, int height, int index = -1)
{
    auto control = std::make_unique<T>();
    control->setName(QString::fromLatin1(name));
    control->setIndex(index);
    control->setFrame(left, top, width, height);
    return parent.addControl(std::move(control));
}

kx::ui::TextStyle smallSystem()
{
    kx::ui::TextStyle style;
    style.fontName = QStringLiteral("SmallSystem");
    return style;
}

void plainMessage(kx::ui::Window& window, const QString& text)
{
    kx::MessageDialog box;
    box.message = text;
    kx::ui::Interaction::current()->showMessageDialog(box, window.widget());
}

} // namespace

ASAccountEditor::ASAccountEditor()
    : kx::ui::Window(Type::Sheet)
{
    setTitle(QStringLiteral("Add Developer Account Info"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setResizeable(false);
    // Laid out at the design height; the open step sets the real one.
    setWidth(600);
    setHeight(kDesignHeight);
    layOut();
    openWithoutShowing();
}

ASAccountEditor::~ASAccountEditor() = default;

std::shared_ptr<ASAccountEditor> ASAccountEditor::make()
{
    return std::make_shared<ASAccountEditor>();
}

void ASAccountEditor::layOut()
{
    // ---- the bottom of the more-options area, and the buttons below ----
    mgroupUnsupported = made<kx::ui::GroupBox>(*this, "groupUnsupported", 20, 439, 560, 59);
    mgroupUnsupported->setCaption(QStringLiteral("Unsupported Options"));
    mgroupUnsupported->setVisible(false);
    mmanualExtras = made<kx::ui::TextField>(*mgroupUnsupported, "manualExtras", 28, 466, 542, 22);
    mmanualExtras->setHint(QStringLiteral("Extra options that Kestrix doesn't support"));
    mmanualExtras->setHelpTag(QStringLiteral("If there is a required option that Kestrix doesn't yet support it can be "
                                             "entered here and it passed to the Apple submission API."));

    msaveButton = made<kx::ui::PushButton>(*this, "saveButton", 500, 510, 80, 20);
    msaveButton->setCaption(QStringLiteral("Save"));
    msaveButton->setDefault(true);
    msaveButton->setEnabled(false);
    msaveButton->setLocks(false, false, true, true);
    mcancelButton = made<kx::ui::PushButton>(*this, "cancelButton", 408, 510, 80, 20);
    mcancelButton->setCaption(QStringLiteral("Cancel"));
    mcancelButton->setCancel(true);
    mcancelButton->setLocks(false, false, true, true);

    // ---- heading and name ----
    mheader = made<kx::ui::Label>(*this, "header", 20, 52, 560, 32);
    mheader->setMultiline(true);
    mheader->setSelectable(false);
    mheader->setFontName(QStringLiteral("SmallSystem"));
    mheader->setText(QStringLiteral(
        "Sending apps for Notarization or to submit to the \uF8FF App Store, requires your log-in e-mail address "
        "for the Apple developer site and a App-Specific password. Click Help icon to create a App-Specific "
        "password."));
    const auto caption = [this](kx::ui::Control* box, int index, const char* text, int left, int top, int width) {
        kx::ui::Label* label = box ? made<kx::ui::Label>(*box, "tLabel", left, top, width, 20, index)
                                   : made<kx::ui::Label>(*this, "tLabel", left, top, width, 20, index);
        label->setText(QString::fromUtf8(text));
        label->setTextAlign(kx::ui::TextAlign::Right);
        mtLabel[std::size_t(index)] = label;
    };
    caption(nullptr, 3, "Account name", 39, 97, 149);
    maccountName = made<kx::ui::TextField>(*this, "accountName", 200, 96, 288, 22);
    maccountName->setHint(QStringLiteral("short name to help identify this account"));
    mdialogTitle = made<kx::ui::Label>(*this, "dialogTitle", 20, 20, 560, 20);
    mdialogTitle->setText(kTitleCreate());
    mdialogTitle->setBold(true);
    mdialogTitle->setTextAlign(kx::ui::TextAlign::Center);

    // ---- the Apple developer account ----
    mGroupBox1 = made<kx::ui::GroupBox>(*this, "GroupBox1", 20, 135, 560, 156);
    mGroupBox1->setCaption(QStringLiteral("Apple Developer Account"));
    minKeyChainInfo = made<kx::ui::Label>(*mGroupBox1, "inKeyChainInfo", 201, 224, 299, 14);
    minKeyChainInfo->setFontName(QStringLiteral("SmallSystem"));
    minKeyChainInfo->setText(QStringLiteral("\U0001F510 Account info stored in the Keychain"));
    mshowPassword = made<kx::ui::CheckBox>(*mGroupBox1, "showPassword", 501, 194, 59, 20);
    mshowPassword->setCaption(QStringLiteral("Show"));
    mappleIDPassword = made<kx::ui::TextField>(*mGroupBox1, "appleIDPassword", 201, 193, 288, 22);
    mappleIDPassword->setPassword(true);
    caption(mGroupBox1, 1, "App-Specific password", 40, 194, 149);
    mappleID = made<kx::ui::TextField>(*mGroupBox1, "appleID", 201, 161, 359, 22);
    mappleID->setHint(QStringLiteral("Apple Developer account e-mail address"));
    caption(mGroupBox1, 0, "e-mail address", 64, 162, 125);
    mtestButton = made<kx::ui::PushButton>(*mGroupBox1, "testButton", 460, 222, 100, 18);
    mtestButton->setCaption(QStringLiteral("Verify account"));
    mtestButton->setTextStyle(smallSystem());
    mprogressVerify = made<kx::ui::ProgressWheel>(*mGroupBox1, "progressVerify", 432, 224, 16, 16);
    mprogressVerify->setVisible(false);
    mhelpButton1 = made<kx::ui::PushButton>(*mGroupBox1, "helpButton1", 159, 227, 30, 20);
    mhelpButton1->setButtonStyle(kx::ui::PushButton::Style::Help);
    caption(mGroupBox1, 4, "Team Identifier", 40, 250, 149);
    maccountTeamIdentifier = made<kx::ui::ComboBox>(*mGroupBox1, "accountTeamIdentifier", 201, 247, 288, 22);
    maccountTeamIdentifier->setHint(QStringLiteral("The identifier used by this account"));
    maccountTeamIdentifier->setAllowAutoComplete(false);

    // ---- the team short name ----
    mgroupProvider = made<kx::ui::GroupBox>(*this, "groupProvider", 20, 356, 560, 71);
    mgroupProvider->setVisible(false);
    mproviderInfo = made<kx::ui::Label>(*mgroupProvider, "providerInfo", 68, 399, 492, 20);
    mproviderInfo->setText(kProviderInfoDefault());
    mproviderInfo->setMultiline(true);
    mproviderInfo->setFontName(QStringLiteral("SmallSystem"));
    mproviderLookupButton = made<kx::ui::PushButton>(*mgroupProvider, "providerLookupButton", 501, 369, 60, 18);
    mproviderLookupButton->setCaption(QStringLiteral("Lookup"));
    mproviderLookupButton->setTextStyle(smallSystem());
    mproviderLookupButton->setEnabled(false);
    mproviderProgress = made<kx::ui::ProgressWheel>(*mgroupProvider, "providerProgress", 40, 399, 16, 16);
    mproviderProgress->setVisible(false);
    mascProvider = made<kx::ui::ComboBox>(*mgroupProvider, "ascProvider", 201, 367, 288, 20);
    mascProvider->setAllowAutoComplete(true);
    caption(mgroupProvider, 2, "Team shortname", 40, 368, 149);
    // The group's heading: across its top edge, above it.
    mascProviderUse = made<kx::ui::CheckBox>(*this, "ascProviderUse", 30, 339, 380, 20);
    mascProviderUse->setCaption(QStringLiteral("This account is attached to multiple iTunes providers"));
    mascProviderUse->setVisible(false);

    mhelpButton = made<kx::ui::PushButton>(*this, "helpButton", 20, 519, 30, 20);
    mhelpButton->setButtonStyle(kx::ui::PushButton::Style::Help);
    mhelpButton->setLocks(true, false, false, true);
    mDisclosureTriangle1 = made<kx::ui::DisclosureTriangle>(*this, "DisclosureTriangle1", 20, 306, 18, 18);
    mDisclosureTriangle1->setAcceptFocus(false);
    mLabel1 = made<kx::ui::Label>(*this, "Label1", 41, 303, 189, 20);
    mLabel1->setText(QStringLiteral("More Options"));

    msyncShell = std::make_unique<shellWithTag>();
    msyncShell->setMode(kx::Shell::Mode::Asynchronous);
    QObject::connect(msyncShell.get(), &kx::Shell::completed, msyncShell.get(), [this] { syncShell_Completed(); });

    mDeleteAccountButton = made<TWDestructiveButton>(*this, "DeleteAccountButton", 62, 510, 139, 22);
    mDeleteAccountButton->caption(QStringLiteral("Delete Account"));
    mDeleteAccountButton->setTransparent(true);
    mDeleteAccountButton->setAcceptFocus(false);
    mDeleteAccountButton->setLocks(true, false, false, true);
    mTWWC = made<TWWallpaperConcealer>(*this, "TWWC", 0, 0, 0, 0);
    mTWWC->disable = false;

    // ---- handlers ----
    for (kx::ui::TextField* field : {maccountName, mappleID, mappleIDPassword, mmanualExtras})
        field->TextChange.attach([this](kx::ui::Control&) { enableSaveButton(); });
    maccountName->LostFocus.attach([this](kx::ui::Control&) { maccountName->setText(cleanText(maccountName->text(), false)); });
    mmanualExtras->LostFocus.attach([this](kx::ui::Control&) { mmanualExtras->setText(cleanText(mmanualExtras->text(), false)); });
    mappleID->LostFocus.attach([this](kx::ui::Control&) { mappleID->setText(cleanText(mappleID->text(), true)); });
    mshowPassword->Action.attach([this](kx::ui::Control&) { mappleIDPassword->setPassword(!mshowPassword->value()); });
    mascProviderUse->Action.attach([this](kx::ui::Control&) { ascProviderUse_Action(); });
    maccountTeamIdentifier->Open.attach([this](kx::ui::Control&) { accountTeamIdentifier_Open(); });
    mDisclosureTriangle1->Action.attach([this](kx::ui::Control&) { DisclosureTriangle1_Action(); });
    mhelpButton->Action.attach([this](kx::ui::Control&) { helpButton_Action(); });
    mhelpButton1->Action.attach([this](kx::ui::Control&) { helpButton1_Action(); });
    msaveButton->Action.attach([this](kx::ui::Control&) { saveButton_Action(); });
    mcancelButton->Action.attach([this](kx::ui::Control&) { cancelButton_Action(); });
    mDeleteAccountButton->Action.attach([this](TWDestructiveButton&) { DeleteAccountButton_Action(); });
    mtestButton->Action.attach([this](kx::ui::Control&) { testButton_Action(); });
    mproviderLookupButton->Action.attach([this](kx::ui::Control&) { providerLookupButton_Action(); });
}

// ---- the window ----

void ASAccountEditor::Event_Open()
{
    existingAccountNames.clear();
    m_existingKeychainNames.clear();
    for (const auto& account : ASAccount::allAccounts) {
        existingAccountNames.insert(account->name.toLower());
        m_existingKeychainNames.append({account, account->keychainIdentifier()});
    }
    updateHeight(false);
    kx::ui::Window::Event_Open();
}

void ASAccountEditor::Event_Close()
{
    // A tool still running is stopped; its late answer is dropped.
    m_closed = true;
    if (m_popover)
        m_popover->action = nullptr;
    if (msyncShell && msyncShell->isRunning())
        msyncShell->close();
    kx::ui::Window::Event_Close();
}

void ASAccountEditor::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    Tarnkit::drawSheetBackground(*this, g);
    kx::ui::Window::Event_Paint(g, areas);
}

void ASAccountEditor::updateHeight(bool animate)
{
    const QRectF before = frameRect();
    const kx::ui::Control& lowest = mDisclosureTriangle1->value() ? static_cast<kx::ui::Control&>(*mgroupUnsupported)
                                                                   : *mDisclosureTriangle1;
    const int height = lowest.top() + lowest.height() + 61;
    if (!animate) {
        setHeight(height);
        return;
    }
    // The top stays; the bottom edge moves, animated.
    QRectF content = contentRect();
    content.setHeight(height);
    const QRectF after = frameRectForContentRect(content);
    setFrameRect(before, false);
    setFrameRect(after, true);
}

void ASAccountEditor::DisclosureTriangle1_Action()
{
    const double target = mDisclosureTriangle1->value() ? 1.0 : 0.0;
    for (kx::ui::Control* control : {static_cast<kx::ui::Control*>(mgroupProvider),
                                     static_cast<kx::ui::Control*>(mgroupUnsupported),
                                     static_cast<kx::ui::Control*>(mascProviderUse)}) {
        if (!control->visible()) {
            control->setVisible(true);
            Tarnkit::alphaValue(*control, 0.0);
        }
        Tarnkit::alphaValueAnimates(*control, target);
    }
    updateHeight(true);
}

void ASAccountEditor::helpButton_Action()
{
    WindowRegistry::showHelpPage(QStringLiteral("ASAccountEditor.helpButton.Action"), kHelpPage);
}

void ASAccountEditor::helpButton1_Action()
{
    // Nothing to report when no browser opens.
    (void)kx::system::workspace::open(kAppSpecificPasswordArticle);
}

// ---- opening ----

void ASAccountEditor::accountTeamIdentifier_Open()
{
    QSet<QString> teams;
    Security::SecCertificateList certificates = Security::codesigningCertificatesSorted();
    for (const auto& certificate : certificates) {
        const QString issuer = certificate->issuedBy();
        if (issuer != QStringLiteral("Developer ID Certification Authority")
            && issuer != QStringLiteral("Apple Worldwide Developer Relations Certification Authority"))
            continue;
        teams.insert(certificate->subjectOrganizationalUnit());
    }
    QStringList sorted(teams.begin(), teams.end());
    std::sort(sorted.begin(), sorted.end());
    for (const QString& team : sorted)
        maccountTeamIdentifier->AddRow(team);
}

void ASAccountEditor::createAccount(kx::ui::Window& parent)
{
    mdialogTitle->setText(kTitleCreate());
    mgroupProvider->setEnabled(false);
    parentWindow = parent.guard();
    ShowModalWithin(parent);
}

void ASAccountEditor::editAccount(const std::shared_ptr<ASAccount>& account, kx::ui::Window& parent)
{
    rvalue = account;
    minKeyChainInfo->setVisible(account->useKeychain);
    if (account->useKeychain) {
        QString error;
        if (!account->keychainGet(error))
            plainMessage(parent, QStringLiteral("Failed to get \"") + account->keychainIdentifier()
                                     + QStringLiteral("\" from the keychain\n\n") + error);
    }
    maccountName->setText(account->name);
    mappleID->setText(account->appleID);
    mappleIDPassword->setText(account->appleIDPassword);
    maccountTeamIdentifier->setText(account->notary_TEAM_ID);
    mascProviderUse->setValue(account->asc_providerUse);
    mascProvider->setText(account->asc_provider);
    if (!account->asc_provider.isEmpty())
        mascProvider->AddRow(account->asc_provider);
    mmanualExtras->setText(account->manualExtra);
    QString title = kTitleEdit();
    const qsizetype at = title.indexOf(QStringLiteral("<name/>"));
    if (at >= 0)
        title.replace(at, 7, account->name);
    mdialogTitle->setText(title);
    existingAccountNames.remove(account->name.toLower());
    ShowModalWithin(parent);
}

// ---- editing ----

void ASAccountEditor::enableSaveButton()
{
    const bool complete = !maccountName->text().trimmed().isEmpty() && !mappleID->text().trimmed().isEmpty()
        && !mappleIDPassword->text().trimmed().isEmpty();
    msaveButton->setEnabled(complete);
    mproviderLookupButton->setEnabled(complete);
    mproviderInfo->setText(complete ? kProviderInfoLookup : kProviderInfoDefault());
}

void ASAccountEditor::ascProviderUse_Action()
{
    enableSaveButton();
    mgroupProvider->setEnabled(mascProviderUse->value());
}

QString ASAccountEditor::cleanText(const QString& text, bool email)
{
    // ASCII: letters keep their base, combining marks go, anything else is "?".
    QString ascii;
    for (const QChar c : text.trimmed().normalized(QString::NormalizationForm_KD)) {
        if (c.unicode() < 0x80)
            ascii += c;
        else if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining
                 && c.category() != QChar::Mark_Enclosing && !c.isLowSurrogate())
            ascii += u'?';
    }
    ascii.remove(u':');
    ascii.remove(u'$');
    if (email) {
        ascii.remove(u' ');
        ascii = ascii.toLower();
    }
    return ascii;
}

QString ASAccountEditor::accountSharingKeychainName(const QString& name) const
{
    ASAccount probe;
    probe.name = name;
    const QString service = probe.keychainIdentifier();
    for (const auto& [account, identifier] : m_existingKeychainNames) {
        const auto held = account.lock();
        if (held && rvalue && held.get() == rvalue.get())
            continue;
        if (identifier == service)
            return held ? held->name : QString();
    }
    return {};
}

void ASAccountEditor::saveButton_Action()
{
    auto working = ASAccount::newBlank();
    if (rvalue)
        rvalue->cloneTo(*working);
    const QString name = cleanText(maccountName->text(), false);
    const QString appleIDText = cleanText(mappleID->text(), true);
    const QString password = mappleIDPassword->text().trimmed();

    // Names that differ only in blank runs share one keychain item, so they
    // count as the same name: saving one would replace the other's password.
    if (existingAccountNames.contains(name.toLower()) || !accountSharingKeychainName(name).isEmpty()) {
        plainMessage(*this, QStringLiteral("There is already an account with the name \"") + name
                                + QStringLiteral("\"\n\nTo avoid any confusion please give this account a different name."));
        return;
    }
    const bool writeKeychain = working->useKeychain
        && (working->name != name || working->appleID != appleIDText || working->appleIDPassword != password);

    working->name = name;
    working->appleID = appleIDText;
    working->appleIDPassword = password;
    working->asc_providerUse = mascProviderUse->value();
    working->asc_provider = mascProvider->text().trimmed();
    if (working->asc_provider.isEmpty())
        working->asc_providerUse = false;
    working->manualExtra = mmanualExtras->text().trimmed();
    working->notary_TEAM_ID = maccountTeamIdentifier->text();

    if (writeKeychain) {
        QString error;
        if (!working->keychainStore(error)) {
            Tarnkit::msgBoxError(QStringLiteral("There was an error storing this info in the keychain"),
                                 error + u'\n' + working->keychainIdentifier(),
                                 QStringLiteral("ASAccountEditor.saveButton.Action"));
            return;
        }
    }

    if (!rvalue)
        rvalue = working;
    else
        working->cloneTo(*rvalue);

    if (mdialogTitle->text() == kTitleCreate()) {
        ASAccount::allAccounts.append(rvalue);
        ASAccount::saveAllAccounts();
        twNotificationCenter::send(kAccountCreated, kx::Variant::fromObject(rvalue),
                                   kx::Variant::fromGuardedObject(parentWindow));
    } else {
        ASAccount::saveAllAccounts();
        twNotificationCenter::send(kAccountChanged);
    }
    Close();
}

void ASAccountEditor::cancelButton_Action()
{
    rvalue.reset();
    Close();
}

// ---- deleting ----

void ASAccountEditor::DeleteAccountButton_Action()
{
    if (m_popover)
        m_popover->action = nullptr;
    m_popover = TWConfirmDeletePopover::asking(
        {QStringLiteral("Are you sure you wish to delete the submission account \"") + maccountName->text() + QStringLiteral("\"?"),
         QStringLiteral("This will remove the account from ") + Tarnkit::infoLocalizedAppName() + QStringLiteral(" and any ") +
             QStringLiteral("associated records from the Keychain. This operation can not be undone."),
         QStringLiteral("Delete Account"), kx::Variant::fromGuardedObject(std::weak_ptr<kx::ui::Window>(guard())),
         [this](TWConfirmDeletePopover& popover, kx::ui::PushButton& button) { deleteConfirmed(popover, button); }});
    m_popover->showForControl(*mDeleteAccountButton, 3);
}

void ASAccountEditor::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    if (&button != popover.deleteButton())
        return;
    if (!rvalue) {
        // A new account has nothing stored yet: the sheet just closes.
        Close();
        return;
    }
    if (rvalue->keychainHasRecord()) {
        QString error;
        if (!rvalue->keychainDelete(error))
            Tarnkit::msgBoxError(QStringLiteral("There was an error removing \"") + rvalue->keychainIdentifier()
                                     + QStringLiteral("\" from the keychain"),
                                 error, QStringLiteral("ASAccountEditor.deleteConfirmed"));
    }
    ASAccount::removeAccount(rvalue);
    ASAccount::saveAllAccounts();
    twNotificationCenter::send(kAccountChanged);
    Close();
}
