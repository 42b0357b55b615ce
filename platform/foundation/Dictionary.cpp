/*
 * Keeps two containers in step: m_keys holds each key once, in the order of first storing, and
 * m_values maps the same keys to their objects. Entries go in through store, or by copying both
 * containers whole in copy and mutableCopy. The public changing methods call requireMutable first,
 * while the factories call store directly, which is how an immutable dictionary gets its entries.
 */
#include "platform/foundation/Dictionary.h"

#include "platform/foundation/Exception.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

namespace kx::ns {

Ref<Dictionary> Dictionary::make()
{
    return Ref<Dictionary>::adopt(new Dictionary(Class::NSDictionary()));
}

Ref<Dictionary> Dictionary::makeMutable()
{
    return Ref<Dictionary>::adopt(new Dictionary(Class::NSMutableDictionary()));
}

Ref<Dictionary> Dictionary::make(const QList<std::pair<QString, Ref<Object>>>& entries)
{
    auto dictionary = make();
    for (const auto& [key, object] : entries)
        dictionary->store(object, key);
    return dictionary;
}

Ref<Dictionary> Dictionary::makeMutable(const QList<std::pair<QString, Ref<Object>>>& entries)
{
    auto dictionary = makeMutable();
    for (const auto& [key, object] : entries)
        dictionary->store(object, key);
    return dictionary;
}

void Dictionary::requireMutable(const char* method) const
{
    if (!isMutable())
        throw Exception::immutable(method);
}

void Dictionary::store(const Ref<Object>& object, const QString& key)
{
    // Nil is refused before anything changes, because isEqual and description dereference the
    // stored values without a check.
    if (!object)
        throw Exception::nilArgument("-[NSMutableDictionary setObject:forKey:]");
    auto found = m_values.find(key);
    // Only a new key is appended: storing a=1, b=2, a=3 leaves the keys a, b, with a holding 3.
    if (found == m_values.end()) {
        m_keys.append(key);
        m_values.insert(key, object);
    } else {
        *found = object;
    }
}

Ref<Object> Dictionary::objectForKey(const QString& key) const
{
    return m_values.value(key);
}

QString Dictionary::stringValueForKey(const QString& key) const
{
    const auto* text = objectCast<String>(borrowObjectForKey(key));
    return text ? text->value() : QString();
}

// Hands out a pointer that holds no reference: it stays usable only while the dictionary or some
// other Ref keeps the object.
Object* Dictionary::borrowObjectForKey(const QString& key) const
{
    const auto found = m_values.constFind(key);
    return found == m_values.cend() ? nullptr : found->get();
}

Ref<Object> Dictionary::valueForKey(const QString& key) const
{
    if (!key.startsWith(u'@'))
        return objectForKey(key);
    // "@count" becomes "count". An unknown property such as "@size" raises, whereas a missing
    // plain key gives nil. A stored key that itself begins with "@" is not looked up here;
    // objectForKey finds it.
    const QString property = key.mid(1);
    if (property == u"count")
        return Number::withUnsignedLong(count());
    if (property == u"allKeys")
        return allKeys();
    if (property == u"allValues")
        return allValues();
    throw Exception(QStringLiteral("NSUnknownKeyException"),
                    QStringLiteral("[<%1> valueForUndefinedKey:]: this class is not key value coding-compliant for the key %2.")
                        .arg(className(), property));
}

Ref<Array> Dictionary::allKeys() const
{
    QList<Ref<Object>> keys;
    keys.reserve(m_keys.size());
    for (const QString& key : m_keys)
        keys.append(String::make(key));
    return Array::make(std::move(keys));
}

Ref<Array> Dictionary::allValues() const
{
    QList<Ref<Object>> values;
    values.reserve(m_keys.size());
    for (const QString& key : m_keys)
        values.append(m_values.value(key));
    return Array::make(std::move(values));
}

void Dictionary::setObject(const Ref<Object>& object, const QString& key)
{
    // Comes before the nil check in store, so a nil object sent to an immutable dictionary raises
    // the immutability exception.
    requireMutable("-[NSDictionary setObject:forKey:]");
    store(object, key);
}

void Dictionary::removeObjectForKey(const QString& key)
{
    requireMutable("-[NSDictionary removeObjectForKey:]");
    // The list is searched only when the hash held the key, and one removal is enough because keys
    // are unique.
    if (m_values.remove(key))
        m_keys.removeOne(key);
}

void Dictionary::removeAllObjects()
{
    requireMutable("-[NSDictionary removeAllObjects]");
    m_keys.clear();
    m_values.clear();
}

void Dictionary::addEntriesFromDictionary(const Dictionary& other)
{
    requireMutable("-[NSDictionary addEntriesFromDictionary:]");
    // Copy the entries first: the other may be this very dictionary.
    const QStringList keys = other.m_keys;
    const auto values = other.m_values;
    for (const QString& key : keys)
        store(values.value(key), key);
}

bool Dictionary::isEqual(const Object* other) const
{
    if (other == this)
        return true;
    const auto* dictionary = dynamic_cast<const Dictionary*>(other);
    if (!dictionary || dictionary->m_keys.size() != m_keys.size())
        return false;
    // With equal counts and unique keys, looking up this side's keys in the other is enough; no
    // second pass is needed. Order and mutability play no part, so a=1, b=2 equals b=2, a=1.
    for (const QString& key : m_keys) {
        const Object* theirs = dictionary->borrowObjectForKey(key);
        if (!theirs || !m_values.value(key)->isEqual(theirs))
            return false;
    }
    return true;
}

QString Dictionary::description() const
{
    QStringList parts;
    for (const QString& key : m_keys)
        parts.append(key + QStringLiteral(" = ") + m_values.value(key)->description() + QLatin1Char(';'));
    return QStringLiteral("{") + parts.join(QLatin1Char(' ')) + QStringLiteral("}");
}

Ref<Object> Dictionary::copy() const
{
    if (!isMutable())
        return Object::copy();
    // Copying both containers keeps the order. The values are shared, so a change to a mutable
    // object inside shows through both dictionaries.
    auto result = make();
    result->m_keys = m_keys;
    result->m_values = m_values;
    return result;
}

Ref<Object> Dictionary::mutableCopy() const
{
    auto result = makeMutable();
    result->m_keys = m_keys;
    result->m_values = m_values;
    return result;
}

} // namespace kx::ns
