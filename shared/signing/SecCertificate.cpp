#include "shared/signing/SecCertificate.h"

#include "platform/core/MemoryBlock.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/security/SecurityConstants.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"
#include "shared/kit/RadoValue.h"
#include "shared/signing/SecurityKeychain.h"

namespace Security {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the reference of certificate dates.
constexpr double kSecondsFrom1970To2001 = 978307200.0;

QString hexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

// A value as text; data keeps its bytes, one character per byte.
QString textOf(const kx::Variant& value)
{
    if (value.isMemoryBlock()) {
        const kx::MemoryBlock block = value.toMemoryBlock();
        return QString::fromLatin1(block.bytes(0, block.size()));
    }
    return value.toString();
}

} // namespace

SecCertificate::SecCertificate(kx::security::Certificate certificate) : m_certificate(std::move(certificate)) {}

const kx::ns::Dictionary* SecCertificate::values()
{
    if (!iValues && hasHandle()) {
        iValues = m_certificate.copyValues();
        if (!iValues)
            lastError = QStringLiteral("The certificate's values could not be read.");
    }
    return iValues.get();
}

kx::Dictionary SecCertificate::getValue(const QString& key)
{
    const kx::ns::Dictionary* entry = getNSObject(key);
    if (!entry)
        return nullptr;
    const kx::Variant converted = Tarnkit::RadoValue(entry);
    if (!converted.isDictionary())
        throw kx::TypeMismatchException(QStringLiteral("The value of %1 is not a dictionary.").arg(key));
    return converted.toDictionary();
}

QString SecCertificate::extractValue(const kx::Dictionary& entry, const QString& label)
{
    if (entry.isNull())
        throw kx::NilObjectException(QStringLiteral("Security.SecCertificate.extractValue was given no entry."));
    const auto fail = [&] {
        lastError = QStringLiteral("Unable to extractValue \"%1\".").arg(label);
        Tarnkit::log(QStringLiteral("Security.SecCertificate.extractValue unable to extract the value for \"%1\" of %2")
                         .arg(label, longDescription()));
        return QString();
    };
    if (!entry.hasKey(QStringLiteral("value")))
        return fail();
    const kx::Variant value = entry.value(QStringLiteral("value"));
    if (!value.isArray())
        return {};
    for (const kx::Variant& element : value.toArray()) {
        const kx::Dictionary item = element.toDictionary();
        if (item.isNull())
            throw kx::TypeMismatchException(QStringLiteral("An item of the value list is not a dictionary."));
        if (!item.hasKey(QStringLiteral("label")))
            return fail();
        if (!Tarnkit::sameText(item.value(QStringLiteral("label")).toString(), label))
            continue;
        if (!item.hasKey(QStringLiteral("value")))
            return fail();
        return textOf(item.value(QStringLiteral("value")));
    }
    return {};
}

bool SecCertificate::getNSStringValue(const QString& key, const QString& label, QString& value)
{
    const kx::ns::Dictionary* entry = getNSObject(key);
    if (!entry)
        return false;
    const auto list = kx::ns::refCast<kx::ns::Array>(entry->objectForKey(QStringLiteral("value")));
    if (!list)
        return false;
    for (std::uint64_t i = 0; i < list->count(); ++i) {
        const auto item = kx::ns::refCast<kx::ns::Dictionary>(list->objectAtIndex(i));
        if (!item)
            continue;
        if (!Tarnkit::sameText(textOf(Tarnkit::RadoValue(item->objectForKey(QStringLiteral("label")))), label))
            continue;
        value = textOf(Tarnkit::RadoValue(item->objectForKey(QStringLiteral("value"))));
        return true;
    }
    return false;
}

const kx::ns::Dictionary* SecCertificate::getNSObject(const QString& key)
{
    const kx::ns::Dictionary* all = values();
    if (!all)
        return nullptr;
    const QString id = keyID(key);
    if (id.isEmpty())
        return nullptr;
    return kx::ns::objectCast<kx::ns::Dictionary>(all->objectForKey(id).get());
}

QString SecCertificate::allkeys()
{
    const kx::ns::Dictionary* all = values();
    if (!all)
        return {};
    QStringList keys;
    const kx::ns::Ref<kx::ns::Array> list = all->allKeys();
    for (std::uint64_t i = 0; i < list->count(); ++i)
        keys.append(Tarnkit::RadoValue(list->objectAtIndex(i)).toString());
    return keys.join(QStringLiteral(", "));
}

int SecCertificate::typeInfo()
{
    const kx::ns::Dictionary* all = values();
    if (!all)
        return 0;
    static const QList<std::pair<const char*, int>> markers = {
        {"1.2.840.113635.100.6.1.7", 42},  {"1.2.840.113635.100.6.1.8", 44}, {"1.2.840.113635.100.6.1.12", 41},
        {"1.2.840.113635.100.6.1.13", 74}, {"1.2.840.113635.100.6.1.14", 76}, {"1.2.840.113635.100.6.1.2", 49},
        {"1.2.840.113635.100.6.1.4", 50},
    };
    for (const auto& [oid, number] : markers)
        if (all->objectForKey(QString::fromLatin1(oid)))
            return number;
    return 0;
}

QByteArray SecCertificate::SHA1fingerPrint()
{
    return hasHandle() ? m_certificate.sha1() : QByteArray();
}

QString SecCertificate::getKeychainPath()
{
    if (!hasHandle())
        return QStringLiteral("FAKE");
    if (m_certificate.keychainPath().isEmpty())
        return QStringLiteral("Unknown");
    return m_certificate.keychainPath();
}

QString SecCertificate::getKeychainName()
{
    if (!hasHandle())
        return QStringLiteral("FAKE");
    return keychainName(getKeychainPath());
}

QString SecCertificate::nameAttribute(QString& cache, const char* nameKey, const QString& label)
{
    if (cache.isEmpty())
        getNSStringValue(QString::fromLatin1(nameKey), label, cache);
    return cache;
}

QString SecCertificate::issuedBy()
{
    return nameAttribute(mIssuedBy, "kSecOIDX509V1IssuerName", keyID(QStringLiteral("kSecOIDCommonName")));
}

QString SecCertificate::issuedByOrganization()
{
    return nameAttribute(mIssuedByOrganization, "kSecOIDX509V1IssuerName",
                         keyID(QStringLiteral("kSecOIDOrganizationName")));
}

QString SecCertificate::subjectOrganization()
{
    return nameAttribute(mSubjectOrganization, "kSecOIDX509V1SubjectName",
                         keyID(QStringLiteral("kSecOIDOrganizationName")));
}

QString SecCertificate::subjectOrganizationalUnit()
{
    return nameAttribute(mSubjectOrganizationUnit, "kSecOIDX509V1SubjectName",
                         keyID(QStringLiteral("kSecOIDOrganizationalUnitName")));
}

QString SecCertificate::subjectUserID()
{
    return nameAttribute(mSubjectuserID, "kSecOIDX509V1SubjectName", QStringLiteral("0.9.2342.19200300.100.1.1"));
}

QString SecCertificate::subjectOrganizationFull()
{
    return subjectOrganization() + QStringLiteral(" (") + subjectOrganizationalUnit() + QStringLiteral(")");
}

QString SecCertificate::subjectSummary()
{
    if (mSubjectSummary.isEmpty() && hasHandle())
        mSubjectSummary = m_certificate.subjectSummary();
    return mSubjectSummary;
}

QString SecCertificate::longDescription()
{
    return hasHandle() ? m_certificate.longDescription() : QString();
}

QString SecCertificate::keyIdentifier(const char* key)
{
    const kx::Dictionary entry = getValue(QString::fromLatin1(key));
    if (entry.isNull())
        return QString::fromLatin1(key) + QStringLiteral(" not found");
    return hexText(extractValue(entry, QStringLiteral("Key Identifier")).toLatin1());
}

QString SecCertificate::authorityKeyIdentifier() { return keyIdentifier("kSecOIDAuthorityKeyIdentifier"); }

QString SecCertificate::subjectKeyIdentifier() { return keyIdentifier("kSecOIDSubjectKeyIdentifier"); }

QString SecCertificate::keyUsage()
{
    // The key-usage bits as a decimal mask; empty without the extension.
    const kx::Dictionary entry = getValue(QStringLiteral("kSecOIDKeyUsage"));
    return entry.isNull() ? QString() : entry.value(QStringLiteral("value")).toString();
}

QString SecCertificate::serialNumber()
{
    if (!mSerialNumber.isEmpty() || !hasHandle())
        return mSerialNumber;
    // Both readings the system offers give the serial's content bytes here.
    const QByteArray bytes = m_certificate.serialNumberData();
    if (bytes.isEmpty()) {
        lastError = QStringLiteral("The serial number could not be read.");
        return mSerialNumber;
    }
    mSerialNumber = kx::security::Certificate::serialNumberText(bytes);
    return mSerialNumber;
}

std::optional<kx::DateTime> SecCertificate::dateValue(const char* key)
{
    const kx::Dictionary entry = getValue(QString::fromLatin1(key));
    if (entry.isNull() || !entry.hasKey(QStringLiteral("value")))
        return std::nullopt;
    const double seconds = entry.value(QStringLiteral("value")).toDouble();
    return kx::DateTime::fromMSecsSinceEpoch(qint64((seconds + kSecondsFrom1970To2001) * 1000.0));
}

std::optional<kx::DateTime> SecCertificate::expiryDate()
{
    if (!mExpiryDate)
        mExpiryDate = dateValue("kSecOIDX509V1ValidityNotAfter");
    return mExpiryDate;
}

std::optional<kx::DateTime> SecCertificate::startDate()
{
    const kx::Dictionary entry = getValue(QStringLiteral("kSecOIDX509V1ValidityNotBefore"));
    const std::optional<kx::DateTime> date = dateValue("kSecOIDX509V1ValidityNotBefore");
    if (date)
        Tarnkit::log(QStringLiteral("Security.SecCertificate.startDate.Get %1 %2")
                         .arg(QString::number(entry.value(QStringLiteral("value")).toDouble(), 'f', 0), date->sqlDate()));
    return date;
}

bool SecCertificate::hasPublicKey()
{
    return hasHandle() && m_certificate.hasPublicKey();
}

} // namespace Security
