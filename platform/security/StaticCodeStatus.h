// The status codes of code-signing validation, with the numbers and wording
// the system's code-signing layer reports, since callers compare the numbers
// and the command-line tools print the texts after "<path>: ". Only the codes
// our validator and assessment produce are listed.
#pragma once

#include "platform/security/SecurityStatus.h"

#include <QString>

namespace kx::codesign {

using security::OSStatus;

inline constexpr OSStatus errSecCSStaticCodeNotFound = -67068;
inline constexpr OSStatus errSecCSUnsigned = -67062;
inline constexpr OSStatus errSecCSSignatureFailed = -67061;
inline constexpr OSStatus errSecCSSignatureNotVerifiable = -67060;
inline constexpr OSStatus errSecCSSignatureUnsupported = -67059;
inline constexpr OSStatus errSecCSResourcesNotSealed = -67057;
inline constexpr OSStatus errSecCSResourcesNotFound = -67056;
inline constexpr OSStatus errSecCSResourcesInvalid = -67055;
inline constexpr OSStatus errSecCSBadResource = -67054;
inline constexpr OSStatus errSecCSReqInvalid = -67052;
inline constexpr OSStatus errSecCSReqFailed = -67050;
inline constexpr OSStatus errSecCSBadObjectFormat = -67049;
inline constexpr OSStatus errSecCSInfoPlistFailed = -67030;
inline constexpr OSStatus errSecCSNoMainExecutable = -67029;
inline constexpr OSStatus errSecCSBadBundleFormat = -67028;
inline constexpr OSStatus errSecCSBadNestedCode = -67021;
inline constexpr OSStatus errSecCSRegularFile = -67015;
inline constexpr OSStatus errSecCSUnsealedAppRoot = -67014;
inline constexpr OSStatus errSecCSBadMainExecutable = -67010;
inline constexpr OSStatus errSecCSUnsealedFrameworkRoot = -67008;
inline constexpr OSStatus errSecCSWeakResourceEnvelope = -67007;
inline constexpr OSStatus errSecCSInvalidSymlink = -67003;
inline constexpr OSStatus errSecCSNotAppLike = -67002;
inline constexpr OSStatus errSecCSBadDiskImageFormat = -67001;
inline constexpr OSStatus errSecCSUnsupportedDigestAlgorithm = -67000;
inline constexpr OSStatus errSecCSBadTeamIdentifier = -66997;
inline constexpr OSStatus errSecCSSignatureUntrusted = -66996;
// The certificate layer's code for a signing certificate that expired before
// the moment the signature is judged at (no time-stamp proves an earlier one).
inline constexpr OSStatus CSSMERR_TP_CERT_EXPIRED = -2147409654;

// The system's text for a code-signing status ("code object is not signed at
// all"); for other codes the keychain layer's text; empty when unknown.
QString statusText(OSStatus status);

} // namespace kx::codesign
