// NSDictionary and NSMutableDictionary with text keys, kept in insertion order:
// allKeys and the property-list writer list entries in the order they were
// first stored, so the same dictionary built the same way always gives the
// same bytes. Replacing a value keeps the key's place. Values are shared by
// reference, never copied.
#pragma once

#include "platform/foundation/Array.h"
#include "platform/foundation/Object.h"

#include <QHash>
#include <QStringList>

#include <cstdint>

namespace kx::ns {

class Dictionary : public Object {
public:
    static Ref<Dictionary> make();
    static Ref<Dictionary> makeMutable();
    // Keys and objects in order; a repeated key keeps its first place and last value.
    static Ref<Dictionary> make(const QList<std::pair<QString, Ref<Object>>>& entries);
    static Ref<Dictionary> makeMutable(const QList<std::pair<QString, Ref<Object>>>& entries);

    std::uint64_t count() const { return static_cast<std::uint64_t>(m_keys.size()); }
    // The stored object itself, or nil.
    Ref<Object> objectForKey(const QString& key) const;
    Object* borrowObjectForKey(const QString& key) const;
    bool containsKey(const QString& key) const { return m_values.contains(key); }
    // The text of the string stored at the key; empty when there is none or
    // the object there is not a string (a property list read leniently).
    QString stringValueForKey(const QString& key) const;
    // Key-value coding: a plain lookup, except that a key beginning with "@"
    // asks the dictionary itself ("@count", "@allKeys", "@allValues").
    Ref<Object> valueForKey(const QString& key) const;
    const QStringList& keys() const { return m_keys; }
    // A new immutable array of the keys as strings, in order.
    Ref<Array> allKeys() const;
    Ref<Array> allValues() const;

    // Mutable dictionaries only; a nil object raises, as Foundation does.
    void setObject(const Ref<Object>& object, const QString& key);
    void removeObjectForKey(const QString& key);
    void removeAllObjects();
    // Entries of the other replace equal keys; the objects are shared.
    void addEntriesFromDictionary(const Dictionary& other);

    bool isEqual(const Object* other) const override;
    QString description() const override;
    Ref<Object> copy() const override;
    Ref<Object> mutableCopy() const override;

private:
    explicit Dictionary(const Class* cls) : Object(cls) {}
    void requireMutable(const char* method) const;
    void store(const Ref<Object>& object, const QString& key);

    QStringList m_keys;
    QHash<QString, Ref<Object>> m_values;
};

} // namespace kx::ns
