#include "app/submission/accounts/ASAccount.h"

#include "app/submission/accounts/ASKeychain.h"

#include "shared/kit/Identifiers.h"
#include "shared/kit/Log.h"
#include "shared/kit/ShellWords.h"

#include "platform/core/FileItem.h"
#include "platform/core/RegularFileOpen.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/StateRoot.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

bool s_accountsLoaded = false;
bool s_earlierPasswordsNotice = false;
// The earlier version's accounts, offered and not imported yet.
QList<std::shared_ptr<ASAccount>> s_earlierOffer;
bool s_earlierImportAsked = false;

// The key of an account's password in the earlier version's list.
const QString kEarlierPasswordKey = QStringLiteral("p");

// Shell-quoted as one word; an empty value is two single quotes.
QString quoted(const QString& value)
{
    QString text = value;
    text.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + text + u'\'';
}

QString textOf(const kx::ns::Dictionary& dictionary, const QString& key)
{
    const auto object = dictionary.objectForKey(key);
    return object ? object->description() : QString();
}

// Whether the earlier version's list still holds a password in the clear.
bool earlierPasswordsStored(const kx::ns::Ref<kx::ns::Array>& list)
{
    if (!list)
        return false;
    for (const auto& element : list->objects()) {
        const auto dictionary = kx::ns::refCast<kx::ns::Dictionary>(element);
        if (dictionary && !textOf(*dictionary, kEarlierPasswordKey).isEmpty())
            return true;
    }
    return false;
}

// The earlier version's list of accounts from its preferences file, read
// only when that is the user's own regular file with one name: a file an
// archive put there, one of another user's, or a second name of another file
// (one the user keeps elsewhere, changed at one name and not the other) is
// not the earlier version's own. Why it is not read, in `refused`; nothing
// in either when there is no such file.
kx::ns::Ref<kx::ns::Array> readEarlierList(QString* refused = nullptr)
{
    const auto folder = kx::system::StateRoot::open(kx::system::StateRoot::Place::Preferences, false);
    if (!folder)
        return {};
    const QString name = ASAccount::kEarlierSuite + QStringLiteral(".plist");
    struct stat info {};
    if (::fstatat(folder->descriptor(), QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    const auto refuse = [&](const QString& why) {
        const QString line = QStringLiteral("The earlier version's preferences \"%1\" are not read: %2.")
                                 .arg(kx::system::StateRoot::pathOf(kx::system::StateRoot::Place::Preferences, name), why);
        Tarnkit::log(QStringLiteral("ASAccount ") + line);
        if (refused)
            *refused = line;
        return kx::ns::Ref<kx::ns::Array>();
    };
    QFile file;
    QString reason;
    if (!kx::openRegularFileBeneath(folder->descriptor(), name, file, reason, &info))
        return refuse(reason);
    if (info.st_uid != ::geteuid())
        return refuse(QStringLiteral("it is not the user's own file"));
    if (info.st_nlink != 1)
        return refuse(QStringLiteral("the file has %1 names, and only a file of one name is the earlier version's own")
                          .arg(qulonglong(info.st_nlink)));
    const auto read = kx::ns::PropertyListSerialization::propertyListWithData(file.readAll());
    const auto dictionary = read ? kx::ns::refCast<kx::ns::Dictionary>(*read) : kx::ns::Ref<kx::ns::Dictionary>();
    return dictionary ? kx::ns::refCast<kx::ns::Array>(dictionary->objectForKey(ASAccount::kDefaultsKey))
                      : kx::ns::Ref<kx::ns::Array>();
}

bool boolOf(const kx::ns::Dictionary& dictionary, const QString& key)
{
    const auto object = dictionary.objectForKey(key);
    if (const auto number = kx::ns::refCast<kx::ns::Number>(object))
        return number->boolValue();
    if (const auto string = kx::ns::refCast<kx::ns::String>(object))
        return string->value().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0
            || string->value().compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0 || string->value() == "1";
    return false;
}

// Every occurrence of `needle` in `text`, any letter case, masked.
QString masked(QString text, const QString& needle)
{
    if (needle.isEmpty())
        return text;
    QByteArray mask = needle.toUtf8();
    for (char& byte : mask)
        byte = byte == '-' ? '-' : 'X';
    const QString replacement = QString::fromLatin1(mask);
    qsizetype at = 0;
    while ((at = text.indexOf(needle, at, Qt::CaseInsensitive)) >= 0) {
        text.replace(at, needle.size(), replacement);
        at += replacement.size();
    }
    return text;
}

} // namespace

QList<std::shared_ptr<ASAccount>> ASAccount::allAccounts;

kx::ns::Ref<kx::ns::Dictionary> ASAccount::dictionaryValue() const
{
    auto dictionary = kx::ns::Dictionary::makeMutable();
    dictionary->setObject(kx::ns::String::make(ID), QStringLiteral("id"));
    dictionary->setObject(kx::ns::String::make(appleID), QStringLiteral("un"));
    dictionary->setObject(kx::ns::String::make(name), QStringLiteral("n"));
    if (useKeychain)
        dictionary->setObject(kx::ns::Number::withBool(true), QStringLiteral("uk"));
    if (!asc_provider.isEmpty()) {
        dictionary->setObject(kx::ns::String::make(asc_provider), QStringLiteral("ap"));
        dictionary->setObject(kx::ns::Number::withBool(asc_providerUse), QStringLiteral("apu"));
    }
    if (!manualExtra.isEmpty())
        dictionary->setObject(kx::ns::String::make(manualExtra), QStringLiteral("m"));
    if (!notary_TEAM_ID.isEmpty())
        dictionary->setObject(kx::ns::String::make(notary_TEAM_ID), QStringLiteral("tid"));
    // The password never: "p" is only read, from earlier versions' lists.
    return dictionary;
}

void ASAccount::setDictionaryValue(const kx::ns::Dictionary& dictionary)
{
    ID = textOf(dictionary, QStringLiteral("id"));
    appleID = textOf(dictionary, QStringLiteral("un"));
    name = textOf(dictionary, QStringLiteral("n"));
    useKeychain = boolOf(dictionary, QStringLiteral("uk"));
    appleIDPassword = textOf(dictionary, QStringLiteral("p"));
    asc_provider = textOf(dictionary, QStringLiteral("ap"));
    asc_providerUse = boolOf(dictionary, QStringLiteral("apu"));
    manualExtra = textOf(dictionary, QStringLiteral("m"));
    notary_TEAM_ID = textOf(dictionary, QStringLiteral("tid"));
}

std::shared_ptr<ASAccount> ASAccount::newWithDictionary(const kx::ns::Dictionary& dictionary)
{
    auto account = std::make_shared<ASAccount>();
    account->setDictionaryValue(dictionary);
    return account;
}

void ASAccount::cloneTo(ASAccount& target) const
{
    target.setDictionaryValue(*dictionaryValue());
    target.appleIDPassword = appleIDPassword;
    target.lastKeychainIdentifier = lastKeychainIdentifier;
    target.notary_TEAM_ID = notary_TEAM_ID;
}

bool ASAccount::keychainStore(QString& error)
{
    // The new password is written before anything is removed, and an item
    // that exists is changed in place: a write the keychain refuses leaves
    // the password stored before, and lastKeychainIdentifier naming it.
    auto& keychain = ASKeychain::store();
    const QString service = keychainIdentifier();
    const ASKeychain::Item item{service, appleID, service, kKeychainComment, appleIDPassword};
    auto written = keychain.add(item);
    if (!written && written.error().status == ASKeychain::kDuplicateItem)
        written = keychain.update(item);
    if (!written) {
        error = written.error().message;
        return false;
    }
    // The item under the name this record had (a rename moves it); one that
    // is gone already is a note.
    const QString previous = lastKeychainIdentifier;
    lastKeychainIdentifier = service;
    if (!previous.isEmpty() && previous != service) {
        if (const auto removed = keychain.remove(previous); !removed)
            error = removed.error().message;
    }
    return true;
}

bool ASAccount::keychainDelete(QString& error)
{
    const QString service = lastKeychainIdentifier.isEmpty() ? keychainIdentifier() : lastKeychainIdentifier;
    const auto removed = ASKeychain::store().remove(service);
    if (!removed) {
        error = removed.error().message;
        return false;
    }
    lastKeychainIdentifier.clear();
    return true;
}

QString ASAccount::password() const
{
    // An account outside the keychain is referred to through the child's
    // environment, as altoolAccountInfo(false) does: never the password.
    return quoted(useKeychain ? QStringLiteral("@keychain:") + keychainIdentifier()
                              : QStringLiteral("@env:") + kPasswordVariable);
}

bool ASAccount::keychainGet(QString& error)
{
    const auto found = ASKeychain::store().find(keychainIdentifier());
    if (!found) {
        error = found.error().message;
        return false;
    }
    appleIDPassword = found->password;
    appleID = found->account;
    lastKeychainIdentifier = found->service;
    return true;
}

QString ASAccount::keychainIdentifier() const
{
    QString runTogether;
    for (const QString& word : name.split(u' ', Qt::SkipEmptyParts))
        runTogether += word.left(1).toUpper() + word.mid(1).toLower();
    return QStringLiteral("Kestrix-AppleID: ") + runTogether;
}

QStringList ASAccount::altoolAccountArguments(bool useKeychainReference) const
{
    QStringList arguments{QStringLiteral("-u"), appleID, QStringLiteral("-p"),
                          useKeychainReference ? QStringLiteral("@keychain:") + keychainIdentifier()
                                               : QStringLiteral("@env:") + kPasswordVariable};
    if (!manualExtra.isEmpty()) {
        // The user's own options: words as a shell would make them, nothing
        // interpreted; a text with an open quote goes as it is, in one word.
        const auto words = Tarnkit::splitShellWords(manualExtra);
        arguments += words ? *words : QStringList{manualExtra};
    }
    if (asc_providerUse)
        arguments += {QStringLiteral("--asc-provider"), asc_provider};
    return arguments;
}

QString ASAccount::altoolAccountInfo(bool useKeychainReference) const
{
    // The same list as runs, read back: our own option names bare, every value
    // (the user's words included) quoted.
    const QStringList arguments = altoolAccountArguments(useKeychainReference);
    const qsizetype extraEnd = arguments.size() - (asc_providerUse ? 2 : 0);
    QString text;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const bool option = i == 0 || i == 2 || (asc_providerUse && i == extraEnd);
        text += u' ' + (option ? arguments.at(i) : quoted(arguments.at(i)));
    }
    return text;
}

QList<std::pair<QString, QString>> ASAccount::altoolAccountEnvironment(bool useKeychainReference) const
{
    if (useKeychainReference)
        return {};
    return {{kPasswordVariable, appleIDPassword}};
}

QString ASAccount::obscurePassword(const QString& text) const
{
    if (appleIDPassword.trimmed().isEmpty())
        return text;
    const QString shellForm = quoted(appleIDPassword);
    QString result = text;
    if (appleIDPassword.contains(u'\''))
        result = masked(result, shellForm);
    return masked(result, appleIDPassword);
}

QString ASAccount::notary_password()
{
    if (useKeychain && appleIDPassword.isEmpty()) {
        QString ignored;
        keychainGet(ignored);
    }
    return appleIDPassword;
}

void ASAccount::loadAccounts()
{
    if (s_accountsLoaded)
        return;
    allAccounts.clear();
    s_earlierOffer.clear();
    auto& defaults = kx::ns::UserDefaults::standard();
    const auto stored = defaults.objectForKey(kDefaultsKey);
    s_accountsLoaded = true;
    if (!stored) {
        // The earlier version's list is only offered: nothing of it is
        // written (the list, the passwords into the keychain) until the
        // person says Import (importEarlierAccounts).
        if (const auto list = readEarlierList()) {
            for (const auto& element : list->objects()) {
                if (const auto dictionary = kx::ns::refCast<kx::ns::Dictionary>(element))
                    s_earlierOffer.append(newWithDictionary(*dictionary));
            }
        }
        return;
    }
    if (const auto list = kx::ns::refCast<kx::ns::Array>(stored)) {
        for (const auto& element : list->objects()) {
            if (const auto dictionary = kx::ns::refCast<kx::ns::Dictionary>(element))
                allAccounts.append(newWithDictionary(*dictionary));
        }
    }
}

const QList<std::shared_ptr<ASAccount>>& ASAccount::earlierAccountsOffered()
{
    return s_earlierOffer;
}

bool ASAccount::takeEarlierImportQuestion()
{
    return !s_earlierOffer.isEmpty() && !std::exchange(s_earlierImportAsked, true);
}

void ASAccount::importEarlierAccounts()
{
    if (s_earlierOffer.isEmpty() || kx::ns::UserDefaults::standard().objectForKey(kDefaultsKey))
        return;
    allAccounts = std::exchange(s_earlierOffer, {});
    // The earlier version kept passwords in the clear: the import is written
    // as every save is, passwords moved to the keychain and never stored.
    saveAllAccounts();
    s_earlierPasswordsNotice = earlierPasswordsStored(readEarlierList());
}

bool ASAccount::takeEarlierPasswordsNotice()
{
    return std::exchange(s_earlierPasswordsNotice, false);
}

QString ASAccount::earlierPreferencesPath()
{
    return kx::ns::UserDefaults::make(kEarlierSuite)->path();
}

kx::Expected<void> ASAccount::removeEarlierPasswords()
{
    // A password goes only where the keychain holds that very password for
    // that account: one changed in the file since, one the earlier version
    // marked as kept in the keychain that never went there, or one whose
    // move failed is still the only copy.
    QStringList keptWhy;
    const auto removable = [&keptWhy](const kx::ns::Dictionary& entry) {
        const QString password = textOf(entry, kEarlierPasswordKey);
        const QString id = textOf(entry, QStringLiteral("id"));
        const QString name = textOf(entry, QStringLiteral("n"));
        std::shared_ptr<ASAccount> account;
        for (const auto& candidate : allAccounts)
            if (candidate->ID == id)
                account = candidate;
        const auto keep = [&](const QString& why) {
            keptWhy << QStringLiteral("the password of \"%1\" stays: %2").arg(name, why);
            return false;
        };
        if (!account)
            return keep(QStringLiteral("no account of this Kestrix is that account"));
        const auto found = ASKeychain::store().find(
            account->lastKeychainIdentifier.isEmpty() ? account->keychainIdentifier() : account->lastKeychainIdentifier);
        if (!found)
            return keep(QStringLiteral("the keychain holds no password for it"));
        if (found->password != password || found->account != textOf(entry, QStringLiteral("un")))
            return keep(QStringLiteral("the keychain holds another password for it"));
        return true;
    };
    const auto suite = kx::ns::UserDefaults::make(kEarlierSuite);
    const auto edited = suite->editStoredInPlace([&removable](kx::ns::Dictionary& values) {
        const auto list = kx::ns::refCast<kx::ns::Array>(values.objectForKey(kDefaultsKey));
        if (!list)
            return false;
        bool changed = false;
        auto kept = kx::ns::Array::makeMutable();
        for (const auto& element : list->objects()) {
            const auto dictionary = kx::ns::refCast<kx::ns::Dictionary>(element);
            if (!dictionary || textOf(*dictionary, kEarlierPasswordKey).isEmpty() || !removable(*dictionary)) {
                kept->addObject(element);
                continue;
            }
            auto without = kx::ns::refCast<kx::ns::Dictionary>(dictionary->mutableCopy());
            without->removeObjectForKey(kEarlierPasswordKey);
            kept->addObject(without);
            changed = true;
        }
        if (changed)
            values.setObject(kept, kDefaultsKey);
        return changed;
    });
    if (!edited)
        return kx::unexpected(edited.error()->localizedDescription());
    if (!keptWhy.isEmpty())
        return kx::unexpected(keptWhy.join(QStringLiteral("; ")));
    return {};
}

void ASAccount::saveAllAccounts()
{
    for (const auto& account : allAccounts) {
        if (!account->useKeychain && !account->appleIDPassword.isEmpty()) {
            QString error;
            if (account->keychainStore(error))
                account->useKeychain = true;
            else
                Tarnkit::log(QStringLiteral("ASAccount.saveAllAccounts couldn't move the password of \"") + account->name
                             + QStringLiteral("\" into the keychain: ") + error);
        }
    }
    // An empty list is written too, so that the earlier version's list is
    // never imported again once the last account is gone.
    QList<kx::ns::Ref<kx::ns::Object>> entries;
    for (const auto& account : allAccounts)
        entries.append(account->dictionaryValue());
    (void)kx::ns::UserDefaults::standard().setObject(kx::ns::Array::make(entries), kDefaultsKey);
}

void ASAccount::removeAccount(const std::shared_ptr<ASAccount>& account)
{
    for (qsizetype i = allAccounts.size() - 1; i >= 0; --i) {
        if (allAccounts.at(i) == account)
            allAccounts.removeAt(i);
    }
}

std::shared_ptr<ASAccount> ASAccount::findAccountViaID(const QString& id)
{
    if (allAccounts.isEmpty())
        loadAccounts();
    for (const auto& account : allAccounts) {
        if (account->ID.compare(id, Qt::CaseInsensitive) == 0)
            return account;
    }
    return nullptr;
}

std::shared_ptr<ASAccount> ASAccount::newBlank()
{
    auto account = std::make_shared<ASAccount>();
    account->ID = Tarnkit::UUIDCreate();
    return account;
}

void ASAccount::resetForTesting()
{
    allAccounts.clear();
    s_accountsLoaded = false;
    s_earlierPasswordsNotice = false;
    s_earlierOffer.clear();
    s_earlierImportAsked = false;
}
