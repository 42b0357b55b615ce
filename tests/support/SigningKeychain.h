// A signing keychain of the emulated Mac filled from the certificate kit, for
// the tests that need the keychain's teams and certificates (the wrap runs,
// the document header). Works on the current environment (HOME, KX_ROOT), so
// the caller sets up the emulated machine first.
#pragma once

#include <QString>
#include <QStringList>

namespace kxtest {

// Makes the system's anchors (the kit's root), a login keychain holding the
// kit's two authorities and the named kit identities (certificate and key),
// and a search list naming it. `certificatesOnly` names kit certificates
// imported without their keys. Answers an error text, empty on success.
QString installSigningKeychain(const QString& certsFolder, const QStringList& identities,
                               const QStringList& certificatesOnly = {});
// The same over a new login keychain: nothing is left from an earlier call.
QString reinstallSigningKeychain(const QString& certsFolder, const QStringList& identities,
                                 const QStringList& certificatesOnly = {});

} // namespace kxtest
