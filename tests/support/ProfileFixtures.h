// Provisioning profiles for tests: a property list signed into a CMS message
// by openssl with a certificate of the fixture kit, as the platform's
// profiles are (-binary keeps the line ends as they are).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace profiletest {

struct ProfileFields {
    QString name = QStringLiteral("Sample Developer ID");
    QString uuid = QStringLiteral("6B1F0C52-27A4-4C5E-9F3B-2E1D0A9C8B7F");
    QString team = QStringLiteral("A1B2C3D4E5");
    QString applicationIdentifier = QStringLiteral("A1B2C3D4E5.com.example.tool");
    // Also "com.apple.application-identifier" when not empty.
    QString appleApplicationIdentifier;
    QStringList devices;           // "ProvisionedDevices" when `restricted`
    bool restricted = false;
    bool provisionsAllDevices = true;
    QStringList certificates;      // kit names, as "DeveloperCertificates"
    QStringList platforms{QStringLiteral("OSX"), QStringLiteral("iOS")};   // "Platform"
    // "ExpirationDate" as a plist date ("2027-01-02T03:04:05Z"); empty leaves the key out.
    QString expirationDate = QStringLiteral("2027-01-02T03:04:05Z");
    bool withEntitlements = true;  // "Entitlements"
};

// The property list of a profile with these fields.
QByteArray profilePlist(const ProfileFields& fields);
// The signed profile file at `path` (the plist signed by the kit's
// developer-id-application certificate); throws std::runtime_error on failure.
void writeProfile(const QString& path, const QByteArray& plist);
inline void writeProfile(const QString& path, const ProfileFields& fields = {})
{
    writeProfile(path, profilePlist(fields));
}

} // namespace profiletest
