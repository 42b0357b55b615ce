/*
 * Fills a team's five role slots from the offered certificates and reports changes. update resets
 * the slots to not-installed proxies and sends each certificate of this team through setCert,
 * which finds the role and makes the proxy, and file, which decides between that proxy and the
 * slot's holder. The slots must never be null, since rolesHash reads them unchecked. ID must be
 * set before update, as createFromString does, because certificates are picked by it.
 */
#include "shared/signing/codesigningTeam.h"

#include "shared/kit/LetterCase.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/SigningRole.h"
#include "shared/signing/TeamText.h"

namespace {

// The field of a role, of a team or of a const team.
template <typename Team>
auto* roleSlot(Team& team, Security::SigningRole role)
{
    switch (role) {
    case Security::SigningRole::AppStoreApplication: return &team.appStoreApplication;
    case Security::SigningRole::AppStoreInstaller: return &team.appStoreInstaller;
    case Security::SigningRole::AppStoreDebugging: return &team.appStoreDebugging;
    case Security::SigningRole::DeveloperIDApplication: return &team.developerIDApplication;
    case Security::SigningRole::DeveloperIDInstaller: return &team.developerIDInstaller;
    case Security::SigningRole::None: break;
    }
    // The cast gives this return the same type as the others, const or not, as the deduced return
    // type requires. Callers dereference the result unchecked, so None must not reach them;
    // setCert returns before calling file in that case.
    return static_cast<decltype(&team.appStoreApplication)>(nullptr);
}

} // namespace

codesigningTeam::codesigningTeam(Passkey, Build build, Listening listening)
    : mbuild(build), mlistens(build == Build::Application && listening == Listening::onBus)
{
    // update puts the role captions in place of these. Captions are not hashed, so a first update
    // that finds no certificate leaves rolesHash unchanged and posts nothing.
    appStoreApplication = certificateProxy::notInstalled(QStringLiteral("Apple Distribution"), mbuild);
    appStoreDebugging = certificateProxy::notInstalled(QStringLiteral("Apple Development"), mbuild);
    appStoreInstaller = certificateProxy::notInstalled(QStringLiteral("3rd Party Mac Developer Installer"), mbuild);
    developerIDApplication = certificateProxy::notInstalled(QStringLiteral("Developer ID Application"), mbuild);
    developerIDInstaller = certificateProxy::notInstalled(QStringLiteral("Developer ID Installer"), mbuild);
}

codesigningTeam::~codesigningTeam()
{
    // The bus gets the raw pointer because shared_from_this no longer works in a destructor.
    if (mlistens)
        twNotificationCenter::stopListening(this);
}

std::shared_ptr<codesigningTeam> codesigningTeam::create(Build build, Listening listening)
{
    auto team = std::make_shared<codesigningTeam>(Passkey{}, build, listening);
    // Registration waits until make_shared has returned: listen is given the shared pointer, which
    // does not exist yet inside the constructor.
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
    mpassedOver.clear();

    for (const Security::SecCertificateRef& certificate : offered) {
        const QString issuer = certificate->issuedBy();
        const bool authority = Tarnkit::sameText(issuer, QLatin1String(Security::kDeveloperIDAuthorityName))
                            || Tarnkit::sameText(issuer, QLatin1String(Security::kWWDRAuthorityName));
        if (authority && Tarnkit::sameText(certificate->subjectOrganizationalUnit(), ID))
            setCert(certificate);
    }
    // shared_from_this needs a team that a shared pointer owns, which create provides.
    if (mbuild == Build::Application && rolesHash() != before)
        // The value is what the roles now hold, so a listener holding another
        // team of this identifier can tell whether it must read the keychain.
        twNotificationCenter::send(QString::fromLatin1(kNotificationCertsUpdated), kx::Variant(rolesHash()),
                                   kx::Variant::fromObject(shared_from_this()));
}

// Example for one role, in order of expiry: A can sign, B cannot, C can. A takes the slot; B is
// kept out and noted in mpassedOver; C drops that note and replaces A. For the App Store installer
// the loser of each step also goes into appStoreInstallers, here B and then A.
void codesigningTeam::file(Security::SigningRole role, std::shared_ptr<certificateProxy> candidate)
{
    std::shared_ptr<certificateProxy>& slot = *roleSlot(*this, role);
    const bool held = slot && slot->status() != certificateProxy::statusNotInstalled;
    const bool keep = held && slot->canSign() && !candidate->canSign();
    // Runs before candidate is moved away below. Copies of the filed certificate from another
    // keychain count as duplicates too, as serial numbers are compared only further down.
    if (held && role == Security::SigningRole::AppStoreInstaller) {
        appStoreInstallersHasDuplicates = true;
        appStoreInstallers.append(keep ? candidate : slot);
    }
    if (keep) {
        if (!Tarnkit::sameText(candidate->serialNumber, slot->serialNumber))
            mpassedOver.append({role, std::move(candidate)});
        return;
    }
    // What was passed over before expires earlier than the new one.
    mpassedOver.removeIf([role](const auto& entry) { return entry.first == role; });
    slot = std::move(candidate);
}

void codesigningTeam::setCert(const Security::SecCertificateRef& certificate)
{
    const Security::SigningRole role = Security::signingRoleOf(*certificate);
    QString caption;
    // The captions match those of update's not-installed proxies, so a role keeps its displayName
    // whether or not a certificate fills it.
    switch (role) {
    case Security::SigningRole::AppStoreApplication: caption = kCaptionStoreAppSigning(); break;
    case Security::SigningRole::AppStoreInstaller: caption = kCaptionStoreInstallerSigning(); break;
    case Security::SigningRole::AppStoreDebugging: caption = kCaptionStoreDebugging(); break;
    case Security::SigningRole::DeveloperIDApplication: caption = kCaptionWebsiteAppSigning(); break;
    case Security::SigningRole::DeveloperIDInstaller: caption = kCaptionWebsiteInstaller(); break;
    case Security::SigningRole::None: return;
    }
    file(role, certificateProxy::createFromCert(certificate, caption, mbuild));
}

QList<std::shared_ptr<certificateProxy>> codesigningTeam::passedOver(const std::shared_ptr<certificateProxy>& filed) const
{
    QList<std::shared_ptr<certificateProxy>> result;
    if (!filed)
        return result;
    // Compares pointers, not contents: a proxy kept from before the last update finds nothing,
    // because update replaces every slot.
    for (const auto& [role, proxy] : mpassedOver)
        if (*roleSlot(*this, role) == filed)
            result.append(proxy);
    return result;
}

QString codesigningTeam::passedOverNote(const certificateProxy& passed)
{
    // A single arg call fills all three places at once, so a "%2" inside a subject summary stays
    // as it is.
    return QStringLiteral("Passed over the later %1 (serial %2): %3")
        .arg(passed.subjectSummary, passed.serialNumber, passed.statusMessage);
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
    // In the GUI build this can post before the caller has the pointer, even for a quiet team.
    team->update();
    return team;
}

void codesigningTeam::notificationReceived(const QString&, const kx::Variant&, const kx::Variant&) {}
