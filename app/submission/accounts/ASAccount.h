// A submission account: the credentials and options with which archives go to
// Apple's notary service and App Store Connect, the one list of them that the
// whole program shares (stored in the user defaults without passwords), the
// keychain item holding an account's app-specific password, and the
// credential arguments of the submission tools.
//
// A password never reaches an argument list: notarytool takes it on standard
// input (notary_password gives the bare text for that), altool takes a
// reference it resolves itself, the keychain item when the account keeps its
// password there, else an environment variable set for that one child
// (altoolAccountEnvironment). Logged command lines still pass through
// obscurePassword, so a password typed into an extra option is masked too.
#pragma once

#include "platform/core/Expected.h"

#include "platform/foundation/Dictionary.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class ASAccount {
public:
    // altool's environment reference names this variable.
    static inline const QString kPasswordVariable = QStringLiteral("KESTRIX_APPLE_PASSWORD");
    static inline const QString kDefaultsKey = QStringLiteral("appleSubmissionAccounts");
    static inline const QString kEarlierSuite = QStringLiteral("com.tarnwell.kestrix3");
    static inline const QString kKeychainComment =
        QStringLiteral("This account info is used by Kestrix's submit to Apple functions.");

    virtual ~ASAccount() = default;

    QString name;
    QString appleID;
    QString appleIDPassword;
    bool useKeychain = true;
    QString asc_provider;
    bool asc_providerUse = false;
    QString ID;
    QString lastKeychainIdentifier;
    QString manualExtra;
    QString notary_TEAM_ID;

    bool keychainHasRecord() const { return !lastKeychainIdentifier.isEmpty(); }

    // Stores appleIDPassword as the item named by keychainIdentifier (an item
    // of that name is changed in place), then deletes the item last stored or
    // read under another name in lastKeychainIdentifier (a missing one is a
    // note in `error`). False with the keychain's words on failure, and then
    // nothing is removed and lastKeychainIdentifier is kept.
    virtual bool keychainStore(QString& error);
    // Reads the item named by keychainIdentifier: on success sets
    // appleIDPassword, appleID (the item's account) and lastKeychainIdentifier.
    virtual bool keychainGet(QString& error);
    // "Kestrix-AppleID: " and the name's words in title case, run together.
    virtual QString keychainIdentifier() const;
    // Deletes the item under lastKeychainIdentifier (else keychainIdentifier).
    virtual bool keychainDelete(QString& error);
    // Makes `target` an exact copy, ID, password and keychain name included.
    virtual void cloneTo(ASAccount& target) const;
    // altool's password argument, shell-quoted: the keychain reference, or
    // for an account outside the keychain the environment reference.
    virtual QString password() const;
    // altool's account options as one line for a log (values shell-quoted;
    // the password is only ever referred to).
    virtual QString altoolAccountInfo(bool useKeychainReference) const;
    // The same as the arguments that run.
    QStringList altoolAccountArguments(bool useKeychainReference) const;
    // What the child needs for the environment reference (nothing for the
    // keychain reference).
    QList<std::pair<QString, QString>> altoolAccountEnvironment(bool useKeychainReference) const;
    // The stored form: "id", "un", "n", then "uk", "ap"/"apu", "m", "tid"
    // when set; never the password.
    virtual kx::ns::Ref<kx::ns::Dictionary> dictionaryValue() const;
    // Every stored field from the dictionary (absent keys empty or false),
    // the clear password of an earlier version's "p" included.
    virtual void setDictionaryValue(const kx::ns::Dictionary& dictionary);
    // The text with every occurrence of the password (any letter case, and its
    // shell-quoted form) masked: "-" stays, every other byte becomes "X".
    virtual QString obscurePassword(const QString& text) const;
    // The bare password for notarytool's standard input; reads the keychain
    // first when the account keeps it there and none is loaded (a failure
    // gives the empty text).
    virtual QString notary_password();

    // The stored list.
    static QList<std::shared_ptr<ASAccount>> allAccounts;
    // Reads the list once a run; with nothing stored, reads the earlier
    // version's list (earlierAccountsOffered) and writes nothing.
    static void loadAccounts();
    // The earlier version's accounts, read by loadAccounts from its
    // preferences file when this version stores no list yet and that file is
    // the user's own regular file with one name; empty otherwise, before the
    // list was read, or once imported.
    static const QList<std::shared_ptr<ASAccount>>& earlierAccountsOffered();
    // True once a run while accounts are offered: the import is asked once
    // (declined, it is asked again at the next start).
    static bool takeEarlierImportQuestion();
    // Takes the offered accounts as this version's list and stores it as
    // saveAllAccounts does (their clear passwords into the keychain).
    static void importEarlierAccounts();
    // Moves clear passwords to the keychain, then writes the whole list
    // (an empty list as an empty array).
    static void saveAllAccounts();
    static std::shared_ptr<ASAccount> newWithDictionary(const kx::ns::Dictionary& dictionary);
    // The earlier version's preferences file keeps the passwords it held in
    // the clear after their import: true once after this run imported a list
    // while that file still holds any, so the user is told once and asked.
    static bool takeEarlierPasswordsNotice();
    // The earlier version's preferences file, named for the user.
    static QString earlierPreferencesPath();
    // Only the password values go from that file, and of those only each one
    // the keychain holds, the same, for that account: every other key, the
    // accounts' other fields, the file's format and mode stay. The reasons
    // when it cannot be written or a password stays (naming each account).
    static kx::Expected<void> removeEarlierPasswords();
    // Takes this very record (not its copies) out of the list; saves nothing.
    static void removeAccount(const std::shared_ptr<ASAccount>& account);
    static std::shared_ptr<ASAccount> findAccountViaID(const QString& id);
    static std::shared_ptr<ASAccount> newBlank();
    // Back to a run that has read nothing (tests).
    static void resetForTesting();
};
