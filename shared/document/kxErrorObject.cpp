#include "shared/document/kxErrorObject.h"

#include "shared/document/DocumentHelpViewer.h"

#include "platform/core/RuntimeException.h"

#include <cmath>
#include <limits>

bool kxErrorObject::reportedErrors = false;
bool kxErrorObject::reportedNotSignedOrNotVerified = false;

namespace {

QString textOr(const kx::JSONItem& item, const QString& key, const QString& fallback)
{
    if (!item.hasKey(key))
        return fallback;
    return item.value(key).toString();
}

// A code given as a real or a text outside the 64-bit range is clamped rather
// than converted with undefined results.
qint64 codeOf(const kx::JSONItem& item)
{
    if (!item.hasKey(QStringLiteral("code")))
        return -1;
    const kx::Variant value = item.value(QStringLiteral("code"));
    if (value.kind() == kx::Variant::Double || value.kind() == kx::Variant::Single
        || value.kind() == kx::Variant::String) {
        bool isInteger = false;
        const qint64 whole = value.toString().trimmed().toLongLong(&isInteger);
        if (isInteger)
            return whole;
        const double d = value.kind() == kx::Variant::String ? value.toString().trimmed().toDouble() : value.toDouble();
        if (std::isnan(d))
            return 0;
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<qint64>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    return value.toInt64();
}

} // namespace

kxErrorObject::kxErrorObject(const QString& type_, const QString& message_, const QString& filePath_)
    : kxMessageObject(type_, message_, filePath_)
{
}

kxErrorObject::kxErrorObject(qint64 code_, const QString& type_, const QString& message_, const QString& resolution_,
                             const QString& filePath_)
    : kxMessageObject(type_, message_, filePath_), code(code_), resolution(resolution_)
{
}

kx::JSONItem kxErrorObject::JSONItem() const
{
    kx::JSONItem item = kx::JSONItem::newObject();
    item.setValue(QStringLiteral("code"), code);
    item.setValue(QStringLiteral("message"), message);
    item.setValue(QStringLiteral("type"), type);
    if (!resolution.trimmed().isEmpty())
        item.setValue(QStringLiteral("resolution"), resolution);
    if (!filePath.trimmed().isEmpty())
        item.setValue(QStringLiteral("filePath"), filePath);
    return item;
}

void kxErrorObject::showHelp() const
{
    DocumentHelpViewer::showPage(type);
}

std::shared_ptr<kxErrorObject> kxErrorObject::fromString(const QString& line, QString& error)
{
    const kx::JSONItem item = parseObject(helperline::recordText(line, kLineTag), error);
    if (!item)
        return nullptr;
    return fromJSONItem(item);
}

std::shared_ptr<kxErrorObject> kxErrorObject::fromJSONItem(const kx::JSONItem& item)
{
    if (!item)
        throw kx::NilObjectException(QStringLiteral("kxErrorObject.fromJSONItem was given no JSON object"));
    return std::make_shared<kxErrorObject>(codeOf(item), textOr(item, QStringLiteral("type"), QStringLiteral("Unknown")),
                                           textOr(item, QStringLiteral("message"), QStringLiteral("Unknown")),
                                           textOr(item, QStringLiteral("resolution"), QString()),
                                           textOr(item, QStringLiteral("filePath"), QString()));
}

std::shared_ptr<kxErrorObject> kxErrorObject::fromNSError(const kx::ns::Error* error, const QString& type,
                                                          const QString& filePath)
{
    if (!error)
        throw kx::NilObjectException(QStringLiteral("kxErrorObject.fromNSError was given no error"));
    QString suggestion;
    if (const kx::ns::Ref<kx::ns::Dictionary> info = error->userInfo()) {
        if (const kx::ns::Object* value = info->borrowObjectForKey(QStringLiteral("NSLocalizedRecoverySuggestion")))
            suggestion = value->description();
    }
    return std::make_shared<kxErrorObject>(error->code(), type, error->localizedDescription(), suggestion, filePath);
}

void kxErrorObject::printError(qint64 code, const QString& type, const QString& message, const QString& resolution,
                               const QString& filePath)
{
    if (!hasLineWriter())
        return;
    const kxErrorObject record(code, type, message, resolution, filePath);
    record.print();
    reportedErrors = true;
    if (record.saysNotSignedOrNotVerified())
        reportedNotSignedOrNotVerified = true;
}

bool kxErrorObject::saysNotSignedOrNotVerified() const
{
    if (code == 0)
        return false;
    return type.compare(kCodeSigningHelpType, Qt::CaseInsensitive) == 0
        || type.compare(kVerificationType, Qt::CaseInsensitive) == 0;
}
