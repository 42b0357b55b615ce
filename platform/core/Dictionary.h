// The framework's dictionary: variant keys, insertion order kept, text keys
// compared without regard to letter case (unless made case-sensitive).
//
// A reference: copies share one dictionary, so a callee that is handed one can
// fill it. A default-constructed Dictionary is a new empty one; Dictionary(nullptr)
// is none, and using none raises NilObjectException.
#pragma once

#include "platform/core/Variant.h"

#include <QList>

#include <memory>

namespace kx {

struct DictionaryData;

class Dictionary {
public:
    enum class Keys { IgnoreCase, CaseSensitive };

    explicit Dictionary(Keys keys = Keys::IgnoreCase);
    Dictionary(std::nullptr_t) {}
    explicit Dictionary(std::shared_ptr<DictionaryData> data) : m_data(std::move(data)) {}

    bool isNull() const { return !m_data; }
    explicit operator bool() const { return bool(m_data); }

    int count() const;
    bool hasKey(const Variant& key) const;
    // Raises KeyNotFoundException when the key is absent.
    Variant value(const Variant& key) const;
    Variant lookup(const Variant& key, const Variant& fallback) const;
    // A new key goes last; an existing key keeps its place and the key as first stored.
    void setValue(const Variant& key, const Variant& value);
    // False when the key was absent.
    bool remove(const Variant& key);
    void removeAll();

    QList<Variant> keys() const;      // in insertion order
    QList<Variant> values() const;
    Variant key(int index) const;     // raises OutOfBoundsException
    Variant valueAt(int index) const;

    // A new dictionary with the same entries (values shared, not deep-copied).
    Dictionary clone() const;

    // Same dictionary object.
    friend bool operator==(const Dictionary& a, const Dictionary& b) { return a.m_data == b.m_data; }
    const std::shared_ptr<DictionaryData>& data() const { return m_data; }

private:
    DictionaryData& d() const;
    std::shared_ptr<DictionaryData> m_data;
};

} // namespace kx
