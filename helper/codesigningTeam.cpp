#include "helper/codesigningTeam.h"

#include "shared/kit/LetterCase.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/SigningRole.h"
#include "shared/signing/TeamText.h"
#include "shared/signing/codesigningTeam.h"

namespace kxhelper {

namespace {
using Captions = ::codesigningTeam;
}

codesigningTeam::codesigningTeam()
{
    appStoreApplication = certificateProxy::notInstalled(QStringLiteral("Apple Distribution"));
    appStoreDebugging = certificateProxy::notInstalled(QStringLiteral("Apple Development"));
    appStoreInstaller = certificateProxy::notInstalled(QStringLiteral("3rd Party Mac Developer Installer"));
    developerIDApplication = certificateProxy::notInstalled(QStringLiteral("Developer ID Application"));
    developerIDInstaller = certificateProxy::notInstalled(QStringLiteral("Developer ID Installer"));
}

void codesigningTeam::update()
{
    const Security::SecCertificateList offered = Security::codesigningCertificatesSorted();
    appStoreApplication = certificateProxy::notInstalled(Captions::kCaptionStoreAppSigning());
    appStoreDebugging = certificateProxy::notInstalled(Captions::kCaptionStoreDebugging());
    appStoreInstaller = certificateProxy::notInstalled(Captions::kCaptionStoreInstallerSigning());
    developerIDApplication = certificateProxy::notInstalled(Captions::kCaptionWebsiteAppSigning());
    developerIDInstaller = certificateProxy::notInstalled(Captions::kCaptionWebsiteInstaller());
    appStoreInstallersHasDuplicates = false;

    for (const Security::SecCertificateRef& certificate : offered) {
        const QString issuer = certificate->issuedBy();
        const bool authority = Tarnkit::sameText(issuer, QLatin1String(Security::kDeveloperIDAuthorityName))
                            || Tarnkit::sameText(issuer, QLatin1String(Security::kWWDRAuthorityName));
        if (authority && Tarnkit::sameText(certificate->subjectOrganizationalUnit(), ID))
            setCert(certificate);
    }
}

void codesigningTeam::setCert(const Security::SecCertificateRef& certificate)
{
    switch (Security::signingRoleOf(*certificate)) {
    case Security::SigningRole::AppStoreApplication:
        appStoreApplication = certificateProxy::createFromCert(certificate, Captions::kCaptionStoreAppSigning());
        break;
    case Security::SigningRole::AppStoreInstaller:
        if (appStoreInstaller && appStoreInstaller->status() != ::certificateProxy::statusNotInstalled) {
            appStoreInstallersHasDuplicates = true;
            appStoreInstallers.append(appStoreInstaller);
        }
        appStoreInstaller = certificateProxy::createFromCert(certificate, Captions::kCaptionStoreInstallerSigning());
        break;
    case Security::SigningRole::AppStoreDebugging:
        appStoreDebugging = certificateProxy::createFromCert(certificate, Captions::kCaptionStoreDebugging());
        break;
    case Security::SigningRole::DeveloperIDApplication:
        developerIDApplication = certificateProxy::createFromCert(certificate, Captions::kCaptionWebsiteAppSigning());
        break;
    case Security::SigningRole::DeveloperIDInstaller:
        developerIDInstaller = certificateProxy::createFromCert(certificate, Captions::kCaptionWebsiteInstaller());
        break;
    case Security::SigningRole::None:
        break;
    }
}

QString codesigningTeam::toString() const
{
    return Security::teamText(name, ID);
}

std::shared_ptr<codesigningTeam> codesigningTeam::createFromString(const QString& text, QString& errorText)
{
    QString teamName;
    QString teamID;
    if (!Security::readTeamText(text, teamName, teamID, errorText))
        return nullptr;
    auto team = std::make_shared<codesigningTeam>();
    team->name = teamName;
    team->ID = teamID;
    team->update();
    return team;
}

void codesigningTeam::notificationReceived(const QString&, const kx::Variant&, const kx::Variant&) {}

} // namespace kxhelper
