/*
 * Runs the sheet that creates, edits or deletes one submission account. The constructor builds the
 * controls from a table; createAccount or editAccount then prepares them and shows the sheet. What
 * the user types stays in the controls until Save, which fills a working copy, stores the keychain
 * item first, and only then updates the shared account list and sends a notification. Deleting
 * goes through a confirming popover. The field rvalue holds the account being worked on and is
 * empty while a new one is being entered.
 */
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
#include "platform/ui/controls/ControlTable.h"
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

// The height the frames in layOut are drawn for. Controls locked to the bottom edge keep their
// distance from it, so the window must have this height when they are placed.
constexpr int kDesignHeight = 550;

kx::ui::TextStyle smallSystem()
{
    kx::ui::TextStyle style;
    style.fontName = QStringLiteral("SmallSystem");
    return style;
}

// The window passed in becomes the parent of the message. editAccount passes the sheet's parent,
// because the sheet itself isn't on screen yet at that point.
void plainMessage(kx::ui::Window& window, const QString& text)
{
    kx::MessageDialog box;
    box.message = text;
    kx::ui::Interaction::current()->showMessageDialog(box, window.widget());
}

} // namespace

// The order matters: the size is set before layOut so that the locks are measured from the design
// size, and the controls are made before the window opens, because Event_Open calls updateHeight,
// which reads the disclosure triangle and the group box.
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

// Describes each control as a table row: name, frame, parent, a maker and a handler that stores
// the typed pointer and sets the control up. Each group box's row stands before the rows that name
// it as their parent. The member pointers are filled while the table is built, so code outside the
// event handlers can use them only after buildAll.
void ASAccountEditor::layOut()
{
    using A = ASAccountEditor;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Frames are in window coordinates, also inside a group box; the
    // creation order is the stacking order. Everything is set once placed.
    const auto row = [](const char* name, const char* parent, int left, int top, int width, int height, auto make,
                        kx::ui::table::Row<A>::Handlers handlers, int index = -1) {
        return kx::ui::table::Row<A>{.name = name, .index = index, .parent = parent,
                                     .left = left, .top = top, .width = width, .height = height,
                                     .make = std::move(make), .handlers = std::move(handlers)};
    };
    // The captions all share one name and are told apart by their index, which is also their slot
    // in mtLabel. The rows below use 0 to 4 once each, so another caption needs an index of its
    // own that mtLabel has room for.
    const auto caption = [&row](const char* box, int index, const char* text, int left, int top, int width) {
        return row("tLabel", box, left, top, width, 20, make<kx::ui::Label>(), [index, text](A& a, Control& c) {
            auto& label = as<kx::ui::Label>(c);
            label.setText(QString::fromUtf8(text));
            label.setTextAlign(kx::ui::TextAlign::Right);
            a.mtLabel[std::size_t(index)] = &label;
        }, index);
    };
    // A text field the Save button follows; all but the password are
    // cleaned when they lose the focus.
    enum class Cleaned { No, AsText, AsAddress };
    const auto field = [&row](const char* name, const char* parent, int left, int top, int width,
                              kx::ui::TextField* A::*member, Cleaned cleaned, std::function<void(kx::ui::TextField&)> more) {
        return row(name, parent, left, top, width, 22, make<kx::ui::TextField>(), [member, cleaned, more](A& a, Control& c) {
            kx::ui::TextField* made = a.*member = &as<kx::ui::TextField>(c);
            // The field's own setup runs before the change handler is attached, so nothing it sets
            // can call enableSaveButton, which touches controls that later rows make.
            more(*made);
            made->TextChange.attach([&a](Control&) { a.enableSaveButton(); });
            // The password is left out because its characters must stay as typed: cleanText would
            // drop a colon or a dollar sign and turn other characters into question marks. Saving
            // only trims the blanks around it.
            if (cleaned != Cleaned::No)
                made->LostFocus.attach([made, cleaned](Control&) {
                    made->setText(cleanText(made->text(), cleaned == Cleaned::AsAddress));
                });
        });
    };
    const kx::ui::table::Rows<A> rows = {
        // ---- the bottom of the more-options area, and the buttons below ----
        row("groupUnsupported", nullptr, 20, 439, 560, 59, make<kx::ui::GroupBox>(),
            [](A& a, Control& c) {
                a.mgroupUnsupported = &as<kx::ui::GroupBox>(c);
                a.mgroupUnsupported->setCaption(QStringLiteral("Unsupported Options"));
                // Hidden until the disclosure triangle is first opened, like the provider group
                // and its checkbox further down.
                a.mgroupUnsupported->setVisible(false);
            }),
        field("manualExtras", "groupUnsupported", 28, 466, 542, &A::mmanualExtras, Cleaned::AsText,
              [](kx::ui::TextField& extras) {
                  extras.setHint(QStringLiteral("Extra options that Kestrix doesn't support"));
                  extras.setHelpTag(QStringLiteral("If there is a required option that Kestrix doesn't yet support it can "
                                                   "be entered here and it passed to the Apple submission API."));
              }),
        row("saveButton", nullptr, 500, 510, 80, 20, make<kx::ui::PushButton>(),
            [](A& a, Control& c) {
                a.msaveButton = &as<kx::ui::PushButton>(c);
                a.msaveButton->setCaption(QStringLiteral("Save"));
                a.msaveButton->setDefault(true);
                // Stays off until enableSaveButton finds the name, address and password filled in.
                a.msaveButton->setEnabled(false);
                // Tied to the right and bottom edges, so the button moves with the bottom when
                // updateHeight changes the window. The other controls of the bottom row are locked
                // to the bottom in the same way.
                a.msaveButton->setLocks(false, false, true, true);
                a.msaveButton->Action.attach([&a](Control&) { a.saveButton_Action(); });
            }),
        row("cancelButton", nullptr, 408, 510, 80, 20, make<kx::ui::PushButton>(),
            [](A& a, Control& c) {
                a.mcancelButton = &as<kx::ui::PushButton>(c);
                a.mcancelButton->setCaption(QStringLiteral("Cancel"));
                a.mcancelButton->setCancel(true);
                a.mcancelButton->setLocks(false, false, true, true);
                a.mcancelButton->Action.attach([&a](Control&) { a.cancelButton_Action(); });
            }),
        // ---- heading and name ----
        row("header", nullptr, 20, 52, 560, 32, make<kx::ui::Label>(),
            [](A& a, Control& c) {
                a.mheader = &as<kx::ui::Label>(c);
                a.mheader->setMultiline(true);
                a.mheader->setSelectable(false);
                a.mheader->setFontName(QStringLiteral("SmallSystem"));
                a.mheader->setText(QStringLiteral(
                    "Sending apps for Notarization or to submit to the \uF8FF App Store, requires your log-in e-mail "
                    "address for the Apple developer site and a App-Specific password. Click Help icon to create a "
                    "App-Specific password."));
            }),
        caption(nullptr, 3, "Account name", 39, 97, 149),
        field("accountName", nullptr, 200, 96, 288, &A::maccountName, Cleaned::AsText,
              [](kx::ui::TextField& name) { name.setHint(QStringLiteral("short name to help identify this account")); }),
        row("dialogTitle", nullptr, 20, 20, 560, 20, make<kx::ui::Label>(),
            [](A& a, Control& c) {
                a.mdialogTitle = &as<kx::ui::Label>(c);
                a.mdialogTitle->setText(kTitleCreate());
                a.mdialogTitle->setBold(true);
                a.mdialogTitle->setTextAlign(kx::ui::TextAlign::Center);
            }),
        // ---- the Apple developer account ----
        row("GroupBox1", nullptr, 20, 135, 560, 156, make<kx::ui::GroupBox>(),
            [](A& a, Control& c) {
                a.mGroupBox1 = &as<kx::ui::GroupBox>(c);
                a.mGroupBox1->setCaption(QStringLiteral("Apple Developer Account"));
            }),
        row("inKeyChainInfo", "GroupBox1", 201, 224, 299, 14, make<kx::ui::Label>(),
            [](A& a, Control& c) {
                a.minKeyChainInfo = &as<kx::ui::Label>(c);
                a.minKeyChainInfo->setFontName(QStringLiteral("SmallSystem"));
                a.minKeyChainInfo->setText(QStringLiteral("\U0001F510 Account info stored in the Keychain"));
            }),
        row("showPassword", "GroupBox1", 501, 194, 59, 20, make<kx::ui::CheckBox>(),
            [](A& a, Control& c) {
                a.mshowPassword = &as<kx::ui::CheckBox>(c);
                a.mshowPassword->setCaption(QStringLiteral("Show"));
                // A ticked box means readable text, so the field's password mode is the opposite
                // of the box's value.
                a.mshowPassword->Action.attach([&a](Control&) { a.mappleIDPassword->setPassword(!a.mshowPassword->value()); });
            }),
        field("appleIDPassword", "GroupBox1", 201, 193, 288, &A::mappleIDPassword, Cleaned::No,
              [](kx::ui::TextField& password) { password.setPassword(true); }),
        caption("GroupBox1", 1, "App-Specific password", 40, 194, 149),
        field("appleID", "GroupBox1", 201, 161, 359, &A::mappleID, Cleaned::AsAddress,
              [](kx::ui::TextField& id) { id.setHint(QStringLiteral("Apple Developer account e-mail address")); }),
        caption("GroupBox1", 0, "e-mail address", 64, 162, 125),
        row("testButton", "GroupBox1", 460, 222, 100, 18, make<kx::ui::PushButton>(),
            [](A& a, Control& c) {
                a.mtestButton = &as<kx::ui::PushButton>(c);
                a.mtestButton->setCaption(QStringLiteral("Verify account"));
                a.mtestButton->setTextStyle(smallSystem());
                a.mtestButton->Action.attach([&a](Control&) { a.testButton_Action(); });
            }),
        row("progressVerify", "GroupBox1", 432, 224, 16, 16, make<kx::ui::ProgressWheel>(),
            [](A& a, Control& c) {
                a.mprogressVerify = &as<kx::ui::ProgressWheel>(c);
                a.mprogressVerify->setVisible(false);
            }),
        row("helpButton1", "GroupBox1", 159, 227, 30, 20, make<kx::ui::PushButton>(),
            [](A& a, Control& c) {
                a.mhelpButton1 = &as<kx::ui::PushButton>(c);
                a.mhelpButton1->setButtonStyle(kx::ui::PushButton::Style::Help);
                a.mhelpButton1->Action.attach([&a](Control&) { a.helpButton1_Action(); });
            }),
        caption("GroupBox1", 4, "Team Identifier", 40, 250, 149),
        row("accountTeamIdentifier", "GroupBox1", 201, 247, 288, 22, make<kx::ui::ComboBox>(),
            [](A& a, Control& c) {
                a.maccountTeamIdentifier = &as<kx::ui::ComboBox>(c);
                a.maccountTeamIdentifier->setHint(QStringLiteral("The identifier used by this account"));
                a.maccountTeamIdentifier->setAllowAutoComplete(false);
                // The suggestions come from the signing certificates when the control opens. The
                // text stays free, so a team without a certificate on this machine can still be
                // typed in.
                a.maccountTeamIdentifier->Open.attach([&a](Control&) { a.accountTeamIdentifier_Open(); });
            }),
        // ---- the team short name ----
        row("groupProvider", nullptr, 20, 356, 560, 71, make<kx::ui::GroupBox>(),
            [](A& a, Control& c) {
                a.mgroupProvider = &as<kx::ui::GroupBox>(c);
                a.mgroupProvider->setVisible(false);
            }),
        row("providerInfo", "groupProvider", 68, 399, 492, 20, make<kx::ui::Label>(),
            [](A& a, Control& c) {
                a.mproviderInfo = &as<kx::ui::Label>(c);
                a.mproviderInfo->setText(kProviderInfoDefault());
                a.mproviderInfo->setMultiline(true);
                a.mproviderInfo->setFontName(QStringLiteral("SmallSystem"));
            }),
        row("providerLookupButton", "groupProvider", 501, 369, 60, 18, make<kx::ui::PushButton>(),
            [](A& a, Control& c) {
                a.mproviderLookupButton = &as<kx::ui::PushButton>(c);
                a.mproviderLookupButton->setCaption(QStringLiteral("Lookup"));
                a.mproviderLookupButton->setTextStyle(smallSystem());
                // The lookup needs a complete set of credentials, so enableSaveButton switches
                // this button together with Save.
                a.mproviderLookupButton->setEnabled(false);
                a.mproviderLookupButton->Action.attach([&a](Control&) { a.providerLookupButton_Action(); });
            }),
        row("providerProgress", "groupProvider", 40, 399, 16, 16, make<kx::ui::ProgressWheel>(),
            [](A& a, Control& c) {
                a.mproviderProgress = &as<kx::ui::ProgressWheel>(c);
                a.mproviderProgress->setVisible(false);
            }),
        row("ascProvider", "groupProvider", 201, 367, 288, 20, make<kx::ui::ComboBox>(),
            [](A& a, Control& c) {
                a.mascProvider = &as<kx::ui::ComboBox>(c);
                a.mascProvider->setAllowAutoComplete(true);
            }),
        caption("groupProvider", 2, "Team shortname", 40, 368, 149),
        // The group's heading: across its top edge, above it.
        row("ascProviderUse", nullptr, 30, 339, 380, 20, make<kx::ui::CheckBox>(),
            [](A& a, Control& c) {
                a.mascProviderUse = &as<kx::ui::CheckBox>(c);
                a.mascProviderUse->setCaption(QStringLiteral("This account is attached to multiple iTunes providers"));
                // A child of the window and not of groupProvider, so disabling that group leaves
                // the checkbox usable; it is what enables the group again. For the same reason
                // DisclosureTriangle1_Action has to fade it separately.
                a.mascProviderUse->setVisible(false);
                a.mascProviderUse->Action.attach([&a](Control&) { a.ascProviderUse_Action(); });
            }),
        row("helpButton", nullptr, 20, 519, 30, 20, make<kx::ui::PushButton>(),
            [](A& a, Control& c) {
                a.mhelpButton = &as<kx::ui::PushButton>(c);
                a.mhelpButton->setButtonStyle(kx::ui::PushButton::Style::Help);
                a.mhelpButton->setLocks(true, false, false, true);
                a.mhelpButton->Action.attach([&a](Control&) { a.helpButton_Action(); });
            }),
        row("DisclosureTriangle1", nullptr, 20, 306, 18, 18, make<kx::ui::DisclosureTriangle>(),
            [](A& a, Control& c) {
                a.mDisclosureTriangle1 = &as<kx::ui::DisclosureTriangle>(c);
                a.mDisclosureTriangle1->setAcceptFocus(false);
                a.mDisclosureTriangle1->Action.attach([&a](Control&) { a.DisclosureTriangle1_Action(); });
            }),
        row("Label1", nullptr, 41, 303, 189, 20, make<kx::ui::Label>(),
            [](A& a, Control& c) {
                a.mLabel1 = &as<kx::ui::Label>(c);
                a.mLabel1->setText(QStringLiteral("More Options"));
            }),
        row("DeleteAccountButton", nullptr, 62, 510, 139, 22, make<TWDestructiveButton>(),
            [](A& a, Control& c) {
                a.mDeleteAccountButton = &as<TWDestructiveButton>(c);
                a.mDeleteAccountButton->caption(QStringLiteral("Delete Account"));
                a.mDeleteAccountButton->setTransparent(true);
                a.mDeleteAccountButton->setAcceptFocus(false);
                a.mDeleteAccountButton->setLocks(true, false, false, true);
                a.mDeleteAccountButton->Action.attach([&a](TWDestructiveButton&) { a.DeleteAccountButton_Action(); });
            }),
        row("TWWC", nullptr, 0, 0, 0, 0, make<TWWallpaperConcealer>(),
            [](A& a, Control& c) {
                a.mTWWC = &as<TWWallpaperConcealer>(c);
                a.mTWWC->disable = false;
            }),
    };
    kx::ui::table::Builder<A>(*this, "ASAccountEditor").buildAll(rows);

    // One asynchronous shell serves the sheet, so the window keeps responding while a tool runs.
    // Event_Close stops it if it is still busy.
    msyncShell = std::make_unique<shellWithTag>();
    msyncShell->setMode(kx::Shell::Mode::Asynchronous);
    // The shell is both the sender and the context of the connection, so the connection, with the
    // window pointer it captured, lasts no longer than the shell, which this window owns.
    QObject::connect(msyncShell.get(), &kx::Shell::completed, msyncShell.get(), [this] { syncShell_Completed(); });
}

// ---- the window ----

void ASAccountEditor::Event_Open()
{
    // Takes a snapshot of the names in use for the checks in saveButton_Action. The names are
    // lower-cased so that "Work" and "work" clash. The keychain names are kept next to a reference
    // to their account, which lets accountSharingKeychainName leave out the account being edited.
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
    // The popover's action captures this window, so it is cleared here; a popover that outlives
    // the sheet then has nothing to call.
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

// Fits the window to the lowest control in use. With the triangle closed that is the triangle
// itself: 306 + 18 + 61 = 385. With it open it is the group of unsupported options: 439 + 59 + 61
// = 559. The 61 leaves room for the buttons, which are locked to the bottom edge.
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
    // The new height is that of the content, but the animation works on the outer frame, so the
    // rectangle is converted first.
    const QRectF after = frameRectForContentRect(content);
    // Puts the starting frame in place without animation, so that the animated change on the next
    // line runs from the old frame to the new one.
    setFrameRect(before, false);
    setFrameRect(after, true);
}

void ASAccountEditor::DisclosureTriangle1_Action()
{
    const double target = mDisclosureTriangle1->value() ? 1.0 : 0.0;
    // The other controls of the area sit inside the two groups and follow them; only the checkbox
    // stands outside and is listed by itself.
    for (kx::ui::Control* control : {static_cast<kx::ui::Control*>(mgroupProvider),
                                     static_cast<kx::ui::Control*>(mgroupUnsupported),
                                     static_cast<kx::ui::Control*>(mascProviderUse)}) {
        // On the first opening a control is still hidden. It is made visible at opacity 0, so that
        // it fades in and doesn't appear at once. It stays visible from then on, and closing only
        // fades it back to 0, so later openings skip this step.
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
    // A set, because several certificates can belong to the same team: two with the same
    // organizational unit give one row.
    QSet<QString> teams;
    Security::SecCertificateList certificates = Security::codesigningCertificatesSorted();
    for (const auto& certificate : certificates) {
        const QString issuer = certificate->issuedBy();
        // Only certificates from these two Apple issuers count, since there the organizational
        // unit is the team identifier. In a certificate from elsewhere, such as a self-signed one,
        // that field can hold anything.
        if (issuer != QStringLiteral("Developer ID Certification Authority")
            && issuer != QStringLiteral("Apple Worldwide Developer Relations Certification Authority"))
            continue;
        teams.insert(certificate->subjectOrganizationalUnit());
    }
    // A QSet has no fixed order, so the identifiers are sorted to give the same list each time.
    QStringList sorted(teams.begin(), teams.end());
    std::sort(sorted.begin(), sorted.end());
    for (const QString& team : sorted)
        maccountTeamIdentifier->AddRow(team);
}

// Leaves rvalue empty, which tells saveButton_Action that there is no stored account to copy from.
// The title set here matters too: saveButton_Action compares against it to tell a new account from
// an edited one.
void ASAccountEditor::createAccount(kx::ui::Window& parent)
{
    mdialogTitle->setText(kTitleCreate());
    setTitle(QStringLiteral("Add Developer Account Info"));
    mgroupProvider->setEnabled(false);
    // Nothing is stored yet: there is no account to delete.
    mDeleteAccountButton->setVisible(false);
    // Kept for the notification about the new account, which hands on the window that asked for
    // it.
    parentWindow = parent.guard();
    ShowModalWithin(parent);
}

// Fills the controls from a stored account. The pointer kept in rvalue is the shared record and
// not a copy, so nothing typed may be written to it before the save has gone through.
void ASAccountEditor::editAccount(const std::shared_ptr<ASAccount>& account, kx::ui::Window& parent)
{
    rvalue = account;
    minKeyChainInfo->setVisible(account->useKeychain);
    if (account->useKeychain) {
        QString error;
        // Reads the password, and with it the address, into the record, so it must run before the
        // fields are filled. A failure is only reported: the sheet still opens with what the
        // record holds, and the user can type the password again.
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
    // Offers the stored short name as a row as well, so it can be picked again without a lookup.
    if (!account->asc_provider.isEmpty())
        mascProvider->AddRow(account->asc_provider);
    mmanualExtras->setText(account->manualExtra);
    QString title = kTitleEdit();
    // The edit title contains a placeholder of 7 characters. It is replaced by position and only
    // once, so an account name that happens to contain the same text is left as it is. A title
    // without the placeholder is used unchanged.
    const qsizetype at = title.indexOf(QStringLiteral("<name/>"));
    if (at >= 0)
        title.replace(at, 7, account->name);
    mdialogTitle->setText(title);
    // The frame's title, where a window manager shows a sheet's, says the same.
    setTitle(QStringLiteral("Edit Developer Account Info"));
    // The set from Event_Open holds this account's own name too. Without this line, saving under
    // an unchanged name would be refused as a duplicate.
    existingAccountNames.remove(account->name.toLower());
    ShowModalWithin(parent);
}

// ---- editing ----

void ASAccountEditor::enableSaveButton()
{
    // Text made only of blanks counts as empty. The team identifier and the provider aren't
    // required here.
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

// Reduces a text to plain ASCII. Compatibility decomposition splits an accented letter into its
// base and a mark, and the mark is dropped. Thus "José: $5" becomes "Jose 5" as a name and "jose5"
// as an address.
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
    // Removed after the decomposition, so that a full-width colon or dollar sign, which only then
    // becomes the ASCII one, goes as well.
    ascii.remove(u':');
    ascii.remove(u'$');
    if (email) {
        ascii.remove(u' ');
        ascii = ascii.toLower();
    }
    return ascii;
}

// Finds another account whose keychain item would have the same service name. A probe account
// builds that name, so the rule stays in keychainIdentifier alone: "my team" written with one
// blank or with two gives the same item. Returns the other account's name, or an empty text when
// there is no match or the matching record no longer exists.
QString ASAccountEditor::accountSharingKeychainName(const QString& name) const
{
    ASAccount probe;
    probe.name = name;
    const QString service = probe.keychainIdentifier();
    for (const auto& [account, identifier] : m_existingKeychainNames) {
        const auto held = account.lock();
        // The account being edited is recognized by its address in memory, not by its name, so it
        // doesn't clash with itself.
        if (held && rvalue && held.get() == rvalue.get())
            continue;
        if (identifier == service)
            return held ? held->name : QString();
    }
    return {};
}

void ASAccountEditor::saveButton_Action()
{
    // All changes go to a copy first, so a duplicate name or a keychain failure leaves the stored
    // record untouched and the sheet open. The clone also carries the last keychain name, which
    // keychainStore needs to delete the old item after a rename.
    auto working = ASAccount::newBlank();
    if (rvalue)
        rvalue->cloneTo(*working);
    // Cleaned again here because a field cleans itself only when it loses the focus, and the
    // default button can be pressed from the keyboard while the cursor is still in one.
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
    // Compares the old values, so it must come before the assignments below. The name decides
    // which item is used, and the address and password are stored in it; a change of the team
    // identifier alone therefore doesn't touch the keychain.
    const bool writeKeychain = working->useKeychain
        && (working->name != name || working->appleID != appleIDText || working->appleIDPassword != password);

    working->name = name;
    working->appleID = appleIDText;
    working->appleIDPassword = password;
    working->asc_providerUse = mascProviderUse->value();
    working->asc_provider = mascProvider->text().trimmed();
    // Without a short name there is no provider to use, so the option is switched off even if the
    // box is ticked.
    if (working->asc_provider.isEmpty())
        working->asc_providerUse = false;
    working->manualExtra = mmanualExtras->text().trimmed();
    working->notary_TEAM_ID = maccountTeamIdentifier->text();

    if (writeKeychain) {
        QString error;
        // Runs after the new name is set, since the item is named after it. Only the return value
        // decides: after a success the text may still hold a note about an old item that was
        // already gone.
        if (!working->keychainStore(error)) {
            Tarnkit::msgBoxError(QStringLiteral("There was an error storing this info in the keychain"),
                                 error + u'\n' + working->keychainIdentifier(),
                                 QStringLiteral("ASAccountEditor.saveButton.Action"));
            return;
        }
    }

    // A new account becomes the result itself. An edited one is copied back into the existing
    // record, because the shared list holds that very object; this also brings over the keychain
    // name that keychainStore has just updated.
    if (!rvalue)
        rvalue = working;
    else
        working->cloneTo(*rvalue);

    // By now rvalue is set in both cases, so the title is what tells them apart. A new account has
    // to be appended before the save, which writes the whole list; an edited one is already in it.
    // The notifications follow the save, so that receivers find the list up to date.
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
    // Drops only this sheet's reference. An account being edited stays in the shared list, and the
    // text typed into the controls was never copied to it.
    rvalue.reset();
    Close();
}

// ---- deleting ----

void ASAccountEditor::DeleteAccountButton_Action()
{
    // Disarms the popover of an earlier click, so that only the newest one can still trigger a
    // deletion.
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
    // The popover reports whichever button was pressed; anything but its delete button changes
    // nothing.
    if (&button != popover.deleteButton())
        return;
    if (!rvalue) {
        // A new account has nothing stored yet: the sheet just closes.
        Close();
        return;
    }
    // True once an item was stored or read under a known name, which editAccount does for accounts
    // that use the keychain. Otherwise there is no item to delete and the keychain isn't asked.
    if (rvalue->keychainHasRecord()) {
        QString error;
        // A failure is shown but doesn't stop the deletion: the account still leaves the list, and
        // its keychain item may remain.
        if (!rvalue->keychainDelete(error))
            Tarnkit::msgBoxError(QStringLiteral("There was an error removing \"") + rvalue->keychainIdentifier()
                                     + QStringLiteral("\" from the keychain"),
                                 error, QStringLiteral("ASAccountEditor.deleteConfirmed"));
    }
    // Takes out this very record without storing anything, so the save has to follow. The
    // notification comes last, when the list in memory and the stored one agree.
    ASAccount::removeAccount(rvalue);
    ASAccount::saveAllAccounts();
    twNotificationCenter::send(kAccountChanged);
    Close();
}
