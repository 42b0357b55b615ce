/*
 * Gives the wording for a code-signing status, which CodeCheck::message() passes on to whoever
 * reports a failed check. The code-signing statuses listed have their text here, and other values
 * are handed to the Security layer's general message lookup.
 */
#include "platform/security/StaticCodeStatus.h"

namespace kx::codesign {

// The function keeps no state and the answer depends only on the number. Two constants with the
// same value would not compile as cases of one switch, so each status listed has exactly one text.
QString statusText(OSStatus status)
{
    switch (status) {
    case errSecCSStaticCodeNotFound: return QStringLiteral("cannot find code object on disk");
    case errSecCSUnsigned: return QStringLiteral("code object is not signed at all");
    case errSecCSSignatureFailed: return QStringLiteral("invalid signature (code or signature have been modified)");
    case errSecCSSignatureNotVerifiable: return QStringLiteral("the code signature cannot be verified");
    case errSecCSSignatureUnsupported: return QStringLiteral("unsupported type or version of signature");
    // This and the next status are opposites: here resources exist that the signature does not
    // cover, there the signature expects resources that the code lacks.
    case errSecCSResourcesNotSealed: return QStringLiteral("resources are present but not sealed by signature");
    case errSecCSResourcesNotFound: return QStringLiteral("code has no resources but signature indicates they must be present");
    case errSecCSResourcesInvalid: return QStringLiteral("the sealed resource directory is invalid");
    case errSecCSBadResource: return QStringLiteral("a sealed resource is missing or invalid");
    case errSecCSReqInvalid: return QStringLiteral("invalid or corrupted code requirement(s)");
    case errSecCSReqFailed: return QStringLiteral("code failed to satisfy specified code requirement(s)");
    case errSecCSBadObjectFormat: return QStringLiteral("object file format unrecognized, invalid, or unsuitable");
    case errSecCSInfoPlistFailed: return QStringLiteral("invalid Info.plist (plist or signature have been modified)");
    case errSecCSNoMainExecutable: return QStringLiteral("code object has no main executable file");
    case errSecCSBadBundleFormat: return QStringLiteral("bundle format unrecognized, invalid, or unsuitable");
    case errSecCSBadNestedCode: return QStringLiteral("nested code is modified or invalid");
    case errSecCSRegularFile: return QStringLiteral("the main executable or Info.plist must be a regular file (no symlinks, etc.)");
    case errSecCSUnsealedAppRoot: return QStringLiteral("unsealed contents present in the bundle root");
    case errSecCSBadMainExecutable: return QStringLiteral("main executable failed strict validation");
    case errSecCSUnsealedFrameworkRoot: return QStringLiteral("unsealed contents present in the root directory of an embedded framework");
    case errSecCSWeakResourceEnvelope: return QStringLiteral("resource envelope is obsolete (version 1 signature)");
    case errSecCSInvalidSymlink: return QStringLiteral("invalid or unsupported symbolic link");
    case errSecCSNotAppLike: return QStringLiteral("the code is valid but does not seem to be an app");
    case errSecCSBadDiskImageFormat: return QStringLiteral("disk image format unrecognized, invalid, or unsuitable");
    case errSecCSUnsupportedDigestAlgorithm: return QStringLiteral("unsupported digest algorithm");
    case errSecCSBadTeamIdentifier: return QStringLiteral("invalid team identifier in the signature");
    case errSecCSSignatureUntrusted: return QStringLiteral("the signing certificate is not trusted");
    // The text is the constant's own name and not a sentence, so a caller showing it gets the bare
    // symbol.
    case CSSMERR_TP_CERT_EXPIRED: return QStringLiteral("CSSMERR_TP_CERT_EXPIRED");
    // 0 has no case above, so asking for the text of a passed check ends here too. A new status
    // without its own case still gets an answer, but in the general lookup's wording.
    default: return security::copyErrorMessageString(status);
    }
}

} // namespace kx::codesign
