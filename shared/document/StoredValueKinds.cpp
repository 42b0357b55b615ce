// The check of a settings file against the table of stored kinds: the first
// value whose kind differs from its row, named by its path in the file, so
// that neither program reads such a value as 0 or empty and works with a
// setting nobody chose.
#include "shared/document/StoredSettings.h"

#include "shared/document/DocumentSettingsKeys.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace storedSettings {

namespace {

using DocumentSettingsKeys::StoredKind;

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

// Empty when the value fits its row.
QString misfit(const kx::ns::Object* object, StoredKind kind, const QString& name)
{
    if (!object)
        return {};
    if (!object->isKindOfClass(classFor(kind)))
        return QStringLiteral("holds %1 under \"%2\", where %3 belongs.").arg(kindOf(object), name, wanted(kind));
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

} // namespace

QString wrongKind(const kx::ns::Dictionary& settings)
{
    for (const DocumentSettingsKeys::StoredValue& row : DocumentSettingsKeys::kStoredValues) {
        // "info.plist" is a top-level key of its own, not a key inside "info".
        const bool topLevel = DocumentSettingsKeys::kAllKeys.contains(row.path);
        const qsizetype items = topLevel ? -1 : row.path.indexOf(QStringLiteral("[]"));
        const qsizetype dot = topLevel ? -1 : row.path.indexOf(QLatin1Char('.'));
        const QString top = row.path.left(items >= 0 ? items : dot >= 0 ? dot : row.path.size());
        const kx::ns::Object* stored = settings.borrowObjectForKey(top);
        if (!stored)
            continue;
        QString problem;
        if (items < 0) {
            const QString key = dot >= 0 ? row.path.mid(dot + 1) : QString();
            problem = misfit(key.isEmpty() ? stored : member(stored, key), row.kind, row.path);
        } else if (const auto* list = kx::ns::objectCast<const kx::ns::Array>(stored)) {
            const QString key = dot >= 0 ? row.path.mid(dot + 1) : QString();
            for (std::uint64_t index = 0; index < list->count() && problem.isEmpty(); ++index) {
                const kx::ns::Ref<kx::ns::Object> item = list->objectAtIndex(index);
                const QString name = top + QStringLiteral("[%1]").arg(index) + (key.isEmpty() ? QString() : QLatin1Char('.') + key);
                problem = misfit(key.isEmpty() ? item.get() : member(item.get(), key), row.kind, name);
            }
        }
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

} // namespace storedSettings
