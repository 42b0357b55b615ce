// The check of a settings file against the table of stored kinds: the first
// value whose kind differs from its row, or a number outside its row's
// domain, named by its path in the file, so that neither program reads such
// a value as 0, empty or some other whole number and works with a setting
// nobody chose.
#include "shared/document/StoredSettings.h"

#include "shared/document/DocumentSettingsKeys.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

#include <cmath>
#include <optional>

namespace storedSettings {

namespace {

using DocumentSettingsKeys::NumberDomain;
using DocumentSettingsKeys::StoredKind;
using DocumentSettingsKeys::StoredValue;

} // namespace

QString kindOf(const kx::ns::Object* object)
{
    if (object->isKindOfClass(kx::ns::Class::NSString()))
        return QStringLiteral("a text");
    if (object->isKindOfClass(kx::ns::Class::Boolean()))
        return QStringLiteral("a true/false value");
    if (object->isKindOfClass(kx::ns::Class::NSNumber()))
        return QStringLiteral("a number");
    if (object->isKindOfClass(kx::ns::Class::NSDictionary()))
        return QStringLiteral("a dictionary");
    if (object->isKindOfClass(kx::ns::Class::NSArray()))
        return QStringLiteral("a list");
    if (object->isKindOfClass(kx::ns::Class::NSData()))
        return QStringLiteral("data");
    if (object->isKindOfClass(kx::ns::Class::NSDate()))
        return QStringLiteral("a date");
    return QStringLiteral("a ") + object->className();
}

namespace {

QString wanted(StoredKind kind)
{
    switch (kind) {
    case StoredKind::Number: return QStringLiteral("a number");
    case StoredKind::Switch: return QStringLiteral("a true/false value");
    case StoredKind::Text:
    case StoredKind::TeamText: return QStringLiteral("a text");
    case StoredKind::Dictionary: return QStringLiteral("a dictionary");
    case StoredKind::List: return QStringLiteral("a list");
    }
    return {};
}

const kx::ns::Class* classFor(StoredKind kind)
{
    switch (kind) {
    case StoredKind::Number:
    case StoredKind::Switch: return kx::ns::Class::NSNumber();
    case StoredKind::Text:
    case StoredKind::TeamText: return kx::ns::Class::NSString();
    case StoredKind::Dictionary: return kx::ns::Class::NSDictionary();
    case StoredKind::List: return kx::ns::Class::NSArray();
    }
    return nullptr;
}

// A stored number as sign and size when it is a whole number that fits 64
// bits either way; none for a fraction, NaN, an infinity or a larger one.
struct WholeNumber {
    bool negative = false;
    quint64 size = 0;
};

std::optional<WholeNumber> wholeNumber(const kx::ns::Number& number)
{
    if (number.isFloatingPoint()) {
        const double value = number.doubleValue();
        if (!std::isfinite(value) || std::trunc(value) != value)
            return std::nullopt;
        // From 2^64 up, and below -2^63, no 64-bit whole number holds it.
        if (value >= 18446744073709551616.0 || value < -9223372036854775808.0)
            return std::nullopt;
        return value < 0 ? WholeNumber{true, quint64(-(value + 1)) + 1} : WholeNumber{false, quint64(value)};
    }
    switch (number.typeCode()) {
    case 'C': case 'S': case 'I': case 'L': case 'Q':
        return WholeNumber{false, number.unsignedLongLongValue()};
    default: {
        const qint64 value = number.longLongValue();
        return value < 0 ? WholeNumber{true, quint64(-(value + 1)) + 1} : WholeNumber{false, quint64(value)};
    }
    }
}

QString listed(const QList<quint64>& values)
{
    QStringList texts;
    for (const quint64 value : values)
        texts.append(QString::number(value));
    if (texts.size() < 2)
        return texts.join(QString());
    const QString last = texts.takeLast();
    return texts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QList<quint64> bitsOf(quint64 set)
{
    QList<quint64> bits;
    for (quint64 bit = 1; bit != 0 && bit <= set; bit <<= 1) {
        if (set & bit)
            bits.append(bit);
    }
    return bits;
}

// What belongs under a number's key, in words.
QString wanted(const NumberDomain& domain)
{
    switch (domain.rule) {
    case NumberDomain::Rule::Finite: return QStringLiteral("a number");
    case NumberDomain::Rule::Whole: return QStringLiteral("a whole number");
    case NumberDomain::Rule::UpTo:
        return QStringLiteral("a whole number from 0 to %1").arg(domain.limit);
    case NumberDomain::Rule::Bits: {
        const QList<quint64> bits = bitsOf(domain.limit);
        return bits.size() == 1 ? QStringLiteral("0 or %1").arg(bits.first())
                                : QStringLiteral("a whole number made of the bits %1").arg(listed(bits));
    }
    case NumberDomain::Rule::OneOf: return QStringLiteral("one of the numbers %1").arg(listed(domain.values));
    }
    return {};
}

bool fits(const kx::ns::Number& number, const NumberDomain& domain)
{
    if (domain.rule == NumberDomain::Rule::Finite)
        return number.isBoolean() || !number.isFloatingPoint() || std::isfinite(number.doubleValue());
    const std::optional<WholeNumber> value = wholeNumber(number);
    if (!value)
        return false;
    if (domain.rule == NumberDomain::Rule::Whole)
        return true;
    if (value->negative)
        return false;
    switch (domain.rule) {
    case NumberDomain::Rule::UpTo: return value->size <= domain.limit;
    case NumberDomain::Rule::Bits: return (value->size & ~domain.limit) == 0;
    case NumberDomain::Rule::OneOf: return domain.values.contains(value->size);
    default: return true;
    }
}

// Empty when the value fits its row.
QString misfit(const kx::ns::Object* object, const StoredValue& row, const QString& name)
{
    if (!object)
        return {};
    const StoredKind kind = row.kind;
    if (!object->isKindOfClass(classFor(kind)))
        return QStringLiteral("holds %1 under \"%2\", where %3 belongs.").arg(kindOf(object), name, wanted(kind));
    if (kind == StoredKind::Number || kind == StoredKind::Switch) {
        const auto& number = *static_cast<const kx::ns::Number*>(object);
        const bool inDomain = kind == StoredKind::Switch ? number.isBoolean() || fits(number, DocumentSettingsKeys::upTo(1))
                                                         : fits(number, row.domain);
        // The number itself is not quoted: what a reader makes of a fraction
        // or of a value beyond 64 bits is not what the file holds.
        if (!inDomain)
            return QStringLiteral("holds a number out of range under \"%1\", where %2 belongs.")
                .arg(name, kind == StoredKind::Switch ? wanted(kind) : wanted(row.domain));
    }
    if (kind == StoredKind::TeamText) {
        QJsonParseError error;
        const QJsonDocument team =
            QJsonDocument::fromJson(static_cast<const kx::ns::String*>(object)->value().trimmed().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return QStringLiteral("holds a text under \"%1\" that is not a signing team: %2 at offset %3.")
                .arg(name, error.errorString(), QString::number(error.offset));
        if (!team.isObject())
            return QStringLiteral("holds a text under \"%1\" that is not a signing team: a JSON object belongs there.")
                .arg(name);
    }
    return {};
}

const kx::ns::Object* member(const kx::ns::Object* container, const QString& key)
{
    const auto* dictionary = kx::ns::objectCast<const kx::ns::Dictionary>(container);
    return dictionary ? dictionary->borrowObjectForKey(key) : nullptr;
}

// A row's path as its steps: a key each, "[]" after one whose value is a
// list whose items the following steps apply to. "info.plist" is a top-level
// key of its own, not a key inside "info".
QStringList stepsOf(const QString& path)
{
    if (DocumentSettingsKeys::kAllKeys.contains(path))
        return {path};
    return path.split(QLatin1Char('.'));
}

// The first misfit of `row` below `container` from step `index` on; a value
// missing on the way, or of another kind than its own row wants, is left to
// that row.
QString firstMisfit(const kx::ns::Object* container, const QStringList& steps, qsizetype index, const QString& name,
                    const StoredValue& row)
{
    QString key = steps[index];
    const bool items = key.endsWith(QStringLiteral("[]"));
    if (items)
        key.chop(2);
    const kx::ns::Object* value = member(container, key);
    if (!value)
        return {};
    const QString here = name.isEmpty() ? key : name + QLatin1Char('.') + key;
    const bool last = index + 1 == steps.size();
    if (!items)
        return last ? misfit(value, row, here) : firstMisfit(value, steps, index + 1, here, row);
    const auto* list = kx::ns::objectCast<const kx::ns::Array>(value);
    if (!list)
        return {};
    for (std::uint64_t at = 0; at < list->count(); ++at) {
        const kx::ns::Ref<kx::ns::Object> item = list->objectAtIndex(at);
        const QString itemName = here + QStringLiteral("[%1]").arg(at);
        const QString problem =
            last ? misfit(item.get(), row, itemName) : firstMisfit(item.get(), steps, index + 1, itemName, row);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

} // namespace

QString wrongKind(const kx::ns::Dictionary& settings)
{
    for (const StoredValue& row : DocumentSettingsKeys::kStoredValues) {
        const QString problem = firstMisfit(&settings, stepsOf(row.path), 0, QString(), row);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

} // namespace storedSettings
