#include "platform/security/SecurityConstants.h"

#include <QHash>

namespace kx::security {

QString keyID(const QString& constantName)
{
    static const QHash<QString, QString> table = {
        // Value keys of a certificate.
        {QStringLiteral("kSecOIDX509V1SerialNumber"), QString::fromLatin1(oid::kSerialNumber)},
        {QStringLiteral("kSecOIDX509V1IssuerName"), QString::fromLatin1(oid::kIssuerName)},
        {QStringLiteral("kSecOIDX509V1ValidityNotBefore"), QString::fromLatin1(oid::kValidityNotBefore)},
        {QStringLiteral("kSecOIDX509V1ValidityNotAfter"), QString::fromLatin1(oid::kValidityNotAfter)},
        {QStringLiteral("kSecOIDX509V1SubjectName"), QString::fromLatin1(oid::kSubjectName)},
        {QStringLiteral("kSecOIDBasicConstraints"), QStringLiteral("2.5.29.19")},
        {QStringLiteral("kSecOIDKeyUsage"), QStringLiteral("2.5.29.15")},
        {QStringLiteral("kSecOIDExtendedKeyUsage"), QStringLiteral("2.5.29.37")},
        {QStringLiteral("kSecOIDSubjectKeyIdentifier"), QStringLiteral("2.5.29.14")},
        {QStringLiteral("kSecOIDAuthorityKeyIdentifier"), QStringLiteral("2.5.29.35")},
        // Name attributes.
        {QStringLiteral("kSecOIDCommonName"), QStringLiteral("2.5.4.3")},
        {QStringLiteral("kSecOIDCountryName"), QStringLiteral("2.5.4.6")},
        {QStringLiteral("kSecOIDLocalityName"), QStringLiteral("2.5.4.7")},
        {QStringLiteral("kSecOIDStateProvinceName"), QStringLiteral("2.5.4.8")},
        {QStringLiteral("kSecOIDOrganizationName"), QStringLiteral("2.5.4.10")},
        {QStringLiteral("kSecOIDOrganizationalUnitName"), QStringLiteral("2.5.4.11")},
        {QStringLiteral("kSecOIDEmailAddress"), QStringLiteral("1.2.840.113549.1.9.1")},
        // Keys of a static code's signing information.
        {QStringLiteral("kSecCodeInfoIdentifier"), QStringLiteral("identifier")},
        {QStringLiteral("kSecCodeInfoTeamIdentifier"), QStringLiteral("teamid")},
        {QStringLiteral("kSecCodeInfoCertificates"), QStringLiteral("certificates")},
        {QStringLiteral("kSecCodeInfoEntitlementsDict"), QStringLiteral("entitlements-dict")},
        {QStringLiteral("kSecCodeInfoFormat"), QStringLiteral("format")},
        {QStringLiteral("kSecCodeInfoRequirements"), QStringLiteral("requirements")},
        {QStringLiteral("kSecCodeInfoTime"), QStringLiteral("signing-time")},
        {QStringLiteral("kSecCodeInfoTimestamp"), QStringLiteral("signing-timestamp")},
        {QStringLiteral("kSecCodeInfoTrust"), QStringLiteral("trust")},
    };
    return table.value(constantName);
}

} // namespace kx::security
