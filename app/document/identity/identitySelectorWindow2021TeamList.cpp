// The team list of the identity selector: filled from the keychain's signing
// certificates, one row per team identifier; the chosen row's page; the
// confirmed row as a new team; the sheet's size between uses.
#include "app/document/identity/identitySelectorWindow2021.h"

#include "app/controls/lists/TWSourceList.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/services/icons.h"
#include "app/core/services/sharedStrings.h"
#include "shared/bridge/FoundationStructures.h"
#include "shared/kit/LetterCase.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/codesigningTeam.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kDeveloperID = QStringLiteral("Developer ID Certification Authority");
const QString kRelations = QStringLiteral("Apple Worldwide Developer Relations Certification Authority");

// Without full-colour icons the rows' icons are tinted with the list's colour.
void setIcon(TWSourceList& list, int row, kx::ns::Object* image)
{
    list.NSImage(row, image);
    if (!Tarnkit::fullColorToolbarIconsShouldUse())
        list.rowAttributes(row)->iconColor = TWSourceListAttributes::listColor;
}

} // namespace

void identitySelectorWindow2021::updateTeamSelector()
{
    updating = true;
    TWSourceList& list = *mteamSelector;
    list.DeleteAllRows();
    list.addItem(sharedStrings::kCaptionDoNotCodeSign());
    if (Tarnkit::fullColorToolbarIconsShouldUse()) {
        list.NSImage(0, icons::stop());
    } else {
        // A tintable copy: the shared picture itself stays as it is.
        kx::ns::Object* copy = AppKit::NSImage_clone(icons::stop());
        if (auto* image = dynamic_cast<kx::ui::appkit::NSImage*>(copy))
            image->setTemplate(true);
        setIcon(list, 0, copy);
    }
    list.addHeader(kCodeSigningTeams());

    Security::SecCertificateList certificates = Security::codesigningCertificatesSorted();
    certificates.erase(std::remove_if(certificates.begin(), certificates.end(),
                                      [](const auto& certificate) {
                                          const QString issuer = certificate->issuedBy();
                                          return !Tarnkit::sameText(issuer, kDeveloperID)
                                              && !Tarnkit::sameText(issuer, kRelations);
                                      }),
                       certificates.end());

    // One team per identifier (letter case ignored), named after its first
    // certificate in the sorted list.
    mcertsSortedByTeamID.clear();
    QStringList names;
    QStringList identifiers;
    for (const auto& certificate : certificates) {
        const QString identifier = certificate->subjectOrganizationalUnit();
        const QString key = identifier.toLower();
        if (!mcertsSortedByTeamID.contains(key)) {
            mcertsSortedByTeamID.insert(key, {});
            names << certificate->subjectOrganization();
            identifiers << identifier;
        }
        mcertsSortedByTeamID[key].append(certificate);
    }
    // Equal names (letter case ignored) keep the order of their identifiers,
    // as the header's team pop-up orders them.
    QList<int> order;
    for (int i = 0; i < names.size(); ++i)
        order << i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int byName = QString::compare(names[a], names[b], Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : QString::compare(identifiers[a], identifiers[b], Qt::CaseInsensitive) < 0;
    });

    kx::ns::Object* teamIcon = Tarnkit::fullColorToolbarIconsShouldUse()
        ? icons::keychainCertificateStackSmall()
        : AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("lock.rectangle.stack"), QStringLiteral("yikes"), {});
    int select = 0;
    if (order.isEmpty()) {
        list.addItem(kCaptionNoIdentitiesFound());
        list.rowAttributes(list.lastAddedRowIndex())->unselectable = true;
    }
    for (const int i : order) {
        const bool shared = std::count_if(names.begin(), names.end(),
                                          [&](const QString& n) { return Tarnkit::sameText(n, names[i]); }) >= 2;
        list.addItem(shared ? names[i] + QStringLiteral(" (") + identifiers[i] + u')' : names[i], identifiers[i]);
        setIcon(list, list.lastAddedRowIndex(), teamIcon);
        if (Tarnkit::sameText(identifiers[i], mselectedTeamID))
            select = list.lastAddedRowIndex();
    }
    list.addHeader(QStringLiteral("Other"));
    list.addItem(kAuthorityCertificates(), QString::fromLatin1(kAuthorityTag));
    setIcon(list, list.lastAddedRowIndex(),
            Tarnkit::fullColorToolbarIconsShouldUse() ? icons::keychainCertificateRoot() : teamIcon);
    if (Tarnkit::sameText(mselectedTeamID, QString::fromLatin1(kAuthorityTag)))
        select = list.lastAddedRowIndex();
    updating = false;
    list.updateHeight(false);
    list.setListIndex(select);
    // Selecting the row that was already selected raises no change.
    teamSelector_Change();
    startAuthorityCheck();
}

void identitySelectorWindow2021::teamSelector_Change()
{
    if (updating)
        return;
    const int row = mteamSelector->listIndex();
    if (row > 1) {
        mselectedTeamID = mteamSelector->rowTag(row).toString();
        updateCertificates(true);
        mPagePanel1->setValue(1);
        // The authority row is never a result.
        mselectButton->setEnabled(!Tarnkit::sameText(mselectedTeamID, QString::fromLatin1(kAuthorityTag)));
        return;
    }
    mdontCodeSignLabel->setText(dontCodeSignText());
    updateLayout(true);
    mPagePanel1->setValue(0);
    mselectButton->setEnabled(true);
}

void identitySelectorWindow2021::selectButton_Action()
{
    const int row = mteamSelector->listIndex();
    if (row > 0 && !mteamSelector->rowAttributes(row)->unselectable) {
        auto team = codesigningTeam::create();
        team->name = mteamSelector->cell(row, 0);
        team->ID = mteamSelector->rowTag(row).toString();
        team->update();
        rValue = team;
    } else {
        rValue = nullptr;
    }
    Close();
}

bool identitySelectorWindow2021::selectTeam(std::shared_ptr<codesigningTeam>& team, kx::ui::Window& parent)
{
    auto& defaults = kx::ns::UserDefaults::standard();
    const QString sizeKey = QString::fromLatin1(kSizeKey);
    const QString stored = defaults.stringForKey(sizeKey);
    if (!stored.isEmpty()) {
        // A size below the minimum (unparsable text reads as 0 x 0) is raised to it.
        const Foundation::NSRect rect = Foundation::NSRectFromString(stored);
        setWidth(std::max(int(rect.size.width), minimumWidth()));
        setHeight(std::max(int(rect.size.height), minimumHeight()));
    }
    rValue = team;
    if (team)
        mselectedTeamID = team->ID;
    updateTeamSelector();
    ShowModalWithin(parent);
    (void)defaults.setString(Foundation::NSStringFromRect(Foundation::NSMakeRect(0, 0, width(), height())), sizeKey);
    if (rValue != team) {
        team = rValue;
        return true;
    }
    return false;
}
