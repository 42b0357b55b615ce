#include "shared/document/DocumentDictionary.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include "shared/kit/NSArray.h"

#include <stdexcept>

DocumentDictionary::DocumentDictionary(kx::ns::Object* handle)
    : Foundation::NSMutableDictionary(handle ? handle : kx::ns::Dictionary::makeMutable().get(), true)
{
}

void DocumentDictionary::attachHandlers(Handlers handlers)
{
    m_handlers = std::move(handlers);
}

void DocumentDictionary::detachHandlers()
{
    m_handlers = {};
}

bool DocumentDictionary::hasHandlers() const
{
    return m_handlers.cancelRemove || m_handlers.cancelValueSet || m_handlers.cancelMergeIn;
}

kx::Variant DocumentDictionary::value(const DocumentSettingsKeys::StoredValue& row) const
{
    return value(row.key);
}

void DocumentDictionary::set(const DocumentSettingsKeys::StoredValue& row, const kx::Variant& v)
{
    using DocumentSettingsKeys::NumberStore;
    using DocumentSettingsKeys::StoredKind;
    switch (row.kind) {
    case StoredKind::Text:
    case StoredKind::TeamText:
        if (row.keepsBlank)
            setTextAlways(row.key, v.toString());
        else
            setTextRule(row.key, v.toString());
        return;
    case StoredKind::Number:
    case StoredKind::Switch:
        switch (row.store) {
        case NumberStore::Boolean: setBooleanRule(row.key, v.toBool()); return;
        case NumberStore::Unsigned32: setUnsigned32Rule(row.key, v.toUInt64()); return;
        case NumberStore::Integer64: setInteger64Rule(row.key, v.toInt64()); return;
        }
        return;
    case StoredKind::Dictionary:
    case StoredKind::List:
        break;
    }
    throw std::logic_error("a row of a dictionary or list set as one value");
}

std::shared_ptr<DocumentDictionary> DocumentDictionary::snapshot() const
{
    auto copy = std::make_shared<DocumentDictionary>();
    const std::shared_ptr<Foundation::NSArray> keys = allKeys();
    for (std::uint64_t i = 0; keys && i < keys->count(); ++i) {
        const QString key = keys->objectAtIndex(std::int64_t(i)).toString();
        if (kx::ns::Object* object = objectForKey(key))
            copy->value(key, object->copy().get());
    }
    return copy;
}

QString DocumentDictionary::textValue(const QString& key) const
{
    return value(key).toString();
}

qint64 DocumentDictionary::integerValue(const QString& key) const
{
    return value(key).toInt64();
}

bool DocumentDictionary::booleanValue(const QString& key) const
{
    return value(key).toBool();
}

std::shared_ptr<Foundation::NSMutableDictionary> DocumentDictionary::dictionaryValue(const QString& key) const
{
    kx::ns::Object* object = objectForKey(key);
    if (!object || !object->isKindOfClass(kx::ns::Class::NSDictionary()))
        return nullptr;
    return std::make_shared<Foundation::NSMutableDictionary>(object, true);
}

void DocumentDictionary::setTextRule(const QString& key, const QString& text)
{
    if (text.trimmed().isEmpty())
        remove(key);
    else
        value(key, kx::ns::String::make(text).get());
}

void DocumentDictionary::setTextAlways(const QString& key, const QString& text)
{
    value(key, kx::ns::String::make(text).get());
}

void DocumentDictionary::setUnsigned32Rule(const QString& key, quint64 number)
{
    if (number == 0)
        remove(key);
    else
        value(key, kx::ns::Number::withUnsignedInt(quint32(number & 0xFFFFFFFFu)).get());
}

void DocumentDictionary::setInteger64Rule(const QString& key, qint64 number)
{
    if (number == 0)
        remove(key);
    else
        value(key, kx::ns::Number::withLongLong(number).get());
}

void DocumentDictionary::setBooleanRule(const QString& key, bool on)
{
    if (!on)
        remove(key);
    else
        value(key, kx::ns::Number::withBool(true).get());
}

bool DocumentDictionary::cancelRemove(const QString& key)
{
    return m_handlers.cancelRemove ? m_handlers.cancelRemove(*this, key) : false;
}

bool DocumentDictionary::cancelValueSet(const QString& key, kx::ns::Object* object)
{
    return m_handlers.cancelValueSet ? m_handlers.cancelValueSet(*this, key, object) : false;
}

bool DocumentDictionary::cancelMergeIn(const Foundation::NSDictionary& other)
{
    return m_handlers.cancelMergeIn ? m_handlers.cancelMergeIn(*this, other) : false;
}

QStringList DocumentDictionary::implementedEvents() const
{
    QStringList events;
    if (m_handlers.cancelRemove)
        events << QStringLiteral("cancelRemove");
    if (m_handlers.cancelValueSet)
        events << QStringLiteral("cancelValueSet");
    if (m_handlers.cancelMergeIn)
        events << QStringLiteral("cancelMergeIn");
    return events;
}

kx::ns::Object* DocumentDictionary::nativeDictionaryOf(const kx::Variant& value)
{
    if (const auto held = value.toObject<DocumentDictionary>())
        return held->Handle();
    if (const auto held = value.toObject<Foundation::NSMutableDictionary>())
        return held->Handle();
    if (const auto held = value.toObject<Foundation::NSDictionary>())
        return held->Handle();
    return nullptr;
}
