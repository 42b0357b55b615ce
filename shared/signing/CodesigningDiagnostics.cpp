// The code-signing diagnostics report: system version, developer tools and
// licence, the Apple-issued signing certificates grouped by organisation (in
// the order the organisations first appear in the sorted list), and the
// authority certificates with their trust.
#include "shared/signing/signingTools.h"

#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/LetterCase.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/SecurityLookups.h"
#include "shared/signing/Xcodecheck.h"
#include "shared/signing/codesigningTeam.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace signingTools {

const QString codesignPath = QStringLiteral("/usr/bin/codesign");

namespace {

const QString kTab = QStringLiteral("\t");

// The local calendar date; a certificate without one still gets its line.
QString expiryText(Security::SecCertificate& certificate)
{
    const std::optional<kx::DateTime> date = certificate.expiryDate();
    if (!date)
        return QStringLiteral("no date");
    return kx::DateTime::fromMSecsSinceEpoch(date->msecsSinceEpoch()).sqlDate();
}

QString reasonPart(const QString& reason)
{
    return reason.isEmpty() ? QString() : QStringLiteral(" !") + reason + QStringLiteral("; ");
}

QString roleMarker(Security::SecCertificate& certificate, const std::shared_ptr<codesigningTeam>& team)
{
    if (!team)
        return {};
    const QString serial = certificate.serialNumber();
    const std::shared_ptr<certificateProxy> roles[] = {team->developerIDApplication, team->developerIDInstaller,
                                                       team->appStoreApplication, team->appStoreInstaller,
                                                       team->appStoreDebugging};
    for (int i = 0; i < 5; ++i) {
        if (roles[i]->serialNumber == serial)
            return QString::number(i + 1) + QLatin1Char(' ');
    }
    return QStringLiteral("  ");
}

QString issuerLetter(const QString& issuer)
{
    if (issuer == QLatin1String(Security::kDeveloperIDAuthorityName))
        return QStringLiteral("W");
    if (issuer == QLatin1String(Security::kWWDRAuthorityName))
        return QStringLiteral("A");
    return QStringLiteral("?");
}

QString statusLetter(int status)
{
    switch (status) {
    case 1: return QStringLiteral("I");
    case 2: return QStringLiteral("A");
    case 3: return QStringLiteral("D");
    default: return QStringLiteral("?");
    }
}

QString certificateLine(Security::SecCertificate& certificate, const std::shared_ptr<codesigningTeam>& team,
                        const QString& removal)
{
    const QString tag = roleMarker(certificate, team) + issuerLetter(certificate.issuedBy())
                        + statusLetter(certificate.codesignStatus());
    QString reason;
    const bool usable = certificate.evalulateCodesigningUsability(reason);
    return (usable ? QStringLiteral("\u2713") : QStringLiteral("!")) + tag + kTab + expiryText(certificate) + kTab
           + certificate.getKeychainName() + kTab + reasonPart(reason) + QStringLiteral(" \"")
           + Tarnkit::removeFirstText(certificate.subjectSummary(), removal) + QLatin1Char('"');
}

QString authorityLine(Security::SecCertificate& certificate)
{
    QString reason;
    const bool trusted = certificate.evalulateTrustAndAuthority(reason, 1);
    return (trusted ? QStringLiteral("\u2713") : QStringLiteral("!")) + kTab + expiryText(certificate) + kTab
           + certificate.getKeychainName() + kTab + reasonPart(reason) + QStringLiteral(" \"")
           + certificate.subjectSummary() + QLatin1Char('"') + kTab + certificate.serialNumber();
}

} // namespace

QString codesigningDiagnostics(const std::shared_ptr<codesigningTeam>& team)
{
    QStringList lines;
    lines << QStringLiteral("macOS ") + Tarnkit::infoOSVersion().toLower();
    if (!Tarnkit::operatingSystemIsAtLeastVersion(10, 13, 6))
        lines << QStringLiteral("\u26A0\uFE0F Notarization requires macOS 10.13.6+, macOS 10.14 recommended");

    const std::shared_ptr<Xcodecheck::Probe> probe = Xcodecheck::makeProbe();
    probe->setShellMode(Xcodecheck::kShellSynchronous);
    probe->check();
    lines << QStringLiteral("Xcode and required tools check");
    for (const kx::Pair& message : probe->messages())
        lines << QString::number(message.left.toInt64()) + kTab + message.right.toString();
    QString licence;
    probe->XcodeLicenseActive(licence);
    lines << QStringLiteral("Xcode licensed: ") + licence;
    lines << QString();

    // Organisations keep the order in which they first appear.
    std::vector<std::pair<QString, Security::SecCertificateList>> groups;
    for (const Security::SecCertificateRef& certificate : Security::codesigningCertificatesSorted()) {
        const QString issuer = certificate->issuedBy();
        if (issuer != QLatin1String(Security::kDeveloperIDAuthorityName)
            && issuer != QLatin1String(Security::kWWDRAuthorityName))
            continue;
        const QString organisation = certificate->subjectOrganizationFull();
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& entry) { return Tarnkit::sameText(entry.first, organisation); });
        if (group == groups.end())
            groups.emplace_back(organisation, Security::SecCertificateList{certificate});
        else
            group->second.append(certificate);
    }
    for (const auto& [organisation, certificates] : groups) {
        const QString removal = QStringLiteral(": ") + organisation;
        lines << QStringLiteral("--- ") + organisation;
        for (const Security::SecCertificateRef& certificate : certificates)
            lines << certificateLine(*certificate, team, removal);
        lines << QString();
    }

    lines << QStringLiteral("--- Intermediate authority certificates");
    for (const Security::SecCertificateRef& certificate : Security::obtainAuthorityCertificates())
        lines << authorityLine(*certificate);
    return lines.join(QLatin1Char('\n'));
}

} // namespace signingTools
