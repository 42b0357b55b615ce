#include "app/submission/accountviews/ASEarlierPasswords.h"

#include "app/submission/accounts/ASAccount.h"

#include "shared/kit/Log.h"

#include "platform/core/MessageDialog.h"
#include "platform/ui/interaction/Interaction.h"

namespace ASEarlierPasswords {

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
