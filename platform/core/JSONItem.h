// The framework's JSON value: an object (members in insertion order) or an
// array, whose members are variants: nil, Booleans, numbers, text and nested
// JSON items (kept by reference).
//
// A reference: copies share one item, and nested items are shared with their
// parent, so item.child("a").setValue(...) changes the parent too. The compact
// flag belongs to the item and stays as set. A default-constructed JSONItem is a
// new empty object; JSONItem(nullptr) is none.
//
// Text is parsed by our own ordered reader after QJsonDocument has checked it
// (QJsonObject sorts keys, and stored key orders matter), and written by our own
// writer for the same reason.
#pragma once

#include "platform/core/Variant.h"

#include <QStringList>

#include <memory>

namespace kx {

struct JSONItemData;

class JSONItem {
public:
    JSONItem();
    JSONItem(std::nullptr_t) {}
    explicit JSONItem(std::shared_ptr<JSONItemData> data) : m_data(std::move(data)) {}

    static JSONItem newObject() { return JSONItem(); }
    static JSONItem newArray();
    // Text that is empty after trimming white space gives an empty object.
    // Anything else that is not a JSON object or array raises JSONException
    // whose message names the problem and its offset.
    static JSONItem parse(const QString& text);

    bool isNull() const { return !m_data; }
    explicit operator bool() const { return bool(m_data); }
    bool isArray() const;
    bool isObject() const { return !isArray(); }

    bool compact() const;
    void setCompact(bool compact);

    int count() const;   // members of an object or elements of an array

    // Objects (raise TypeMismatchException on an array).
    bool hasKey(const QString& key) const;
    Variant value(const QString& key) const;                  // KeyNotFoundException when absent
    Variant lookup(const QString& key, const Variant& fallback) const;
    void setValue(const QString& key, const Variant& value);  // new keys go last
    bool remove(const QString& key);
    QStringList keys() const;
    JSONItem child(const QString& key) const;                 // none unless the member is an item

    // Arrays (raise TypeMismatchException on an object; OutOfBoundsException on a bad index).
    Variant valueAt(int index) const;
    void setValueAt(int index, const Variant& value);
    void append(const Variant& value);
    void insert(int index, const Variant& value);
    void removeAt(int index);
    JSONItem childAt(int index) const;

    // The text, compact or expanded as the flag says. Raises JSONException for
    // a value JSON cannot hold (an object of the program, NaN or infinity).
    QString toString() const;

    friend bool operator==(const JSONItem& a, const JSONItem& b) { return a.m_data == b.m_data; }
    const std::shared_ptr<JSONItemData>& data() const { return m_data; }

private:
    JSONItemData& d() const;
    std::shared_ptr<JSONItemData> m_data;
};

} // namespace kx
