// A mutable dictionary of the document's settings tree whose veto events go
// to handlers that its owner attaches and detaches at run time: the document
// hooks its change tracking into its sections and its Info.plist and
// entitlement dictionaries this way. Without handlers every change is made.
//
// Also the property rules the sections share: an absent key reads as the
// type's empty value; the text rule removes a key for a blank text and
// otherwise stores the text untrimmed; the number and Boolean rules remove it
// for 0 and False. Every write goes through value() or remove(), never
// compared with the current value, so the handlers see each one.
//
// A setting listed in the table of stored kinds is read and written by its
// row alone (value(row), set(row, v)): the row names the key, the rule and
// the width it is stored in, so no accessor chooses them again.
#pragma once

#include "shared/document/DocumentSettingsKeys.h"

#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/Variant.h"

#include <QString>

#include <functional>

class DocumentDictionary : public Foundation::NSMutableDictionary {
public:
    // Wraps (and retains) `handle`; with none, a new empty mutable dictionary.
    explicit DocumentDictionary(kx::ns::Object* handle = nullptr);

    struct Handlers {
        std::function<bool(Foundation::NSMutableDictionary& container, const QString& key)> cancelRemove;
        std::function<bool(Foundation::NSMutableDictionary& container, const QString& key, kx::ns::Object* value)>
            cancelValueSet;
        std::function<bool(Foundation::NSMutableDictionary& container, const Foundation::NSDictionary& other)>
            cancelMergeIn;
    };
    void attachHandlers(Handlers handlers);

    // The native dictionary a notification's value carries, whichever wrapper
    // it was posted as (two wrappers of one dictionary are one dictionary);
    // null for anything else.
    static kx::ns::Object* nativeDictionaryOf(const kx::Variant& value);
    void detachHandlers();
    bool hasHandlers() const;

    using Foundation::NSMutableDictionary::value;
    // The value stored under the row's key, nil when absent.
    kx::Variant value(const DocumentSettingsKeys::StoredValue& row) const;
    // Stores `v` under the row's key by the row's rule: a blank text, a 0
    // and a false remove the key (a text row that keeps blanks stores it),
    // a number is stored in the row's width, a switch as YES. Throws
    // std::logic_error for a row that holds a dictionary or a list.
    void set(const DocumentSettingsKeys::StoredValue& row, const kx::Variant& v);

    // A copy for a worker thread to read while the window goes on editing
    // this one: a new dictionary without handlers whose every entry is an
    // immutable copy (a nested container a shallow one; the rows of a
    // section hold none).
    std::shared_ptr<DocumentDictionary> snapshot() const;

    QString textValue(const QString& key) const;
    qint64 integerValue(const QString& key) const;
    bool booleanValue(const QString& key) const;
    // The wrapper of a nested dictionary or array stored under the key; null
    // when absent or of another kind.
    std::shared_ptr<Foundation::NSMutableDictionary> dictionaryValue(const QString& key) const;

    void setTextRule(const QString& key, const QString& text);
    // Stores the text even when empty.
    void setTextAlways(const QString& key, const QString& text);
    void setBooleanRule(const QString& key, bool value);

protected:
    bool cancelRemove(const QString& key) override;
    bool cancelValueSet(const QString& key, kx::ns::Object* value) override;
    bool cancelMergeIn(const Foundation::NSDictionary& other) override;
    QStringList implementedEvents() const override;

private:
    // The number rules set(row, v) applies by the row's width.
    void setUnsigned32Rule(const QString& key, quint64 value);
    void setInteger64Rule(const QString& key, qint64 value);

    Handlers m_handlers;
};
