// Generic-password items of an emulated keychain (a keychain folder): one
// "<sha-256 of service and account>.genp" file per item, mode 0600, holding
// the service, account, label and comment in the clear and the password
// sealed with AES-256-GCM (service and account bound as associated data).
// The 32-byte key is the user's "~/Library/Keychains/PasswordKeys/keychain-key",
// kept as the run records' seal key is (RecordSeal.h) but not in a cache,
// which cleaning tools empty, and made on the first write: apart from the
// items, so a copy of the keychain folder does not carry it. Earlier builds
// kept it in "~/Library/Caches/RunRecords", whence it is moved at its first
// use, and before that in the folder itself
// ("generic-passwords.seal"); its items are sealed again with the user's key
// and the folder's key removed at the first use. The folder (0700) and the
// files (0600) stay private as well; the sealing keeps passwords out of
// backups, greps and copies of the folder. Items no key opens any more are
// said once, naming each, so the person knows what to type again.
#pragma once

#include "platform/security/SecurityStatus.h"

#include <QByteArray>
#include <QString>

namespace kx::security {

struct GenericPasswordItem {
    QString service;
    QString account;
    QString label;
    QString comment;
};

class GenericPassword {
public:
    // errSecDuplicateItem when an item of that service and account exists;
    // errSecIO when the files cannot be written.
    static OSStatus add(const QString& keychainFolder, const GenericPasswordItem& item, const QByteArray& password);
    // Adds or replaces.
    static OSStatus set(const QString& keychainFolder, const GenericPasswordItem& item, const QByteArray& password);
    // errSecItemNotFound when there is none (an empty account matches the
    // service's first item); errSecIO when the item cannot be read or unsealed.
    static OSStatus find(const QString& keychainFolder, const QString& service, const QString& account,
                         GenericPasswordItem& item, QByteArray& password);
    // The item find would answer; errSecItemNotFound when there is none.
    static OSStatus remove(const QString& keychainFolder, const QString& service, const QString& account);
};

} // namespace kx::security
