#include "shared/document/DocumentDictionary.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

DocumentDictionary::DocumentDictionary(kx::ns::Object* handle)
    : Foundation::NSMutableDictionary(handle ? handle : kx::ns::Dictionary::makeMutable().get(), true)
{
}

void DocumentDictionary::attachHandlers(Handlers handlers)
{
    mHandlers = std::move(handlers);
}

void DocumentDictionary::detachHandlers()
{
    mHandlers = {};
}

bool DocumentDictionary::hasHandlers() const
{
    return mHandlers.cancelRemove || mHandlers.cancelValueSet || mHandlers.cancelMergeIn;
}

QString DocumentDictionary::textValue(const QString& key) const
{
    return value(key).toString();
}

qint64 DocumentDictionary::integerValue(const QString& key) const
{
    return value(key).toInt64();
}

quint64 DocumentDictionary::unsignedValue(const QString& key) const
{
    return value(key).toUInt64();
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
    return mHandlers.cancelRemove ? mHandlers.cancelRemove(*this, key) : false;
}

bool DocumentDictionary::cancelValueSet(const QString& key, kx::ns::Object* object)
{
    return mHandlers.cancelValueSet ? mHandlers.cancelValueSet(*this, key, object) : false;
}

bool DocumentDictionary::cancelMergeIn(const Foundation::NSDictionary& other)
{
    return mHandlers.cancelMergeIn ? mHandlers.cancelMergeIn(*this, other) : false;
}

QStringList DocumentDictionary::implementedEvents() const
{
    QStringList events;
    if (mHandlers.cancelRemove)
        events << QStringLiteral("cancelRemove");
    if (mHandlers.cancelValueSet)
        events << QStringLiteral("cancelValueSet");
    if (mHandlers.cancelMergeIn)
        events << QStringLiteral("cancelMergeIn");
    return events;
}
