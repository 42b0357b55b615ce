/*
 * Keeps keys and values in two parallel lists in insertion order, with a hash from each key's
 * identity to its position. Access by key goes through the hash, access by index straight to the
 * lists, so every change must leave all three in step. All of them reach the data through d(),
 * which raises the exception for a nil dictionary.
 */
#include "platform/core/Dictionary.h"

#include "platform/core/RuntimeException.h"

#include <QHash>

namespace kx {

// Entry i is keys[i] with values[i], and index holds i under the identity of keys[i]. ignoreCase
// has to be settled before the first key goes in, because the stored identities depend on it.
struct DictionaryData {
    bool ignoreCase = true;
    QList<Variant> keys;
    QList<Variant> values;
    QHash<QString, int> index;   // identity of a key → its position

    QString id(const Variant& key) const { return key.identity(ignoreCase); }
    void reindex()
    {
        index.clear();
        for (int i = 0; i < keys.size(); ++i)
            index.insert(id(keys.at(i)), i);
    }
};

Dictionary::Dictionary(Keys keys) : m_data(std::make_shared<DictionaryData>())
{
    m_data->ignoreCase = keys == Keys::IgnoreCase;
}

// Const but gives writable data: constness covers this handle, not the dictionary it shares.
DictionaryData& Dictionary::d() const
{
    if (!m_data)
        throw NilObjectException(QStringLiteral("Dictionary is nil"));
    return *m_data;
}

int Dictionary::count() const
{
    return int(d().keys.size());
}

bool Dictionary::hasKey(const Variant& key) const
{
    return d().index.contains(d().id(key));
}

Variant Dictionary::value(const Variant& key) const
{
    const auto it = d().index.constFind(d().id(key));
    if (it == d().index.cend())
        throw KeyNotFoundException(QStringLiteral("Key not found: ") + key.toString());
    return d().values.at(*it);
}

Variant Dictionary::lookup(const Variant& key, const Variant& fallback) const
{
    const auto it = d().index.constFind(d().id(key));
    return it == d().index.cend() ? fallback : d().values.at(*it);
}

void Dictionary::setValue(const Variant& key, const Variant& value)
{
    DictionaryData& data = d();
    const QString id = data.id(key);
    const auto it = data.index.constFind(id);
    if (it != data.index.cend()) {
        // Only the value changes: with letter case ignored, storing under "NAME" after "Name"
        // leaves the key as "Name".
        data.values[*it] = value;
        return;
    }
    // The size before the append is the new entry's position, so this line must come before the
    // two appends.
    data.index.insert(id, int(data.keys.size()));
    data.keys.append(key);
    data.values.append(value);
}

bool Dictionary::remove(const Variant& key)
{
    DictionaryData& data = d();
    const auto it = data.index.constFind(data.id(key));
    if (it == data.index.cend())
        return false;
    const int at = *it;
    data.keys.removeAt(at);
    data.values.removeAt(at);
    // Later entries have moved down by one: removing A from A, B, C puts B at 0 and C at 1. The
    // rebuild makes a removal cost time in proportion to the count.
    data.reindex();
    return true;
}

void Dictionary::removeAll()
{
    DictionaryData& data = d();
    data.keys.clear();
    data.values.clear();
    data.index.clear();
}

QList<Variant> Dictionary::keys() const
{
    return d().keys;
}

QList<Variant> Dictionary::values() const
{
    return d().values;
}

Variant Dictionary::key(int index) const
{
    // count() goes through d(), so a nil dictionary raises NilObjectException here, whatever the
    // index.
    if (index < 0 || index >= count())
        throw OutOfBoundsException(QStringLiteral("Dictionary index %1 out of bounds").arg(index));
    return d().keys.at(index);
}

Variant Dictionary::valueAt(int index) const
{
    if (index < 0 || index >= count())
        throw OutOfBoundsException(QStringLiteral("Dictionary index %1 out of bounds").arg(index));
    return d().values.at(index);
}

Dictionary Dictionary::clone() const
{
    // Copies the lists, the hash and the letter-case rule, so later changes to one dictionary's
    // entries leave the other's alone.
    return Dictionary(std::make_shared<DictionaryData>(d()));
}

} // namespace kx
