#include "app/submission/accountviews/ASEarlierPasswords.h"

#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accountviews/ASAccountSelector.h"

#include "shared/kit/Log.h"
#include "shared/kit/VisibleText.h"

#include "platform/core/MessageDialog.h"
#include "platform/ui/interaction/Interaction.h"

namespace ASEarlierPasswords {

void offerImport(QWidget* parent)
{
    if (ASAccount::takeEarlierImportQuestion()) {
        const auto& offered = ASAccount::earlierAccountsOffered();
        // The file may come from anywhere (an archive unpacked into the
        // preferences): what it brings is shown, each name from it on a
        // line of its own, and nothing is written before Import.
        QStringList accounts;
        for (const auto& account : offered)
            accounts << QStringLiteral("\"%1\" (%2), team %3")
                            .arg(Tarnkit::visibleValue(account->name), Tarnkit::visibleValue(account->appleID),
                                 account->notary_TEAM_ID.isEmpty() ? QStringLiteral("none")
                                                                   : Tarnkit::visibleValue(account->notary_TEAM_ID));
        kx::MessageDialog ask;
        ask.icon = kx::MessageDialog::Icon::Caution;
        ask.message = QStringLiteral("Import the accounts of the earlier version of Kestrix?");
        ask.explanation = QStringLiteral("The earlier version's preferences file holds these accounts:\n\"%1\"\n\n%2\n\n"
                                         "Imported, they become your accounts here and their passwords go into your "
                                         "keychain. Nothing is written unless you choose Import.")
                              .arg(Tarnkit::visibleValue(ASAccount::earlierPreferencesPath()), accounts.join(u'\n'));
        ask.actionButton = {QStringLiteral("Import"), true};
        ask.cancelButton = {QStringLiteral("Don't Import"), true};
        const auto interaction = kx::ui::Interaction::current();
        if (!interaction || interaction->showMessageDialog(ask, parent) != kx::MessageDialog::Button::Action) {
            Tarnkit::log(QStringLiteral("ASEarlierPasswords did not import the accounts of \"")
                         + ASAccount::earlierPreferencesPath() + QStringLiteral("\"."));
            return;
        }
        ASAccount::importEarlierAccounts();
        offerRemoval(parent);
        // The lists shown now read the imported accounts.
        twNotificationCenter::send(ASAccountSelector::kAccountChanged);
        return;
    }
    offerRemoval(parent);
}

void offerRemoval(QWidget* parent)
{
    if (!ASAccount::takeEarlierPasswordsNotice())
        return;
    const QString path = ASAccount::earlierPreferencesPath();
    kx::MessageDialog ask;
    ask.icon = kx::MessageDialog::Icon::Caution;
    ask.message = QStringLiteral("Your accounts were imported from the earlier version of Kestrix.");
    ask.explanation = QStringLiteral("Their passwords are now kept in your keychain, but the earlier version's "
                                     "preferences file still holds them in the clear:\n\"%1\"\n\nRemove the passwords "
                                     "from that file? Its other settings stay as they are.")
                          .arg(path);
    ask.actionButton = {QStringLiteral("Remove Passwords"), true};
    ask.cancelButton = {QStringLiteral("Keep Them"), true};
    const auto interaction = kx::ui::Interaction::current();
    if (interaction->showMessageDialog(ask, parent) != kx::MessageDialog::Button::Action) {
        Tarnkit::log(QStringLiteral("ASEarlierPasswords kept the passwords in \"") + path + QStringLiteral("\"."));
        return;
    }
    const auto removed = ASAccount::removeEarlierPasswords();
    if (removed) {
        Tarnkit::log(QStringLiteral("ASEarlierPasswords removed the passwords from \"") + path + QStringLiteral("\"."));
        return;
    }
    kx::MessageDialog failed;
    failed.icon = kx::MessageDialog::Icon::Caution;
    failed.message = QStringLiteral("The passwords could not all be removed from \"%1\".").arg(path);
    failed.explanation = removed.error();
    interaction->showMessageDialog(failed, parent);
}

} // namespace ASEarlierPasswords
