// The invitation to join the mailing list, shown at a few launches until the
// user answers it. The page's own script checks the address; signing up is
// posted by the program over HTTPS (no remote script runs in the local page).
#pragma once

#include <QString>
#include <QUrl>

namespace MailingListPrompt {

// Counts this launch and shows the prompt when it is due.
void launched();

// The build's subscribe address; empty in a build without one, which keeps
// Sign-Up disabled.
QUrl subscribeAddress();

inline const QString kDontAskAgain = QStringLiteral("https://dontaskagain.kx4.invalid/");
inline const QString kLater = QStringLiteral("https://later.kx4.invalid/");
inline const QString kClose = QStringLiteral("https://close.kx4.invalid/");

} // namespace MailingListPrompt
