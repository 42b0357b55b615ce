// One provisioning profile file, opened for reading: the signed file is
// decoded by "security cms -D -i" into its property-list dictionary, and the
// accessors answer typed questions about it. Decoding is not verification:
// who signed the profile is not checked here.
#pragma once

#include "shared/signing/SecCertificate.h"

#include "platform/core/DateTime.h"
#include "platform/core/FileItem.h"
#include "platform/foundation/Dictionary.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Foundation {
class NSArray;
class NSDictionary;
} // namespace Foundation

class provisioningProfileObject {
public:
    // The decoded profile, or null with `error` set: the tool's output when it
    // fails, the parser's description when the output is no property list
    // (empty for empty output), or a refusal when the root is no dictionary.
    // On success `error` is untouched. A none file raises NilObjectException.
    static std::shared_ptr<provisioningProfileObject> createWithFile(const kx::FileItem& file, QString& error);

    virtual ~provisioningProfileObject();

    kx::FileItem file;   // the file the profile was read from

    // Absent keys give empty text, 0 or no date.
    QString applicationName() const;
    QString identifierPrefix() const;   // first element of "ApplicationIdentifierPrefix"
    QString teamIdentifier() const;     // first element of "TeamIdentifier"
    QString teamName() const;
    QString name() const;
    QString UUID() const;
    qint64 Version() const;
    qint64 TimeToLive() const;
    std::optional<kx::DateTime> creationDate() const;
    std::optional<kx::DateTime> expirationDate() const;
    // A wrapper of "Entitlements"; one holding nothing when absent, never null.
    std::shared_ptr<Foundation::NSDictionary> entitlements() const;
    // "ProvisionedDevices", or null when the profile names no devices.
    std::shared_ptr<Foundation::NSArray> restrictedDevices() const;
    bool isRestrictedToDevices() const;
    // The application identifier without its team prefix ("com.example.tool",
    // "*" for a wildcard); kept once found.
    QString bundleIdentifier();
    // The decoded dictionary itself, owned by this object.
    kx::ns::Dictionary* NSDictionaryValue() const { return mdic.get(); }

    // "DeveloperCertificates", one certificate per element in file order (one
    // holding no certificate for bytes that are none); a new list per call.
    virtual QList<Security::SecCertificateRef> certificates() const;
    // "Platform", in order; a new list per call.
    virtual QStringList platforms() const;

    // Whether this Mac's provisioning id is among the profile's devices.
    bool isCurrentMacInRestrictedList() const;
    // This Mac's provisioning id from the system profiler ("Provisioning UDID",
    // else "Hardware UUID"); kept for the process once found, empty when it
    // cannot be read.
    static QString machineProvisioningUUID();

protected:
    provisioningProfileObject() = default;

private:
    QString text(const QString& key) const;
    QString firstText(const QString& key) const;

    kx::ns::Ref<kx::ns::Dictionary> mdic;
    QString mbundleIdentifier;
};
