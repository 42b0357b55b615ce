/*
 * Builds the keychains signing tests rely on by importing PEM and key files from a folder into a
 * roots keychain and a login keychain, then writing the search list. Each step returns an error
 * text, and a step runs only while that text is empty, so the first failure is the one reported
 * and whatever was imported before it stays in place.
 */
#include "tests/support/SigningKeychain.h"

#include "platform/security/KeychainSearchList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kxtest {

using namespace kx::security;

namespace {

// An item already present counts as imported, which lets an install run again over existing
// keychains.
QString importInto(const Keychain& keychain, const QString& file)
{
    const OSStatus status = keychain.importFile(file);
    if (status != errSecSuccess && status != errSecDuplicateItem)
        return QStringLiteral("cannot import %1 (status %2)").arg(file).arg(status);
    return {};
}

// The parent folder is made first. A keychain already at the path is opened with its contents
// kept, not replaced.
QString openOrCreate(const QString& path, Keychain& keychain)
{
    QDir().mkpath(QFileInfo(path).path());
    const OSStatus status = Keychain::create(path, keychain);
    if (status == errSecDuplicateItem) {
        keychain = Keychain(path);
        return {};
    }
    if (status != errSecSuccess)
        return QStringLiteral("cannot make the keychain %1 (status %2)").arg(path).arg(status);
    return {};
}

} // namespace

QString installSigningKeychain(const QString& certsFolder, const QStringList& identities,
                               const QStringList& certificatesOnly)
{
    Keychain roots;
    QString error = openOrCreate(KeychainSearchList::systemRootsPath(), roots);
    if (error.isEmpty())
        error = importInto(roots, certsFolder + QStringLiteral("/root-ca.pem"));
    Keychain login;
    if (error.isEmpty())
        error = openOrCreate(KeychainSearchList::loginKeychainPath(), login);
    for (const QString& authority : {QStringLiteral("developer-id-ca"), QStringLiteral("wwdr-ca")})
        if (error.isEmpty())
            error = importInto(login, certsFolder + u'/' + authority + QStringLiteral(".pem"));
    // An identity named "dev" needs both dev.pem and dev.key in the folder.
    for (const QString& name : identities) {
        if (error.isEmpty())
            error = importInto(login, certsFolder + u'/' + name + QStringLiteral(".pem"));
        if (error.isEmpty())
            error = importInto(login, certsFolder + u'/' + name + QStringLiteral(".key"));
    }
    for (const QString& name : certificatesOnly)
        if (error.isEmpty())
            error = importInto(login, certsFolder + u'/' + name + QStringLiteral(".pem"));
    // Written last, so a failed import leaves the search list as it was. It names the login
    // keychain alone, not the roots.
    if (error.isEmpty() && KeychainSearchList::set({login.path()}) != errSecSuccess)
        error = QStringLiteral("cannot write the keychain search list");
    return error;
}

QString reinstallSigningKeychain(const QString& certsFolder, const QStringList& identities,
                                 const QStringList& certificatesOnly)
{
    const QString login = kx::security::KeychainSearchList::loginKeychainPath();
    // Both removals are tried, so the old keychain goes whether it is a folder or a single file,
    // and neither minds a missing one. The roots keychain is kept.
    QDir(login).removeRecursively();
    QFile::remove(login);
    return installSigningKeychain(certsFolder, identities, certificatesOnly);
}

} // namespace kxtest
