#include "app/pages/base/pageBinding.h"

#include "shared/document/DocumentSettings.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <stdexcept>

namespace pageBinding {

namespace {

// What a stored object is, for the message about a value of the wrong kind.
QString kindName(const kx::ns::Object& object)
{
    if (object.isKindOfClass(kx::ns::Class::NSDictionary()))
        return QStringLiteral("a dictionary");
    if (object.isKindOfClass(kx::ns::Class::NSArray()))
        return QStringLiteral("an array");
    if (object.isKindOfClass(kx::ns::Class::NSDate()))
        return QStringLiteral("a date");
    if (object.isKindOfClass(kx::ns::Class::NSData()))
        return QStringLiteral("data");
    return QStringLiteral("an object");
}

bool isPlainValue(const kx::ns::Object& object)
{
    return object.isKindOfClass(kx::ns::Class::NSString()) || object.isKindOfClass(kx::ns::Class::NSNumber());
}

} // namespace

Target Target::key(Container container, const QString& containerName, const QString& key, NumberStore store)
{
    Target target;
    target.m_container = std::move(container);
    target.m_containerName = containerName;
    target.m_key = key;
    target.m_store = store;
    return target;
}

Target Target::of(const DocumentSettingsKeys::StoredValue& row)
{
    Target target = section(row.container, row.key, row.store);
    target.m_row = &row;
    return target;
}

Target Target::section(const QString& setting, const QString& key, NumberStore store)
{
    const DocumentSetting* stored = documentSetting(setting);
    if (!stored || !stored->dictionary)
        throw std::logic_error("a binding to a setting that is no dictionary");
    return Target::key(stored->dictionary, setting, key, store);
}

Target Target::packing(const QString& key, NumberStore store)
{
    return section(DocumentSettingsKeys::kPacking, key, store);
}

Target Target::submission(const QString& key, NumberStore store)
{
    return section(DocumentSettingsKeys::kSubmission, key, store);
}

Target Target::infoPlist(const QString& key)
{
    return section(DocumentSettingsKeys::kInfoPlist, key);
}

Target Target::entitlements(const QString& key)
{
    return section(DocumentSettingsKeys::kEntitlements, key);
}

Target Target::entitlementsDebugging(const QString& key)
{
    return section(DocumentSettingsKeys::kEntitlementsDebugging, key);
}

Target Target::destination(const QString& key, NumberStore store)
{
    return section(DocumentSettingsKeys::kDestination, key, store);
}

Target Target::accessor(const QString& name, Getter get, Setter set)
{
    Target target;
    target.m_key = name;
    target.m_get = std::move(get);
    target.m_set = std::move(set);
    return target;
}

kx::Variant Target::read(kestrixDocument& document) const
{
    if (m_get)
        return m_get(document);
    Foundation::NSMutableDictionary* dictionary = m_container ? m_container(document) : nullptr;
    if (!dictionary)
        throw kx::NilObjectException(QStringLiteral("the document has no \"%1\" dictionary").arg(m_containerName));
    kx::ns::Object* object = dictionary->objectForKey(m_key);
    if (!object)
        return {};
    if (!isPlainValue(*object))
        throw kx::TypeMismatchException(QStringLiteral("%1 holds %2, not a text, number or Boolean")
                                            .arg(describe(), kindName(*object)));
    return dictionary->value(m_key);
}

bool Target::present(kestrixDocument& document) const
{
    if (m_get)
        return !m_get(document).isNil();
    Foundation::NSMutableDictionary* dictionary = m_container ? m_container(document) : nullptr;
    return dictionary && dictionary->objectForKey(m_key) != nullptr;
}

void Target::write(kestrixDocument& document, const kx::Variant& value) const
{
    if (m_set) {
        m_set(document, value);
        return;
    }
    Foundation::NSMutableDictionary* dictionary = m_container ? m_container(document) : nullptr;
    if (!dictionary)
        throw kx::NilObjectException(QStringLiteral("the document has no \"%1\" dictionary").arg(m_containerName));
    if (value.isNil()) {
        dictionary->remove(m_key);
        return;
    }
    switch (value.kind()) {
    case kx::Variant::Boolean:
        dictionary->value(m_key, kx::ns::Number::withBool(value.toBool()).get());
        return;
    case kx::Variant::Int32:
    case kx::Variant::Int64:
        if (m_store == NumberStore::Boolean)
            dictionary->value(m_key, kx::ns::Number::withBool(value.toInt64() != 0).get());
        else if (m_store == NumberStore::Unsigned32)
            dictionary->value(m_key, kx::ns::Number::withUnsignedInt(quint32(value.toUInt64() & 0xFFFFFFFFu)).get());
        else
            dictionary->value(m_key, kx::ns::Number::withLongLong(value.toInt64()).get());
        return;
    case kx::Variant::String:
        dictionary->value(m_key, kx::ns::String::make(value.toString()).get());
        return;
    default:
        throw kx::TypeMismatchException(QStringLiteral("%1 cannot store a value of kind %2").arg(describe()).arg(value.kind()));
    }
}

QString Target::describe() const
{
    if (m_get || m_set)
        return m_key;
    return QStringLiteral("\"%1\" key \"%2\"").arg(m_containerName, m_key);
}

quint64 Target::rowBits() const
{
    using DocumentSettingsKeys::NumberDomain;
    using DocumentSettingsKeys::StoredKind;
    if (!m_row)
        throw std::logic_error("the bits of a target made from no row");
    if (m_row->kind == StoredKind::Switch)
        return 1;
    if (m_row->kind != StoredKind::Number || m_row->domain.rule != NumberDomain::Rule::Bits)
        throw std::logic_error("the bits of a row whose numbers are no bits");
    return m_row->domain.limit;
}

Rule Rule::text(Blank blank)
{
    Rule rule;
    rule.kind = Kind::Text;
    rule.blank = blank;
    return rule;
}

Rule Rule::bits(quint64 mask, bool inverted)
{
    Rule rule;
    rule.kind = Kind::Bits;
    rule.mask = mask;
    rule.inverted = inverted;
    return rule;
}

Rule Rule::allBits(bool inverted)
{
    Rule rule = bits(0, inverted);
    rule.maskOfRow = true;
    return rule;
}

Rule Rule::channelBit()
{
    Rule rule;
    rule.kind = Kind::Bits;
    rule.maskOf = [](kestrixDocument& document) { return document.channel(); };
    return rule;
}

Rule Rule::rowTags()
{
    Rule rule;
    rule.kind = Kind::RowValues;
    return rule;
}

Rule Rule::rowValues(const QList<kx::Variant>& values)
{
    Rule rule;
    rule.kind = Kind::RowValues;
    rule.values = values;
    return rule;
}

Rule Rule::exclusiveBits(const QList<quint64>& bits)
{
    Rule rule;
    rule.kind = Kind::RowBits;
    for (quint64 bit : bits)
        rule.values << kx::Variant(qint64(bit));
    return rule;
}

Rule Rule::entitlement(Blank cleared)
{
    Rule rule;
    rule.kind = Kind::Entitlement;
    rule.blank = cleared;
    return rule;
}

Rule Rule::threeState(bool inverted)
{
    Rule rule;
    rule.kind = Kind::ThreeState;
    rule.inverted = inverted;
    return rule;
}

} // namespace pageBinding
