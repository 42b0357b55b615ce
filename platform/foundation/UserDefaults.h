// User defaults: one XML property list per domain in the user's Preferences
// folder ("<domain>.plist"). The standard domain is named by the program's
// bundle identifier; a suite is a domain of its own name that several programs
// share (the helper opens the GUI's suite). Every change is written through at
// once as read-modify-write under an exclusive lock on "<domain>.plist.lock",
// replacing the file atomically, so two programs writing different keys never
// lose each other's changes and a reader never sees half a file. Reads come
// from a copy that is read again whenever the file has changed on disk.
// Its class is "NSUserDefaults", so it travels as a handle like other objects.
#pragma once

#include "platform/core/Expected.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <QMutex>

#include <functional>
#include <memory>

namespace kx::ns {

class UserDefaults : public Object {
public:
    // A named suite; the name must be usable as a file name.
    static Ref<UserDefaults> make(const QString& suiteName);

    // Names the standard domain; programs call it at start-up with their bundle
    // identifier, before the first use of standard().
    static void setStandardDomainName(const QString& bundleIdentifier);
    static QString standardDomainName();
    static UserDefaults& standard();

    // The emulated ~/Library/Preferences.
    static QString preferencesFolder();
    // False when the folder stands but fails the state root's checks (a
    // link, another user's): then nothing in it is looked at, said once.
    static bool preferencesFolderUsable();

    QString domainName() const { return m_domain; }
    QString path() const;

    // The stored value, else the registered one, else nil.
    Ref<Object> objectForKey(const QString& key) const;
    // Texts are given as they are and numbers in decimal; anything else is empty.
    QString stringForKey(const QString& key) const;
    // Numbers by value; texts "YES", "true" or a non-zero number read as true.
    bool boolForKey(const QString& key) const;
    std::int64_t integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    Ref<Array> arrayForKey(const QString& key) const;
    Ref<Dictionary> dictionaryForKey(const QString& key) const;
    Ref<Data> dataForKey(const QString& key) const;

    // A nil value removes the key. A value a property list cannot hold raises
    // NSInvalidArgumentException, as the platform does.
    Expected<void, Ref<Error>> setObject(const Ref<Object>& value, const QString& key);
    Expected<void, Ref<Error>> setString(const QString& value, const QString& key);
    Expected<void, Ref<Error>> setBool(bool value, const QString& key);
    Expected<void, Ref<Error>> setInteger(std::int64_t value, const QString& key);
    Expected<void, Ref<Error>> setDouble(double value, const QString& key);
    Expected<void, Ref<Error>> removeObjectForKey(const QString& key) { return setObject(nullptr, key); }

    // The stored values changed in place by `edit` (handed a mutable copy;
    // it answers whether it changed anything), under the domain's lock, and
    // written back as a save keeps a file: in the format it was read in, with
    // its mode. A domain without a file is left without one.
    Expected<void, Ref<Error>> editStoredInPlace(const std::function<bool(Dictionary& values)>& edit);

    // Values answered for keys the domain does not hold; kept in memory only.
    void registerDefaults(const Dictionary& defaults);
    // The stored values over the registered ones.
    Ref<Dictionary> dictionaryRepresentation() const;
    // Changes are written at once; this only re-reads the file.
    bool synchronize();

    // A domain's stored values (empty when it has none), and its removal.
    static Ref<Dictionary> persistentDomainForName(const QString& domain);
    static Expected<void, Ref<Error>> removePersistentDomainForName(const QString& domain);

private:
    explicit UserDefaults(const QString& suiteName);
    ~UserDefaults() override;
    struct Snapshot;
    Ref<Dictionary> stored() const;

    QString m_domain;
    mutable QMutex m_mutex;
    mutable std::unique_ptr<Snapshot> m_snapshot;
    Ref<Dictionary> m_registered;
};

} // namespace kx::ns
