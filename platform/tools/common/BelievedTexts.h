// Texts and codes of the developer tools that no capture at hand shows: they
// are written from memory of the real tools and marked "believed" here, in one
// table, so that a capture can correct them in one place. Every entry is
// believed; texts that a capture confirms live in the tools themselves.
#pragma once

namespace kx::tools::believed {

// xcrun
inline constexpr const char* kXcrunUnknownTool =
    "xcrun: error: unable to find utility \"%1\", not a developer tool or in PATH\n";          // exit 72
inline constexpr const char* kXcrunInvalidDeveloperPath =
    "xcrun: error: invalid active developer path (%1), missing xcrun at: %1/usr/bin/xcrun\n"; // exit 1
inline constexpr int kXcrunUnknownToolStatus = 72;
// Tools that only some developer folders hold.
inline constexpr const char* kNotarytoolFirstXcode = "13";    // notarytool ships from Xcode 13 on
// altool ships only inside Xcode, not with the command-line tools.

// xcode-select
inline constexpr const char* kXcodeSelectInstallRequested =
    "xcode-select: note: install requested for command line developer tools\n";
inline constexpr const char* kXcodeSelectAlreadyInstalled =
    "xcode-select: error: command line tools are already installed, use \"Software Update\" in System Settings to install updates\n";
inline constexpr const char* kXcodeSelectInvalidPath =
    "xcode-select: error: invalid developer directory '%1'\n";
inline constexpr const char* kXcodeSelectNoPath =
    "xcode-select: error: unable to get active developer directory. Use `sudo xcode-select --switch path/to/Xcode.app` to set one (or see `man xcode-select`)\n";

// notarytool
inline constexpr const char* kNotarytool401 =
    "Error: HTTP status code: 401. Invalid credentials. Username or password is incorrect. Use the app-specific "
    "password generated at appleid.apple.com. Ensure that all authentication arguments are correct.\n";
inline constexpr const char* kNotarytool403 =
    "Error: HTTP status code: 403. A required agreement is missing or has expired. This request requires an "
    "in-effect agreement that has not been signed or has expired. Ensure your team has signed the necessary legal "
    "agreements and that they are not expired.\n";
inline constexpr const char* kNotarytool500 = "Error: HTTP status code: 500. Internal Server Error\n";
inline constexpr const char* kNotarytoolTimeout = "Error: HTTPClientError.connectTimeout\n";
inline constexpr const char* kNotarytoolUnknownSubmission =
    "Error: submissionDoesNotExist(id: \"%1\")\n";
inline constexpr const char* kNotarytoolNoPassword =
    "Error: A password is required: pass --password, or the password on standard input.\n";
inline constexpr int kNotarytoolFailureStatus = 1;   // also 69 for some service errors

// altool: codes and texts of its product errors, exit status 1.
inline constexpr int kAltoolFailureStatus = 1;
inline constexpr int kAltoolBadCredentials = -22016;
inline constexpr const char* kAltoolBadCredentialsText = "Unable to validate your application.";
inline constexpr const char* kAltoolBadCredentialsReason =
    "Your Apple ID or password was entered incorrectly.";
inline constexpr int kAltoolTimeout = -20101;
inline constexpr const char* kAltoolTimeoutText = "The request timed out.";
inline constexpr int kAltoolAgreement = 1048;
inline constexpr const char* kAltoolAgreementText =
    "A required agreement is missing or has expired.";
inline constexpr int kAltoolInternal = 1519;
inline constexpr const char* kAltoolInternalText =
    "Unable to process request at this time due to a general error.";
inline constexpr int kAltoolUnregisteredIdentifier = 1190;
inline constexpr const char* kAltoolUnregisteredIdentifierText =
    "No suitable application records were found. Verify your bundle identifier \"%1\" is correct.";
inline constexpr int kAltoolDuplicateBuild = -18000;
inline constexpr const char* kAltoolDuplicateBuildText =
    "The bundle version, %1, must be a higher than the previously uploaded version.";
inline constexpr int kAltoolMissingPassword = -25300;
inline constexpr int kAltoolWrongInstallerCertificate = 1036;
inline constexpr const char* kAltoolWrongInstallerCertificateText =
    "The product archive is invalid. The installer package must be signed with a Mac Installer Distribution certificate.";
inline constexpr int kAltoolUnknownRequest = 1519;
inline constexpr const char* kAltoolUnknownRequestText = "Could not find the RequestUUID.";
inline constexpr const char* kAltoolNotarizationSuccess = "No errors getting notarization info.";
// The transporter: from this Xcode on inside the developer folder (before,
// only inside its Application Loader), and its answer to wrong credentials.
inline constexpr const char* kTransporterFirstXcode = "11";
inline constexpr const char* kTransporterBadCredentials =
    "ITMS-90000: \"Your Apple ID or password was entered incorrectly.\"";
inline constexpr const char* kAltoolHistorySuccess = "No errors getting notarization history.";
inline constexpr int kAltoolHistoryPageSize = 50;
inline constexpr const char* kAltoolUploadSuccess = "No errors uploading '%1'.";
inline constexpr const char* kAltoolValidateSuccess = "No errors validating archive at '%1'.";
// altool --list-providers: the answer's keys and its success message (believed).
inline constexpr const char* kAltoolProvidersKey = "providers";
inline constexpr const char* kAltoolProviderName = "ProviderName";
inline constexpr const char* kAltoolProviderShortname = "ProviderShortname";
inline constexpr const char* kAltoolProviderPublicID = "PublicID";
inline constexpr const char* kAltoolProviderTeamID = "WWDRTeamID";
inline constexpr const char* kAltoolListProvidersSuccess = "Successfully retrieved providers.";

// stapler
inline constexpr int kStaplerNotWritable = 73;   // the meaning of 73 is believed
inline constexpr const char* kStaplerFailed = "The staple and validate action failed! Error %1.\n";
inline constexpr const char* kStaplerValidateWorked = "The validate action worked!\n";
inline constexpr const char* kStaplerValidateFailed = "The validate action failed! Error %1.\n";
inline constexpr const char* kStaplerUsage =
    "Usage: stapler staple [-q] [-v] <path>\n       stapler validate [-q] [-v] <path>\n";

// sdef
inline constexpr const char* kSdefNoDefinition = "sdef: couldn't get scripting definition from %1 (-192)\n";
inline constexpr const char* kSdefUsage = "usage: sdef application\n";
inline constexpr int kSdefFailureStatus = 1;

// The notary service's judgement of code.
inline constexpr const char* kIssueNotSigned = "The binary is not signed.";
inline constexpr const char* kIssueBadSignature = "The signature of the binary is invalid.";
inline constexpr const char* kIssueNotDeveloperId = "The binary is not signed with a valid Developer ID certificate.";
inline constexpr const char* kIssueNoTimestamp = "The signature does not include a secure timestamp.";
inline constexpr const char* kIssueNoRuntime = "The executable does not have the hardened runtime enabled.";
inline constexpr const char* kIssueGetTaskAllow =
    "The executable requests the com.apple.security.get-task-allow entitlement.";
inline constexpr const char* kIssueOldSdk = "The binary uses an SDK older than the 10.9 SDK.";
inline constexpr const char* kIssuePackageNotSigned =
    "The package is not signed with a valid Developer ID Installer certificate.";
inline constexpr const char* kIssueUnreadableArchive = "The archive could not be read.";
inline constexpr const char* kIssueNoCode = "The archive does not contain any code to notarize.";
inline constexpr const char* kIssueDocUrl =
    "https://developer.apple.com/documentation/security/notarizing_macos_software_before_distribution/resolving_common_notarization_issues";

// hiutil (help indexes): wording and codes from memory.
inline constexpr const char* kHiutilUsage =
    "Usage: hiutil -I corespotlight -Cavf <index file> <folder>\n"
    "       hiutil -I corespotlight -Af <index file>\n";
inline constexpr const char* kHiutilUnknownIndexType = "hiutil: Unsupported index type \"%1\"\n";
inline constexpr const char* kHiutilNoFolder = "hiutil: %1: No such file or directory\n";
inline constexpr const char* kHiutilWriteFailed = "hiutil: Could not write index file %1: %2\n";
inline constexpr const char* kHiutilBadIndex = "hiutil: %1: Not a valid help index file\n";
// -A: one line per anchor, the anchor then the page that holds it.
inline constexpr const char* kHiutilAnchorLine = "%1\t%2\n";
inline constexpr int kHiutilFailed = 1;

// pkgutil --check-signature: exit 0 signed and trusted; 1 unsigned, unreadable,
// invalid, or signed by a certificate that is expired or untrusted.
// The installer refuses a signed package that pkgutil does not trust.
inline constexpr const char* kInstallerUsage = "Usage: installer [-store] -pkg <pathToPackage> -target <device>\n";
inline constexpr const char* kInstallerPackageName = "installer: Package name is %1\n";
inline constexpr const char* kInstallerBasePath = "installer: Installing at base path %1\n";
inline constexpr const char* kInstallerSuccessful = "installer: The install was successful.\n";
inline constexpr const char* kInstallerError = "installer: Error - %1\n";
inline constexpr const char* kPkgutilUsage = "Usage: pkgutil --check-signature <package>\n       pkgutil --payload-files <package>\n";
inline constexpr const char* kPkgutilCannotOpen = "Error: Could not open package: %1\n";
inline constexpr const char* kPkgutilPackage = "Package \"%1\":\n";
inline constexpr const char* kPkgutilNoSignature = "   Status: no signature\n";
inline constexpr const char* kPkgutilInvalid = "   Status: package is invalid (checksum did not verify)\n";
inline constexpr const char* kPkgutilSignedDeveloperID =
    "   Status: signed by a developer certificate issued by Apple for distribution\n";
inline constexpr const char* kPkgutilSignedTrusted = "   Status: signed by a certificate trusted by macOS\n";
inline constexpr const char* kPkgutilSignedUntrusted = "   Status: signed by untrusted certificate\n";
inline constexpr const char* kPkgutilBadSignature = "   Status: package is invalid (signature did not verify)\n";
inline constexpr const char* kPkgutilTimestamp = "   Signed with a trusted timestamp on: %1 +0000\n";
inline constexpr const char* kPkgutilChain = "   Certificate Chain:\n";
inline constexpr const char* kPkgutilChainEntry = "    %1. %2\n";
inline constexpr const char* kPkgutilExpires = "       Expires: %1 +0000\n";
inline constexpr const char* kPkgutilFingerprint = "       SHA256 Fingerprint:\n";
inline constexpr const char* kPkgutilSha1Fingerprint = "       SHA1 Fingerprint:\n";
inline constexpr const char* kPkgutilDamaged = "Error: %1: %2\n";

} // namespace kx::tools::believed
