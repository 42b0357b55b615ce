// The authority check's side of the sheet: one run at a time, its count as
// a red badge on the authority row, and the authority rows of the
// certificate list.
#include "app/document/identity/identitySelectorWindow2021.h"

#include "app/document/identity/authorityCertCheck.h"

#include "app/document/identity/ncdCertificateRow.h"

#include "app/controls/lists/TWSourceList.h"
#include "app/controls/views/TWStackView.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/Badges.h"
#include "app/core/services/ShellSettings.h"
#include "shared/kit/LetterCase.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/SecurityLookups.h"

#include <QLocale>

void identitySelectorWindow2021::startAuthorityCheck()
{
    // A run under way read the keychain before this fill: its result is
    // dropped and one more run follows when it ends.
    if (mcheckRunning) {
        mcheckAgain = true;
        return;
    }
    mcheckAgain = false;
    mcheckRunning = mauthorityCertCheck->start();
}

void identitySelectorWindow2021::Event_Close()
{
    // A run under way finishes on its own; its delivery finds the sheet closed.
    mcheckAgain = false;
    mauthorityCertCheck->requestStop();
    kx::ui::Window::Event_Close();
}

void identitySelectorWindow2021::authorityCheckFinished()
{
    mcheckRunning = false;
    if (mcheckAgain && !isClosed()) {
        mcheckAgain = false;
        mcheckRunning = mauthorityCertCheck->start();
    }
}

void identitySelectorWindow2021::authorityCertCheck_UserInterfaceUpdate(const QList<kx::Dictionary>& updates)
{
    const QString key = QString::fromLatin1(authorityCertCheck::kErrorCountKey);
    qint64 count = -1;
    for (const kx::Dictionary& update : updates)
        if (update.hasKey(key))
            count = update.value(key).toInt64();
    if (count == -1)
        return;
    int row = -1;
    for (int i = 0; i < mteamSelector->rowCount() && row < 0; ++i)
        if (Tarnkit::sameText(mteamSelector->rowTag(i).toString(), QString::fromLatin1(kAuthorityTag)))
            row = i;
    if (row < 0)
        return;
    std::shared_ptr<kx::ui::Picture> badge;
    if (count > 0) {
        if (macOSThemeColors::needsUpdating)
            macOSThemeColors::updateColors();
        badge = Tarnkit::TWMakeBadge(QLocale().toString(count), QStringLiteral("SmallSystem"), 0,
                                     macOSThemeColors::systemRedColor, kx::Color{255, 255, 255, 0}, true,
                                     Tarnkit::TWBadgeStyle(3), 6, 6);
    }
    mteamSelector->rowBadge(row, badge);
}

void identitySelectorWindow2021::listAuthorityCertificates()
{
    TWStackView& list = *mcertList;
    bool serialFound = false;
    bool nameFound = false;
    for (const auto& certificate : Security::obtainAuthorityCertificates()) {
        list.append(new ncdCertificateRow(certificate, QString()), false);
        if (Tarnkit::sameText(certificate->serialNumber(), QString::fromLatin1(authorityCertCheck::kExpectedSerial)))
            serialFound = true;
        if (Tarnkit::sameText(certificate->subjectSummary(), QString::fromLatin1(authorityCertCheck::kDeveloperIDName)))
            nameFound = true;
    }
    // Each missing one links to the vendor's page that explains or offers it.
    const auto missing = [&](const char* name, const QString& page) {
        list.append(new ncdCertificateRow(nullptr, QString::fromLatin1(name)), false);
        static_cast<ncdCertificateRow*>(list.item(list.count - 1))->setHelpLink(page);
    };
    if (!serialFound)
        missing(authorityCertCheck::kRelationsName, shell::settings::kCertificateExpirationPage);
    if (!nameFound)
        missing(authorityCertCheck::kDeveloperIDName, shell::settings::kCertificateAuthorityPage);
}
