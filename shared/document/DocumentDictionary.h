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
#pragma once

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

    QString textValue(const QString& key) const;
    qint64 integerValue(const QString& key) const;
    quint64 unsignedValue(const QString& key) const;
    bool booleanValue(const QString& key) const;
    // The wrapper of a nested dictionary or array stored under the key; null
    // when absent or of another kind.
    std::shared_ptr<Foundation::NSMutableDictionary> dictionaryValue(const QString& key) const;

    void setTextRule(const QString& key, const QString& text);
    // Stores the text even when empty.
    void setTextAlways(const QString& key, const QString& text);
    void setUnsigned32Rule(const QString& key, quint64 value);
    void setInteger64Rule(const QString& key, qint64 value);
    void setBooleanRule(const QString& key, bool value);

protected:
    bool cancelRemove(const QString& key) override;
    bool cancelValueSet(const QString& key, kx::ns::Object* value) override;
    bool cancelMergeIn(const Foundation::NSDictionary& other) override;
    QStringList implementedEvents() const override;

private:
    Handlers m_handlers;
};
