#include "app/document/identity/identitySelectorWindow2021.h"

#include "app/core/services/sharedStrings.h"
#include "shared/kit/LetterCase.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/codesigningTeam.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/listbox/ListBox.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

// Foundation's rectangle text, "{{x, y}, {width, height}}": width and height,
// both 0 for text that does not parse.
QSize sizeFromRectText(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("-?[0-9]+(?:\\.[0-9]*)?"));
    QList<double> values;
    for (auto match = number.globalMatch(text); match.hasNext();)
        values << match.next().captured().toDouble();
    if (values.size() < 4)
        return {0, 0};
    return {int(values[2]), int(values[3])};
}

} // namespace

identitySelectorWindow2021::identitySelectorWindow2021() : kx::ui::Window(Type::Sheet)
{
    setTitle(QStringLiteral("Untitled"));
    setBounds(left(), top(), 700, 450);
    setMinimumSize(700, 400);
    setMaximumSize(32000, 32000);

    auto list = std::make_unique<kx::ui::ListBox>();
    list->setName(QStringLiteral("teamSelector"));
    list->setFrame(0, 51, 222, 311);
    list->setLocks(true, true, false, true);
    mteamSelector = addControl(std::move(list));
    mteamSelector->Change.attach([this](kx::ui::Control&) { teamSelector_Change(); });

    auto select = std::make_unique<kx::ui::PushButton>();
    select->setName(QStringLiteral("selectButton"));
    select->setFrame(600, 412, 80, 20);
    select->setLocks(false, false, true, true);
    select->setCaption(QStringLiteral("Select"));
    select->setDefault(true);
    mselectButton = addControl(std::move(select));
    mselectButton->Action.attach([this](kx::ui::Control&) { selectButton_Action(); });

    auto cancel = std::make_unique<kx::ui::PushButton>();
    cancel->setName(QStringLiteral("cancelButton"));
    cancel->setFrame(508, 412, 80, 20);
    cancel->setLocks(false, false, true, true);
    cancel->setCaption(QStringLiteral("Cancel"));
    cancel->setCancel(true);
    mcancelButton = addControl(std::move(cancel));
    mcancelButton->Action.attach([this](kx::ui::Control&) { cancelButton_Action(); });
}

bool identitySelectorWindow2021::rowIsSelectable(int row) const
{
    return row >= 0 && !unselectableRows.contains(row);
}

void identitySelectorWindow2021::updateTeamSelector()
{
    updating = true;
    mteamSelector->DeleteAllRows();
    unselectableRows.clear();
    mteamSelector->AddRow(sharedStrings::kCaptionDoNotCodeSign());
    mteamSelector->AddRow(kCodeSigningTeams());
    unselectableRows << 1;

    const Security::SecCertificateList certificates = Security::codesigningCertificatesSorted();
    // One team per identifier (letter case ignored), named after its first certificate.
    QStringList names;
    QStringList identifiers;
    for (const auto& certificate : certificates) {
        const QString identifier = certificate->subjectOrganizationalUnit();
        const bool known = std::any_of(identifiers.begin(), identifiers.end(),
                                       [&](const QString& id) { return Tarnkit::sameText(id, identifier); });
        if (!known) {
            names << certificate->subjectOrganization();
            identifiers << identifier;
        }
    }
    QList<int> order;
    for (int i = 0; i < names.size(); ++i)
        order << i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return QString::compare(names[a], names[b], Qt::CaseInsensitive) < 0;
    });

    int select = 0;
    if (order.isEmpty()) {
        mteamSelector->AddRow(kCaptionNoIdentitiesFound());
        unselectableRows << mteamSelector->lastAddedRowIndex();
    }
    for (const int i : order) {
        const bool shared = std::count_if(names.begin(), names.end(),
                                          [&](const QString& n) { return Tarnkit::sameText(n, names[i]); }) >= 2;
        mteamSelector->AddRow(shared ? names[i] + QStringLiteral(" (") + identifiers[i] + u')' : names[i]);
        const int row = mteamSelector->lastAddedRowIndex();
        mteamSelector->setRowTag(row, identifiers[i]);
        if (Tarnkit::sameText(identifiers[i], selectedTeamID))
            select = row;
    }
    mteamSelector->AddRow(QStringLiteral("Other"));
    unselectableRows << mteamSelector->lastAddedRowIndex();
    mteamSelector->AddRow(kAuthorityCertificates());
    mteamSelector->setRowTag(mteamSelector->lastAddedRowIndex(), QString::fromLatin1(kAuthorityTag));
    if (Tarnkit::sameText(selectedTeamID, QString::fromLatin1(kAuthorityTag)))
        select = mteamSelector->lastAddedRowIndex();
    updating = false;
    mteamSelector->setListIndex(select);
    teamSelector_Change();
}

void identitySelectorWindow2021::teamSelector_Change()
{
    if (updating)
        return;
    const int row = mteamSelector->listIndex();
    if (row > 1 && rowIsSelectable(row)) {
        selectedTeamID = mteamSelector->rowTag(row).toString();
        // The authority row is never a result.
        mselectButton->setEnabled(!Tarnkit::sameText(selectedTeamID, QString::fromLatin1(kAuthorityTag)));
        return;
    }
    mselectButton->setEnabled(true);
}

void identitySelectorWindow2021::selectButton_Action()
{
    const int row = mteamSelector->listIndex();
    if (row > 0 && rowIsSelectable(row)) {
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

void identitySelectorWindow2021::cancelButton_Action()
{
    Close();
}

bool identitySelectorWindow2021::selectTeam(std::shared_ptr<codesigningTeam>& team, kx::ui::Window& parent)
{
    auto& defaults = kx::ns::UserDefaults::standard();
    const QString sizeKey = QString::fromLatin1(kSizeKey);
    const QString stored = defaults.stringForKey(sizeKey);
    if (!stored.isEmpty()) {
        const QSize size = sizeFromRectText(stored);
        setWidth(size.width());
        setHeight(size.height());
    }
    rValue = team;
    if (team)
        selectedTeamID = team->ID;
    updateTeamSelector();
    ShowModalWithin(parent);
    (void)defaults.setString(QStringLiteral("{{0, 0}, {%1, %2}}").arg(width()).arg(height()), sizeKey);
    if (rValue != team) {
        team = rValue;
        return true;
    }
    return false;
}
