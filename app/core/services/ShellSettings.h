// Settings of the build: the maker's addresses, names and the update feed.
// This build has no update feed (its address and key stay empty, and the
// engine only logs that none is given) and points the web pages at the
// maker's site.
#pragma once

#include <QString>

namespace shell::settings {

inline const QString kPublisherName = QStringLiteral("Tarnwell");
// The program's Info.plist carries it as "TWKXPublisherSupportEmail": the
// build reads this line (app/shell/program/CMakeLists.txt), keep it on one line.
inline const QString kSupportAddress = QStringLiteral("support@tarnwell.invalid");
// Only asks the system which program opens mailto links; never written to.
inline const QString kMailProbeAddress = QStringLiteral("mail-probe@tarnwell.invalid");
inline const QString kWebSite = QStringLiteral("https://www.tarnwell.invalid");
inline const QString kReviewSiteName = QStringLiteral("Review Site");
inline const QString kReviewPage = QStringLiteral("https://reviews.invalid/kestrix");
inline const QString kSocialMediaName = QStringLiteral("Social Media");
inline const QString kSocialMediaPage = QStringLiteral("https://social.invalid/tarnwell");
// The hosts of the share pages the share window opens (their paths and query
// keys are the window's).
inline const QString kFacebookHost = QStringLiteral("https://www.facebook.com");
inline const QString kThreadsHost = QStringLiteral("https://www.threads.net");
inline const QString kXHost = QStringLiteral("https://x.com");
inline const QString kUpdateFeedAddress;   // none in this build
inline const QString kUpdateFeedKey;       // none in this build
inline const QString kAppStoreHost = QStringLiteral("apps.apple.com");
// The vendor's pages the identity selector's rows open: the certificates
// list of the developer account, the note on certificate expiration and the
// certificate authority's page.
inline const QString kCertificatesListPage = QStringLiteral("https://developer.apple.com/account/resources/certificates/list");
inline const QString kCertificateExpirationPage = QStringLiteral("https://developer.apple.com/support/expiration/");
inline const QString kCertificateAuthorityPage = QStringLiteral("https://www.apple.com/certificateauthority/");
// The host of the vendor's developer account site, whose identifier, device,
// certificate and profile lists the provisioning page's buttons open.
inline const QString kDeveloperAccountHost = QStringLiteral("developer.apple.com");
// The vendor's article on export compliance for encryption, which the App
// Store compliance page opens from its link and its help button.
inline const QString kEncryptionExportCompliancePage =
    QStringLiteral("https://developer.apple.com/documentation/security/complying_with_encryption_export_regulations");

// The maker's page about the IDE's build scripts, which the Scripting
// page's link opens; none in this build (the link logs a line).
inline const QString kIDEScriptingPage;

inline QString webPage(const QString& path)
{
    return kWebSite + path;
}

} // namespace shell::settings
