// The string values of the Security framework's exported constants, looked up
// by the constant's name. Callers use them as keys into a certificate's values
// dictionary and into signing information; a name we do not export gives
// empty text, as a missing symbol would.
#pragma once

#include <QString>

namespace kx::security {

QString keyID(const QString& constantName);

// Certificate value keys, as keyID gives them, for code inside this layer.
namespace oid {
inline constexpr const char* kSerialNumber = "2.16.840.1.113741.2.1.1.1.3";
inline constexpr const char* kIssuerName = "2.16.840.1.113741.2.1.1.1.5";
inline constexpr const char* kValidityNotBefore = "2.16.840.1.113741.2.1.1.1.6";
inline constexpr const char* kValidityNotAfter = "2.16.840.1.113741.2.1.1.1.7";
inline constexpr const char* kSubjectName = "2.16.840.1.113741.2.1.1.1.8";
} // namespace oid

} // namespace kx::security
