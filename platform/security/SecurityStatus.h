// Status codes of our keychain and trust layer, with the values and wording
// the Mac's Security framework uses, since callers test the numbers and show
// the texts. Only the codes this layer can produce are listed.
#pragma once

#include <QString>

#include <cstdint>

namespace kx::security {

using OSStatus = std::int32_t;

inline constexpr OSStatus errSecSuccess = 0;
inline constexpr OSStatus errSecParam = -50;
inline constexpr OSStatus errSecNoSuchKeychain = -25294;
inline constexpr OSStatus errSecDuplicateItem = -25299;
inline constexpr OSStatus errSecItemNotFound = -25300;
inline constexpr OSStatus errSecCreateChainFailed = -25318;   // an issuer needed for the chain is missing
inline constexpr OSStatus errSecTrustSettingDeny = -67654;    // a trust setting of Deny
inline constexpr OSStatus errSecCertificateExpired = -67818;
inline constexpr OSStatus errSecCertificateNotValidYet = -67819;
inline constexpr OSStatus errSecInvalidSignature = -67688;
inline constexpr OSStatus errSecNotTrusted = -67843;
inline constexpr OSStatus errSecUnknownFormat = -25257;
inline constexpr OSStatus errSecIO = -36;

// The human-readable text of a status; empty for a code we do not know.
QString copyErrorMessageString(OSStatus status);

} // namespace kx::security
