/*
 * Runs a text through each account that has a password in memory, so that one account masks what
 * the previous one returned.
 */
#include "app/tools/diagnostics/ReportPasswords.h"

#include "app/submission/accounts/ASAccount.h"

namespace ReportPasswords {

QString mask(const QString& text)
{
    QString masked = text;
    for (const std::shared_ptr<ASAccount>& account : ASAccount::allAccounts) {
        if (account && !account->appleIDPassword.isEmpty())
            masked = account->obscurePassword(masked);
    }
    return masked;
}

} // namespace ReportPasswords
