// The files of an emulated keychain folder as the security layer reads them:
// certificates and keys (PEM, DER, PKCS#12), the user's trust settings and
// keychain search list, and generic-password items. Any program of the user
// can write there, and imported files come from anywhere. Besides not
// crashing: every certificate and identity read is whole (its DER reads
// back as a certificate), and a password is only ever unsealed from an item
// whose sealed bytes are the ones written.
// Input: one selector byte naming the file the rest becomes (see kFiles),
// then its bytes.

#include "platform/security/GenericPassword.h"
#include "platform/security/Keychain.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/security/TrustSettings.h"

#include "tests/fuzz/FuzzHome.h"
#include "tests/fuzz/FuzzFiles.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using kxfuzz::write;

using namespace kx::security;

// Where each selector puts the bytes, inside the user's keychains folder.
const char* const kFiles[] = {
    "login.keychain-db/item.pem", "login.keychain-db/item.cer", "login.keychain-db/item.key",
    "login.keychain-db/item.p12", "trust-settings",             "search-list",
    "login.keychain-db/item.genp",
};

void checkWhole(const Certificate& certificate)
{
    if (!Certificate::fromData(certificate.der()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t which = data[0] % (sizeof kFiles / sizeof kFiles[0]);
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    // The folder and a real item beside the one from the input (so the
    // reader meets both) are made once; each input replaces the input's file.
    static const QString folder = [] {
        const QString made = kxfuzz::freshWorkFolder() + QStringLiteral("/Keychains");
        KeychainSearchList::setKeychainsFolder(made);
        QDir().mkpath(made + QStringLiteral("/login.keychain-db"));
        if (GenericPassword::set(made + QStringLiteral("/login.keychain-db"),
                                 {QStringLiteral("svc"), QStringLiteral("me"), {}, {}}, "secret")
            != errSecSuccess)
            std::abort();
        return made;
    }();
    const QString login = folder + QStringLiteral("/login.keychain-db");
    for (const char* name : kFiles)
        QFile::remove(folder + QLatin1Char('/') + QString::fromLatin1(name));
    write(folder + QLatin1Char('/') + QString::fromLatin1(kFiles[which]), bytes);

    const Keychain keychain(login);
    QList<Certificate> certificates;
    if (keychain.certificates(certificates) == errSecSuccess)
        for (const Certificate& certificate : certificates) {
            checkWhole(certificate);
            (void)TrustSettings::settingFor(certificate);
        }
    QList<Identity> identities;
    if (keychain.identities(identities) == errSecSuccess)
        for (const Identity& identity : identities)
            checkWhole(identity.certificate());
    (void)TrustSettings::all();
    QList<Keychain> list;
    (void)KeychainSearchList::copy(list);

    GenericPasswordItem item;
    QByteArray password;
    if (GenericPassword::find(login, QStringLiteral("svc"), QStringLiteral("me"), item, password) == errSecSuccess
        && password != "secret")
        std::abort();
    (void)GenericPassword::find(login, QStringLiteral("svc"), QString(), item, password);
    (void)GenericPassword::find(login, QString::fromUtf8(bytes.left(16)), QString(), item, password);
    return 0;
}
