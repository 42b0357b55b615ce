#include "platform/security/SecurityStatus.h"

namespace kx::security {

QString copyErrorMessageString(OSStatus status)
{
    switch (status) {
    case errSecSuccess: return QStringLiteral("No error.");
    case errSecParam: return QStringLiteral("One or more parameters passed to a function were not valid.");
    case errSecIO: return QStringLiteral("I/O error.");
    case errSecNoSuchKeychain: return QStringLiteral("The specified keychain could not be found.");
    case errSecDuplicateItem: return QStringLiteral("The specified item already exists in the keychain.");
    case errSecItemNotFound: return QStringLiteral("The specified item could not be found in the keychain.");
    case errSecUnknownFormat: return QStringLiteral("The item you are trying to import has an unknown format.");
    case errSecCreateChainFailed: return QStringLiteral("One or more certificates required to validate this certificate cannot be found.");
    case errSecTrustSettingDeny: return QStringLiteral("The trust setting for this policy was set to Deny.");
    case errSecCertificateExpired: return QStringLiteral("An expired certificate was detected.");
    case errSecCertificateNotValidYet: return QStringLiteral("The certificate is not yet valid.");
    case errSecInvalidSignature: return QStringLiteral("An invalid signature was encountered.");
    case errSecNotTrusted: return QStringLiteral("The certificate was not trusted.");
    default: return {};
    }
}

} // namespace kx::security
