#include "platform/security/GenericPassword.h"
#include "platform/core/BeneathRoot.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/RecordSeal.h"
#include "platform/system/StateRoot.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace kx::security {

namespace {

constexpr const char* kLegacyKeyFile = "generic-passwords.seal";
constexpr const char kUserKeyName[] = "keychain-key";
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

QByteArray associatedData(const QString& service, const QString& account)
{
    return service.toUtf8() + '\0' + account.toUtf8();
}

QString itemName(const QString& service, const QString& account)
{
    const QByteArray name = QCryptographicHash::hash(associatedData(service, account), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(name.left(32)) + QStringLiteral(".genp");
}

QString itemFile(const QString& folder, const QString& service, const QString& account)
{
    return QDir(folder).filePath(itemName(service, account));
}

// The key that seals every keychain folder's passwords, kept apart from them
// beside the keychains (not in a cache, which cleaning tools and people
// empty), so a copy of a keychain folder does not carry it. Made on the
// first write; moved at its first use from the run records, where earlier
// builds kept it. Why it could not be read is said once.
QByteArray userKey(bool create, system::KeyState* state = nullptr)
{
    system::KeyState ignored;
    system::KeyState& result = state ? *state : ignored;
    const Expected<QByteArray> key = system::privateKey(system::StatePlace::PasswordKeys, kUserKeyName, create,
                                                        system::StatePlace::RunRecords, &result);
    if (!key && result == system::KeyState::Refused)
        system::StateRoot::sayOnce(key.error() + QStringLiteral(": no stored password is read or written"));
    return key ? *key : QByteArray();
}

// The key earlier builds kept inside the keychain folder itself.
QByteArray legacyKey(const QString& folder)
{
    QFile file(QDir(folder).filePath(QString::fromLatin1(kLegacyKeyFile)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = file.read(kKeySize + 1);
    return key.size() == kKeySize ? key : QByteArray();
}

bool seal(const QByteArray& key, const QByteArray& aad, const QByteArray& plain, QByteArray& nonce, QByteArray& sealed)
{
    nonce = QByteArray(kNonceSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceSize) != 1)
        return false;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    sealed = QByteArray(plain.size() + kTagSize, '\0');
    int length = 0;
    int total = 0;
    bool ok = context
        && EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                              reinterpret_cast<const unsigned char*>(nonce.constData())) == 1
        && EVP_EncryptUpdate(context, nullptr, &length, reinterpret_cast<const unsigned char*>(aad.constData()), int(aad.size())) == 1
        && EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(sealed.data()), &length,
                             reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size())) == 1;
    total = length;
    ok = ok && EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(sealed.data()) + total, &length) == 1;
    total += length;
    ok = ok && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, kTagSize, sealed.data() + total) == 1;
    EVP_CIPHER_CTX_free(context);
    return ok;
}

bool unseal(const QByteArray& key, const QByteArray& aad, const QByteArray& nonce, const QByteArray& sealed, QByteArray& plain)
{
    if (nonce.size() != kNonceSize || sealed.size() < kTagSize)
        return false;
    const qsizetype textSize = sealed.size() - kTagSize;
    plain = QByteArray(textSize, '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    QByteArray tag = sealed.right(kTagSize);
    bool ok = context
        && EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                              reinterpret_cast<const unsigned char*>(nonce.constData())) == 1
        && EVP_DecryptUpdate(context, nullptr, &length, reinterpret_cast<const unsigned char*>(aad.constData()), int(aad.size())) == 1
        && EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(plain.data()), &length,
                             reinterpret_cast<const unsigned char*>(sealed.constData()), int(textSize)) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(plain.data()) + length, &length) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok) {
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        plain.clear();
    }
    return ok;
}

// The item's file beneath its held keychain folder: its names in the clear,
// the password sealed with `key`. Written whole (mode 0600, so it never
// exists with wider permissions) beside its name and renamed over it.
bool writeItem(const system::HeldFolder& folder, const QString& name, const QByteArray& key,
               const GenericPasswordItem& item, const QByteArray& password)
{
    QByteArray nonce;
    QByteArray sealed;
    if (!seal(key, associatedData(item.service, item.account), password, nonce, sealed))
        return false;
    const QJsonObject record{
        {QStringLiteral("service"), item.service},
        {QStringLiteral("account"), item.account},
        {QStringLiteral("label"), item.label},
        {QStringLiteral("comment"), item.comment},
        {QStringLiteral("nonce"), QString::fromLatin1(nonce.toBase64())},
        {QStringLiteral("sealed"), QString::fromLatin1(sealed.toBase64())},
    };
    return bool(BeneathRoot::replaceFileIn(folder.descriptor(), name, QJsonDocument(record).toJson(QJsonDocument::Compact),
                                           0600));
}

bool readItem(const QString& path, QJsonObject& record)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(1 << 20));
    record = document.object();
    return document.isObject();
}

// The file of the item that find and remove act on, with its record: the
// account's item, or with no account named the service's first item in
// file-name order. Empty when there is none.
QString locateItem(const QString& folder, const QString& service, const QString& account, QJsonObject& record)
{
    if (!account.isEmpty()) {
        const QString path = itemFile(folder, service, account);
        return readItem(path, record) ? path : QString();
    }
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.genp")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString path = QDir(folder).filePath(name);
        if (readItem(path, record) && record.value(QStringLiteral("service")).toString() == service)
            return path;
    }
    return {};
}

// Earlier builds kept the key in the keychain folder: each item it seals is
// sealed again with the user's key, and the folder's key goes once every
// item that it opens has been written anew, so no password is lost on the
// way (an item that opens under neither key had nothing left to keep).
void moveOutLegacyKey(const QString& folder)
{
    const QByteArray old = legacyKey(folder);
    if (old.isEmpty())
        return;
    const QByteArray key = userKey(true);
    const auto held = KeychainSearchList::holdKeychain(folder, false);
    if (key.isEmpty() || !held)
        return;
    bool allMoved = true;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.genp")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QString path = QDir(folder).filePath(name);
        QJsonObject record;
        if (!readItem(path, record))
            continue;
        GenericPasswordItem item{record.value(QStringLiteral("service")).toString(),
                                 record.value(QStringLiteral("account")).toString(),
                                 record.value(QStringLiteral("label")).toString(),
                                 record.value(QStringLiteral("comment")).toString()};
        const QByteArray aad = associatedData(item.service, item.account);
        const QByteArray nonce = QByteArray::fromBase64(record.value(QStringLiteral("nonce")).toString().toLatin1());
        const QByteArray sealed = QByteArray::fromBase64(record.value(QStringLiteral("sealed")).toString().toLatin1());
        QByteArray password;
        if (unseal(key, aad, nonce, sealed, password) || !unseal(old, aad, nonce, sealed, password)) {
            OPENSSL_cleanse(password.data(), size_t(password.size()));
            continue;
        }
        if (!writeItem(*held, name, key, item, password))
            allMoved = false;
        OPENSSL_cleanse(password.data(), size_t(password.size()));
    }
    if (allMoved)
        (void)system::removeOwnName(held->descriptor(), QString::fromLatin1(kLegacyKeyFile));
}

// Items whose password opens with neither the user's key nor the folder's
// own have lost their key (emptied, removed, or never moved from an older
// home): said once, naming each item, so the person knows which passwords
// must be typed again rather than meeting one failure after another.
void sayUnopened(const QString& folder, const QByteArray& key, system::KeyState state)
{
    const QByteArray old = legacyKey(folder);
    QStringList lost;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.genp")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QJsonObject record;
        if (!readItem(QDir(folder).filePath(name), record))
            continue;
        const QString service = record.value(QStringLiteral("service")).toString();
        const QString account = record.value(QStringLiteral("account")).toString();
        const QByteArray aad = associatedData(service, account);
        const QByteArray nonce = QByteArray::fromBase64(record.value(QStringLiteral("nonce")).toString().toLatin1());
        const QByteArray sealed = QByteArray::fromBase64(record.value(QStringLiteral("sealed")).toString().toLatin1());
        QByteArray password;
        bool opens = false;
        for (const QByteArray& candidate : {key, old})
            opens = opens || (!candidate.isEmpty() && unseal(candidate, aad, nonce, sealed, password));
        OPENSSL_cleanse(password.data(), size_t(password.size()));
        if (!opens)
            lost.append(QStringLiteral("\"%1\" for \"%2\"").arg(account, service));
    }
    if (lost.isEmpty())
        return;
    const QString keyPath = system::StateRoot::pathOf(system::StatePlace::PasswordKeys, QString::fromLatin1(kUserKeyName));
    const QString why = state == system::KeyState::Read || state == system::KeyState::Moved
                            ? QStringLiteral("does not open them")
                            : QStringLiteral("is missing");
    system::StateRoot::sayOnce(QStringLiteral("The key that sealed the passwords stored in \"%1\", \"%2\", %3: "
                                              "type these passwords again: %4.")
                                   .arg(folder, keyPath, why, lost.join(QStringLiteral(", "))));
}

OSStatus write(const QString& folder, const GenericPasswordItem& item, const QByteArray& password, bool replace)
{
    moveOutLegacyKey(folder);
    const QString path = itemFile(folder, item.service, item.account);
    if (!replace && QFile::exists(path))
        return errSecDuplicateItem;
    system::KeyState state = system::KeyState::Read;
    const QByteArray key = userKey(true, &state);
    if (key.isEmpty())
        return errSecIO;
    if (state == system::KeyState::Made)
        sayUnopened(folder, key, state);
    const auto held = KeychainSearchList::holdKeychain(folder, true);
    if (!held)
        return errSecIO;
    return writeItem(*held, itemName(item.service, item.account), key, item, password) ? errSecSuccess : errSecIO;
}

} // namespace

OSStatus GenericPassword::add(const QString& keychainFolder, const GenericPasswordItem& item, const QByteArray& password)
{
    return write(keychainFolder, item, password, false);
}

OSStatus GenericPassword::set(const QString& keychainFolder, const GenericPasswordItem& item, const QByteArray& password)
{
    return write(keychainFolder, item, password, true);
}

OSStatus GenericPassword::find(const QString& keychainFolder, const QString& service, const QString& account,
                               GenericPasswordItem& item, QByteArray& password)
{
    moveOutLegacyKey(keychainFolder);
    QJsonObject record;
    if (locateItem(keychainFolder, service, account, record).isEmpty())
        return errSecItemNotFound;
    if (record.value(QStringLiteral("service")).toString() != service
        || (!account.isEmpty() && record.value(QStringLiteral("account")).toString() != account))
        return errSecItemNotFound;
    item.service = service;
    item.account = record.value(QStringLiteral("account")).toString();
    item.label = record.value(QStringLiteral("label")).toString();
    item.comment = record.value(QStringLiteral("comment")).toString();
    const QByteArray nonce = QByteArray::fromBase64(record.value(QStringLiteral("nonce")).toString().toLatin1());
    const QByteArray sealed = QByteArray::fromBase64(record.value(QStringLiteral("sealed")).toString().toLatin1());
    const QByteArray aad = associatedData(service, item.account);
    // The folder's own key still opens what could not be sealed again (a
    // folder this user may not write).
    system::KeyState state = system::KeyState::Read;
    const QByteArray key = userKey(false, &state);
    for (const QByteArray& candidate : {key, legacyKey(keychainFolder)})
        if (!candidate.isEmpty() && unseal(candidate, aad, nonce, sealed, password))
            return errSecSuccess;
    if (state != system::KeyState::Refused)
        sayUnopened(keychainFolder, key, state);
    return errSecIO;
}

OSStatus GenericPassword::remove(const QString& keychainFolder, const QString& service, const QString& account)
{
    // A named account's item goes even when its record no longer reads.
    QJsonObject record;
    const QString path = account.isEmpty() ? locateItem(keychainFolder, service, account, record)
                                           : itemFile(keychainFolder, service, account);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return errSecItemNotFound;
    const auto held = KeychainSearchList::holdKeychain(keychainFolder, false);
    return held && system::removeOwnName(held->descriptor(), QFileInfo(path).fileName()) ? errSecSuccess : errSecIO;
}

} // namespace kx::security
