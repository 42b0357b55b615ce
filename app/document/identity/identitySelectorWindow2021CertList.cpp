// The right side of the identity selector: the selected team's certificates
// by signing role under their channels' headers, each role without one as a
// missing row that links to the page where the vendor issues it, and the
// explanation page's layout for "Do not code sign".
#include "app/document/identity/identitySelectorWindow2021.h"

#include "app/document/identity/ncdCertificateRow.h"
#include "app/document/identity/ncdHeaderRow.h"
#include "app/document/identity/ncdTitleRow.h"

#include "app/controls/lists/TWSourceList.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/services/ShellSettings.h"
#include "app/core/services/icons.h"
#include "app/core/channels/channelDisplayInfo.h"
#include "shared/kit/LetterCase.h"
#include "shared/signing/SecCertificate.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"

#include <algorithm>
#include <cmath>

namespace {

// One signing role of a team. A role with an alternative name takes the
// certificates of both names and, lacking any, is shown by the alternative;
// a role without a header stands under the one before it.
struct Role {
    QString name;
    QString alternative;
    QString (*header)();
};

QList<Role> roles()
{
    return {
        {QStringLiteral("Developer ID Application"), {}, &channelDisplayInfo::websiteChannelNameLong},
        {QStringLiteral("Developer ID Installer"), {}, nullptr},
        {QStringLiteral("3rd Party Mac Developer Application"), QStringLiteral("Apple Distribution"),
         &channelDisplayInfo::appStoreChannelNameLong},
        {QStringLiteral("3rd Party Mac Developer Installer"), {}, nullptr},
        {QStringLiteral("Mac Developer"), QStringLiteral("Apple Development"), &channelDisplayInfo::developerChannelNameLong},
    };
}

// The icon of the channel whose long name the header shows; none when no
// channel's name is that text.
kx::ns::Object* channelIcon(const QString& header)
{
    if (Tarnkit::sameText(header, channelDisplayInfo::websiteChannelNameLong()))
        return channelDisplayInfo::websiteChannelIcon();
    if (Tarnkit::sameText(header, channelDisplayInfo::developerChannelNameLong()))
        return channelDisplayInfo::developerChannelIcon();
    if (Tarnkit::sameText(header, channelDisplayInfo::appStoreChannelNameLong()))
        return channelDisplayInfo::appStoreChannelIcon();
    return nullptr;
}

bool belongsTo(Security::SecCertificate& certificate, const Role& role)
{
    const QString summary = certificate.subjectSummary();
    return summary.startsWith(role.name, Qt::CaseInsensitive)
        || (!role.alternative.isEmpty() && summary.startsWith(role.alternative, Qt::CaseInsensitive));
}

kx::ns::Object* firstCertListColour()
{
    return kx::ns::objectFromValue(
        kx::ns::sendMessage(AppKit::NSColor_alternatingContentBackgroundColors(), "objectAtIndex:", {0}));
}

} // namespace

void identitySelectorWindow2021::updateCertificates(bool animate)
{
    TWStackView& list = *mcertList;
    const int selected = mteamSelector->listIndex();
    QString text;
    QString tag;
    if (selected > 0) {
        text = mteamSelector->cell(selected, 0);
        tag = mteamSelector->rowTag(selected).toString();
    }
    list.deleteAllItems();

    const QString authorityTag = QString::fromLatin1(kAuthorityTag);
    const bool authority = Tarnkit::sameText(tag, authorityTag);
    if (!tag.isEmpty()) {
        auto* title = new ncdTitleRow();
        // A team row shows its identifier only when another team shares its name.
        QString name = text;
        const int at = name.indexOf(QStringLiteral(" (") + tag + u')', 0, Qt::CaseInsensitive);
        if (at >= 0)
            name.remove(at, tag.size() + 3);
        title->setTitle(name.trimmed());
        title->setSubTitle(authority ? QString::fromLatin1(kAuthoritySubtitle) : QString::fromLatin1(kTeamIDPrefix) + tag);
        kx::ns::Object* icon = Tarnkit::fullColorToolbarIconsShouldUse()
            ? icons::keychainCertificateStackLarge()
            : AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("lock.rectangle.stack"), QStringLiteral("yikes"), {});
        title->setIcon(kx::ns::handleOf(icon));
        title->setHeight(title->height() + 12, false);
        title->background_setNSColor(firstCertListColour());
        title->setHasBackgroundColor(true);
        list.append(title, false);
        // The list gives the row its width before the row opens, which no
        // resize event reports: centre the icon in that width now.
        title->updateLayout();
    }

    if (authority) {
        listAuthorityCertificates();
        mselectButton->setEnabled(false);
    } else if (const auto found = mcertsSortedByTeamID.constFind(tag.toLower());
               !tag.isEmpty() && found != mcertsSortedByTeamID.constEnd()) {
        const QList<std::shared_ptr<Security::SecCertificate>>& certificates = found.value();
        for (const Role& role : roles()) {
            if (role.header) {
                const QString header = role.header();
                list.append(new ncdHeaderRow(header, channelIcon(header)), false);
            }
            QList<std::shared_ptr<Security::SecCertificate>> gathered;
            for (const auto& certificate : certificates)
                if (belongsTo(*certificate, role))
                    gathered.append(certificate);
            if (gathered.isEmpty()) {
                list.append(new ncdCertificateRow(nullptr, role.alternative.isEmpty() ? role.name : role.alternative), false);
                static_cast<ncdCertificateRow*>(list.item(list.count - 1))->setHelpLink(shell::settings::kCertificatesListPage);
            } else if (gathered.size() >= 2 && role.name.contains(QStringLiteral("Installer"), Qt::CaseInsensitive)) {
                // Signing picks one of them at random: every one carries the warning.
                for (const auto& certificate : gathered) {
                    list.append(new ncdCertificateRow(certificate, QString()), false);
                    static_cast<ncdCertificateRow*>(list.item(list.count - 1))->forceError(QString::fromLatin1(kDuplicateInstallers));
                }
            } else {
                for (const auto& certificate : gathered)
                    list.append(new ncdCertificateRow(certificate, QString()), false);
            }
        }
        mselectButton->setEnabled(true);
    }

    std::int64_t warnings = 0;
    for (std::int64_t i = 0; i < list.count; ++i) {
        if (auto* row = dynamic_cast<ncdCertificateRow*>(list.item(i))) {
            row->updateLayout();
            if (row->hasError())
                ++warnings;
        }
    }
    if (list.count > 0)
        if (auto* title = dynamic_cast<ncdTitleRow*>(list.item(0)))
            title->setErrorCount(warnings);

    if (animate && list.animationWillUse())
        list.animateAllRowsIn(TWStackView::fade);
}

void identitySelectorWindow2021::updateLayout(bool animate)
{
    if (animate && Tarnkit::animationUse()) {
        const std::shared_ptr<TWControlAnimator> animator = TWControlAnimator::currentAnimator();
        animator->register_(mdontCodeSignTitle, 0);
        animator->register_(mdontCodeSignLabel, 0);
    }
    const double free = double(mPagePanel1->height() - mdontCodeSignTitle->height() - mdontCodeSignLabel->height());
    const double offset = std::max(free / 3.0, 0.0);
    mdontCodeSignTitle->setTop(int(std::trunc(mPagePanel1->top() + offset)));
    mdontCodeSignLabel->setTop(int(std::trunc(Tarnkit::bottom(*mdontCodeSignTitle))));
}
