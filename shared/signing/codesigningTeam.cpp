#include "shared/signing/codesigningTeam.h"

#include "shared/kit/LetterCase.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/SigningRole.h"
#include "shared/signing/TeamText.h"

codesigningTeam::codesigningTeam(Passkey, Build build, Listening listening)
    : mbuild(build), mlistens(build == Build::Application && listening == Listening::onBus)
{
    appStoreApplication = certificateProxy::notInstalled(QStringLiteral("Apple Distribution"), mbuild);
    appStoreDebugging = certificateProxy::notInstalled(QStringLiteral("Apple Development"), mbuild);
    appStoreInstaller = certificateProxy::notInstalled(QStringLiteral("3rd Party Mac Developer Installer"), mbuild);
    developerIDApplication = certificateProxy::notInstalled(QStringLiteral("Developer ID Application"), mbuild);
    developerIDInstaller = certificateProxy::notInstalled(QStringLiteral("Developer ID Installer"), mbuild);
}

codesigningTeam::~codesigningTeam()
{
    if (mlistens)
        twNotificationCenter::stopListening(this);
}

std::shared_ptr<codesigningTeam> codesigningTeam::create(Build build, Listening listening)
{
    auto team = std::make_shared<codesigningTeam>(Passkey{}, build, listening);
    if (team->mlistens) {
        // Nothing posts this name yet; the team takes no action on it.
        const QString name = QString::fromLatin1(kNotificationUpdateIdentities);
        twNotificationCenter::listen(team, {name, name});
    }
    return team;
}

QString codesigningTeam::rolesHash() const
{
    return appStoreApplication->hash() + appStoreDebugging->hash() + appStoreInstaller->hash()
         + developerIDApplication->hash() + developerIDInstaller->hash();
}

void codesigningTeam::update()
{
    const Security::SecCertificateList offered = Security::codesigningCertificatesSorted();
    const QString before = rolesHash();
    appStoreApplication = certificateProxy::notInstalled(kCaptionStoreAppSigning(), mbuild);
    appStoreDebugging = certificateProxy::notInstalled(kCaptionStoreDebugging(), mbuild);
    appStoreInstaller = certificateProxy::notInstalled(kCaptionStoreInstallerSigning(), mbuild);
    developerIDApplication = certificateProxy::notInstalled(kCaptionWebsiteAppSigning(), mbuild);
    developerIDInstaller = certificateProxy::notInstalled(kCaptionWebsiteInstaller(), mbuild);
    appStoreInstallersHasDuplicates = false;

    for (const Security::SecCertificateRef& certificate : offered) {
        const QString issuer = certificate->issuedBy();
        const bool authority = Tarnkit::sameText(issuer, QLatin1String(Security::kDeveloperIDAuthorityName))
                            || Tarnkit::sameText(issuer, QLatin1String(Security::kWWDRAuthorityName));
        if (authority && Tarnkit::sameText(certificate->subjectOrganizationalUnit(), ID))
            setCert(certificate);
    }
    if (mbuild == Build::Application && rolesHash() != before)
        twNotificationCenter::send(QString::fromLatin1(kNotificationCertsUpdated), {},
                                   kx::Variant::fromObject(shared_from_this()));
}

void codesigningTeam::setCert(const Security::SecCertificateRef& certificate)
{
    switch (Security::signingRoleOf(*certificate)) {
    case Security::SigningRole::AppStoreApplication:
        appStoreApplication = certificateProxy::createFromCert(certificate, kCaptionStoreAppSigning(), mbuild);
        break;
    case Security::SigningRole::AppStoreInstaller:
        if (appStoreInstaller && appStoreInstaller->status() != certificateProxy::statusNotInstalled) {
            appStoreInstallersHasDuplicates = true;
            appStoreInstallers.append(appStoreInstaller);
        }
        appStoreInstaller = certificateProxy::createFromCert(certificate, kCaptionStoreInstallerSigning(), mbuild);
        break;
    case Security::SigningRole::AppStoreDebugging:
        appStoreDebugging = certificateProxy::createFromCert(certificate, kCaptionStoreDebugging(), mbuild);
        break;
    case Security::SigningRole::DeveloperIDApplication:
        developerIDApplication = certificateProxy::createFromCert(certificate, kCaptionWebsiteAppSigning(), mbuild);
        break;
    case Security::SigningRole::DeveloperIDInstaller:
        developerIDInstaller = certificateProxy::createFromCert(certificate, kCaptionWebsiteInstaller(), mbuild);
        break;
    case Security::SigningRole::None:
        break;
    }
}

QString codesigningTeam::toString() const
{
    return Security::teamText(name, ID);
}

std::shared_ptr<codesigningTeam> codesigningTeam::createFromString(const QString& text, QString& errorText,
                                                                   Build build, Listening listening)
{
    QString teamName;
    QString teamID;
    if (!Security::readTeamText(text, teamName, teamID, errorText))
        return nullptr;
    auto team = create(build, listening);
    team->name = teamName;
    team->ID = teamID;
    team->update();
    return team;
}

void codesigningTeam::notificationReceived(const QString&, const kx::Variant&, const kx::Variant&) {}
