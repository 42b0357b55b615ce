// The right side of the identity selector sheet over keychains made from the
// certificate kit: a team's certificates by signing role, the missing roles
// and their page, the duplicate installer warning, the warning count, the
// authority rows, what Select is left as, the do-not-code-sign page's
// layout, and the box behind the sheet.
#include "tests/app/document/header/IdentitySheetFixture.h"

#include "app/document/identity/identitySelectorWindow2021.h"
#include "app/document/identity/ncdCertificateRow.h"
#include "app/document/identity/ncdHeaderRow.h"
#include "app/document/identity/ncdTitleRow.h"

#include "app/controls/lists/TWSourceList.h"
#include "app/controls/views/LayerOpacityTrack.h"
#include "app/controls/views/TWStackView.h"
#include "app/controls/wrappers/TWImageView.h"
#include "app/controls/wrappers/TWSidebar.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/services/SecurityInterfaceImages.h"
#include "app/core/services/ShellSettings.h"
#include "app/core/services/icons.h"
#include "app/core/channels/channelDisplayInfo.h"
#include "shared/kit/NotificationBus.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/codesigningTeam.h"

#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/appkit/NativeView.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <functional>

namespace {

using Sheet = identitySelectorWindow2021;

// Each test fills a keychain through the fixture, then reads the sheet back as plain strings and
// counts. Some tests build a sheet and call updateTeamSelector() without showing it; those that
// need real painting, animation or resizing go through shown().
class CertListTest : public kxtest::IdentitySheetTest {
protected:
    // Shows a new sheet; `script` runs while it is up and must close it.
    void shown(const std::function<void(Sheet&)>& script)
    {
        // The script has to be registered before selectTeam(), which keeps control until the sheet
        // is closed. The lambda holds the sheet and the script by reference, which works because
        // both outlive that call. The chosen team lands in a local that is dropped.
        Sheet sheet;
        std::shared_ptr<codesigningTeam> team;
        interaction().whenModal([&](QWidget*) { script(sheet); });
        sheet.selectTeam(team, *window);
    }
    static int rowOf(const Sheet& sheet, const QString& text)
    {
        // The first match wins, so a name must be unique in column 0. A name that is not there
        // gives -1, which the list takes as no selection.
        for (int i = 0; i < sheet.teamSelector().rowCount(); ++i)
            if (sheet.teamSelector().cell(i, 0) == text)
                return i;
        return -1;
    }
    // One line per row of the list: "title <title> / <subtitle>", "# <header>",
    // a certificate's kind (its summary up to the colon) or "missing <name>",
    // with " !<error>" for a row that warns of more than the missing
    // certificate, and " <no link>" for a missing row without the page.
    static QStringList lines(const Sheet& sheet)
    {
        // The list is flattened into strings so that one comparison covers the order, the kinds
        // and the warnings of the rows together, and a failure prints the whole list.
        QStringList texts;
        TWStackView& list = sheet.certList();
        for (std::int64_t i = 0; i < list.count; ++i) {
            TWStackViewItem* item = list.item(i);
            if (auto* title = dynamic_cast<ncdTitleRow*>(item)) {
                texts << QStringLiteral("title %1 / %2").arg(title->Title(), title->subTitle());
            } else if (auto* header = dynamic_cast<ncdHeaderRow*>(item)) {
                texts << QStringLiteral("# ") + header->Label1()->text();
            } else if (auto* row = dynamic_cast<ncdCertificateRow*>(item)) {
                QString text;
                // A row without a certificate stands for a missing role. Such a row carries a
                // caption in any case, so the caption is added only when it differs from the plain
                // not-installed text.
                if (!row->cert) {
                    text = QStringLiteral("missing ") + row->shortSummary();
                    if (row->errorMessageDisplay()->text() != ncdCertificateRow::kCaptionNotInstalled.text())
                        text += QStringLiteral(" !") + row->errorMessageDisplay()->text();
                    if (row->helpLink.isEmpty())
                        text += QStringLiteral(" <no link>");
                } else {
                    // "Developer ID Installer: Name (ID)" becomes "Developer ID Installer". A
                    // summary without a colon, such as an authority's, comes through whole.
                    text = row->longSummary().section(u':', 0, 0);
                    if (row->hasError())
                        text += QStringLiteral(" !") + row->errorMessageDisplay()->text();
                }
                texts << text;
            } else {
                // An unknown kind of row still yields a line, so it breaks the comparison instead
                // of going unnoticed.
                texts << QStringLiteral("?");
            }
        }
        return texts;
    }
    static std::int64_t warnings(const Sheet& sheet)
    {
        // The title is expected as the first item. -1 means that there is no title row, which
        // keeps an empty list apart from a title that counts 0 warnings.
        auto* title = sheet.certList().count > 0 ? dynamic_cast<ncdTitleRow*>(sheet.certList().item(0)) : nullptr;
        return title ? title->errorCount() : -1;
    }
};

// The header texts are taken from channelDisplayInfo, so the expected lines follow the channel
// names that the app itself uses. The "# " prefix is the one lines() puts before a header.
const QString kWebsite = QStringLiteral("# ") + channelDisplayInfo::websiteChannelNameLong();
const QString kAppStore = QStringLiteral("# ") + channelDisplayInfo::appStoreChannelNameLong();
const QString kDevelopment = QStringLiteral("# ") + channelDisplayInfo::developerChannelNameLong();
// Starts with the " !" that lines() writes before an error, so it can be appended directly to the
// kind of certificate.
const QString kDuplicate = QStringLiteral(" !Duplicate installer certs causes problems");

TEST_F(CertListTest, ATeamsCertificatesStandUnderTheirChannelsByRole)
{
    const struct {
        const char* name;
        QStringList identities;
        // These go into the keychain without their private keys, which is what makes the last case
        // warn on a certificate that is present.
        QStringList certificatesOnly;
        // The text of the team's row in the selector. Where two teams share a name it also holds
        // the identifier, as in "Sample Dev Ltd (A1B2C3D4E5)", while the title row still shows the
        // bare name.
        QString row;
        QStringList lines;
        // Missing roles and rows with an error both count. The second case has four duplicate
        // installers and two missing roles, so 6; the last has one certificate without its key and
        // four missing roles, so 5.
        std::int64_t warnings;
    } cases[] = {
        {"a Developer ID Application certificate alone: the other roles missing",
         {"team2-developer-id-application"}, {}, QStringLiteral("Other Works Inc"),
         {QStringLiteral("title Other Works Inc / TeamID: B2C3D4E5F6"), kWebsite, QStringLiteral("Developer ID Application"),
          QStringLiteral("missing Developer ID Installer"), kAppStore, QStringLiteral("missing Apple Distribution"),
          QStringLiteral("missing 3rd Party Mac Developer Installer"), kDevelopment, QStringLiteral("missing Apple Development")},
         4},
        {"two of an installer role warn on each; two applications do not",
         {"developer-id-application", "expiring-soon", "developer-id-installer", "list-developer-id-installer-2",
          "mac-installer-distribution", "list-mac-installer-distribution-2"},
         {}, QStringLiteral("Sample Dev Ltd"),
         {QStringLiteral("title Sample Dev Ltd / TeamID: A1B2C3D4E5"), kWebsite, QStringLiteral("Developer ID Application"),
          QStringLiteral("Developer ID Application"), QStringLiteral("Developer ID Installer") + kDuplicate,
          QStringLiteral("Developer ID Installer") + kDuplicate, kAppStore, QStringLiteral("missing Apple Distribution"),
          QStringLiteral("3rd Party Mac Developer Installer") + kDuplicate,
          QStringLiteral("3rd Party Mac Developer Installer") + kDuplicate, kDevelopment,
          QStringLiteral("missing Apple Development")},
         6},
        {"both App Store kinds under one header, the older development name, an odd kind left out",
         {"apple-distribution", "list-mac-app-distribution", "list-mac-developer", "list-odd-kind"}, {},
         QStringLiteral("Sample Dev Ltd"),
         {QStringLiteral("title Sample Dev Ltd / TeamID: A1B2C3D4E5"), kWebsite, QStringLiteral("missing Developer ID Application"),
          QStringLiteral("missing Developer ID Installer"), kAppStore, QStringLiteral("Apple Distribution"),
          QStringLiteral("3rd Party Mac Developer Application"), QStringLiteral("missing 3rd Party Mac Developer Installer"),
          kDevelopment, QStringLiteral("Mac Developer")},
         3},
        {"only an odd kind: every role missing", {"list-odd-kind"}, {}, QStringLiteral("Sample Dev Ltd"),
         {QStringLiteral("title Sample Dev Ltd / TeamID: A1B2C3D4E5"), kWebsite, QStringLiteral("missing Developer ID Application"),
          QStringLiteral("missing Developer ID Installer"), kAppStore, QStringLiteral("missing Apple Distribution"),
          QStringLiteral("missing 3rd Party Mac Developer Installer"), kDevelopment, QStringLiteral("missing Apple Development")},
         5},
        {"a shared name: the title without the identifier; a certificate without its key warns",
         {"same-name-developer-id-application"}, {"developer-id-application"}, QStringLiteral("Sample Dev Ltd (A1B2C3D4E5)"),
         {QStringLiteral("title Sample Dev Ltd / TeamID: A1B2C3D4E5"), kWebsite,
          QStringLiteral("Developer ID Application !Certificate is missing Private Key"),
          QStringLiteral("missing Developer ID Installer"), kAppStore, QStringLiteral("missing Apple Distribution"),
          QStringLiteral("missing 3rd Party Mac Developer Installer"), kDevelopment, QStringLiteral("missing Apple Development")},
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The keychain is set up before the sheet is made, and each case gets a new sheet, so no
        // rows of the case before are left in the lists.
        keychain(c.identities, c.certificatesOnly);
        Sheet sheet;
        sheet.updateTeamSelector();
        const int row = rowOf(sheet, c.row);
        // The teams stand below the first two rows. The check therefore stops on a name that was
        // not found (-1) as well as on a match at the top of the list, before the index is used.
        ASSERT_GT(row, 1);
        sheet.teamSelector().setListIndex(row);
        EXPECT_EQ(lines(sheet), c.lines);
        EXPECT_EQ(warnings(sheet), c.warnings);
        // Selecting a team must also turn the panel to the page with value 1, not just fill the
        // list.
        EXPECT_EQ(sheet.PagePanel1().value(), 1);
        // Every missing row opens the page where the vendor issues certificates.
        for (std::int64_t i = 0; i < sheet.certList().count; ++i)
            if (auto* r = dynamic_cast<ncdCertificateRow*>(sheet.certList().item(i)); r && !r->cert) {
                EXPECT_EQ(r->helpLink, shell::settings::kCertificatesListPage);
            }
    }
}

TEST_F(CertListTest, TheAuthorityRowListsTheIntermediates)
{
    // The login keychain always holds the kit's developer-id-ca and wwdr-ca
    // (an older issue than the one expected).
    const QString developerID = QStringLiteral("Developer ID Certification Authority");
    const QString relations = QStringLiteral("Apple Worldwide Developer Relations Certification Authority");
    const QString title = QStringLiteral("title Authority Certificates / Certs required for Apple code signing certs");
    const struct {
        const char* name;
        // Certificates put in beside the two intermediates that are there from the start. The
        // Worldwide Developer Relations name can appear twice, because the older issue is listed
        // as found while the expected one is still reported missing.
        QStringList added;
        bool noKeychain;
        QStringList lines;
        std::int64_t warnings;
    } cases[] = {
        {"the expected issue missing", {}, false,
         {title, developerID, relations, QStringLiteral("missing ") + relations}, 1},
        {"all in place", {"wwdr-ca-current"}, false, {title, developerID, relations, relations}, 0},
        {"an untrusted Developer ID intermediate counts as found", {"wwdr-ca-current", "developer-id-ca-unanchored"}, false,
         {title, developerID, developerID + QStringLiteral(" !Certificate has invalid \"Trust\" settings or is self-signed."), relations, relations}, 1},
        {"no keychain: both missing", {}, true,
         {title, QStringLiteral("missing ") + relations, QStringLiteral("missing ") + developerID}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keychain({"developer-id-application"}, c.added);
        // The directory can go only after keychain() has written it, and must be gone before the
        // sheet reads it. The second half of the check makes sure that nothing is left at the
        // path.
        if (c.noKeychain) {
            const QString login = kx::security::KeychainSearchList::loginKeychainPath();
            ASSERT_TRUE(QDir(login).removeRecursively() && !QFileInfo::exists(login));
        }
        Sheet sheet;
        sheet.updateTeamSelector();
        // The authority row is the last one in the selector, below the teams.
        sheet.teamSelector().setListIndex(sheet.teamSelector().rowCount() - 1);
        // The keychain's order of the found ones is its own; the missing ones come last.
        QStringList shown = lines(sheet);
        QStringList expected = c.lines;
        // Sorting starts after the first line, so the title must still be on top while the rest is
        // compared without regard to order. Repeated lines still count: two equal rows need two
        // equal expected lines.
        std::sort(shown.begin() + 1, shown.end());
        std::sort(expected.begin() + 1, expected.end());
        EXPECT_EQ(shown, expected);
        // The sorted copy has lost the order, so the lines are read again to check that no found
        // certificate follows a missing one.
        const QStringList inOrder = lines(sheet);
        const auto firstMissing = std::find_if(inOrder.begin(), inOrder.end(),
                                               [](const QString& line) { return line.startsWith(QStringLiteral("missing")); });
        // With nothing missing, the range from firstMissing to the end is empty and the check
        // passes.
        EXPECT_TRUE(std::all_of(firstMissing, inOrder.end(),
                                [](const QString& line) { return line.startsWith(QStringLiteral("missing")); }));
        EXPECT_EQ(warnings(sheet), c.warnings);
        // An authority row names no team to sign with, so Select must be off even when all the
        // intermediates are in place.
        EXPECT_FALSE(sheet.selectButton().enabled());
        // The missing ones come last, each with its own page.
        QStringList links;
        for (std::int64_t i = 0; i < sheet.certList().count; ++i)
            if (auto* r = dynamic_cast<ncdCertificateRow*>(sheet.certList().item(i)); r && !r->cert)
                links << r->helpLink;
        // The order matters here: the relations certificate's page comes before the Developer ID
        // one's. With a keychain, an empty `added` means that just the current relations issue is
        // missing, so one page; the other cases have none missing.
        const QStringList pages = c.noKeychain
            ? QStringList{shell::settings::kCertificateExpirationPage, shell::settings::kCertificateAuthorityPage}
            : c.added.isEmpty() ? QStringList{shell::settings::kCertificateExpirationPage} : QStringList{};
        // Two lists are compared, so a missing row too many or too few fails as well as a wrong
        // page.
        EXPECT_EQ(links, pages);
    }
}

TEST_F(CertListTest, SelectIsLeftDisabledEnabledOrAsItWas)
{
    keychain({"developer-id-application"});
    Sheet sheet;
    sheet.updateTeamSelector();
    // This is the sheet's own list, so the row added below takes part in the selection like the
    // others. It is added after updateTeamSelector() has filled the list, which makes it the last
    // row.
    TWSourceList& list = sheet.teamSelector();
    // A row whose team the keychain no longer holds.
    list.addItem(QStringLiteral("Gone Ltd"), QStringLiteral("ZZZZZZZZZZ"));
    const int gone = list.rowCount() - 1;
    const struct {
        const char* name;
        int row;
        // The state forced on Select before the rebuild. The team without certificates is tried
        // with both states, because one alone could not tell "left as it was" from "set to that
        // value".
        bool before;
        bool after;
        QStringList lines;
        std::int64_t warnings;   // -1: no title row
    } cases[] = {
        {"a team: enabled", rowOf(sheet, QStringLiteral("Sample Dev Ltd")), false, true, {}, 4},
        {"the authority row: disabled", rowOf(sheet, QStringLiteral("Authority Certificates")), true, false, {}, 1},
        {"a team without certificates: the title alone, unchanged", gone, false, false,
         {QStringLiteral("title Gone Ltd / TeamID: ZZZZZZZZZZ")}, 0},
        {"the same, enabled before", gone, true, true, {QStringLiteral("title Gone Ltd / TeamID: ZZZZZZZZZZ")}, 0},
        {"do not code sign: empty, unchanged", 0, false, false, {}, -1},
        {"no selection: empty, unchanged", -1, true, true, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A full list first, so that emptying it shows.
        list.setListIndex(rowOf(sheet, QStringLiteral("Sample Dev Ltd")));
        // Selecting a row may itself change Select, so the starting state is set after the
        // selection and the rebuild is then called by hand. In the other order the state under
        // test would be lost.
        list.setListIndex(c.row);
        sheet.selectButton().setEnabled(c.before);
        sheet.updateCertificates(false);
        EXPECT_EQ(sheet.selectButton().enabled(), c.after);
        // An empty `lines` has two meanings. With a count of 0 or more it means that the rows are
        // not compared in this case; with -1 it means that the list really has to be empty.
        if (!c.lines.isEmpty() || c.warnings < 0) {
            EXPECT_EQ(lines(sheet), c.lines);
        }
        EXPECT_EQ(warnings(sheet), c.warnings);
    }
}

TEST_F(CertListTest, TheTitleRowStandsOnTheFirstRowColourWithTheTeamsIcon)
{
    keychain({"developer-id-application"});
    // Both values of the icon setting are tried, and the setting is written before the sheet is
    // made, so the title is built with it from the start.
    for (const bool fullColour : {false, true}) {
        SCOPED_TRACE(fullColour ? "full colour" : "tinted");
        (void)kx::ns::UserDefaults::standard().setBool(fullColour, QStringLiteral("Tarnkit.fullColorIconsUse"));
        shown([&](Sheet& sheet) {
            sheet.teamSelector().setListIndex(rowOf(sheet, QStringLiteral("Sample Dev Ltd")));
            auto* title = dynamic_cast<ncdTitleRow*>(sheet.certList().item(0));
            ASSERT_NE(title, nullptr);
            // The title in the list is 12 taller than the 104 of the do-not-code-sign title on the
            // other page.
            EXPECT_EQ(title->height(), 104 + 12);
            EXPECT_TRUE(title->hasBackgroundColor());
            EXPECT_EQ(colourOf(title->backgroundColorUser()), colourOf(alternating(0)));
            // icon() gives a handle, which is turned back into an object pointer first. The
            // dynamic_cast then yields null if the object is no NSImage, and the next check stops
            // there.
            auto* icon = dynamic_cast<kx::ui::appkit::NSImage*>(reinterpret_cast<kx::ns::Object*>(title->icon()));
            ASSERT_NE(icon, nullptr);
            // The full colour icon is compared by identity with the shared image, the tinted one
            // by the name of its symbol.
            if (fullColour) {
                EXPECT_EQ(static_cast<kx::ns::Object*>(icon), icons::keychainCertificateStackLarge());
            } else {
                EXPECT_EQ(icon->symbolName(), QStringLiteral("lock.rectangle.stack"));
            }
            // Centred in the list's width, for a team and for the authorities.
            for (const char* row : {"Authority Certificates", "Sample Dev Ltd"}) {
                sheet.teamSelector().setListIndex(rowOf(sheet, QString::fromLatin1(row)));
                // Time for the rebuild and its fade to finish. The title is then fetched again,
                // because the pointer from above belongs to the list as it was before the
                // selection changed.
                run(1000);
                auto* shownTitle = dynamic_cast<ncdTitleRow*>(sheet.certList().item(0));
                ASSERT_NE(shownTitle, nullptr);
                // The icon is 48 wide, so in a row 438 wide it starts at (438 - 48) / 2 = 195.
                EXPECT_EQ(shownTitle->iconWell()->left(), (shownTitle->width() - 48) / 2) << row;
            }
            // Closing the sheet ends the modal run. Without it selectTeam() would not return to
            // the test.
            sheet.cancelButton().Push();
        });
    }
}

TEST_F(CertListTest, OnlyAnAnimatedRebuildFadesTheRowsIn)
{
    keychain({"developer-id-application"});
    // Both the argument of updateCertificates() and the list's own animationShouldUse have to be
    // on for a fade; either one off shows the rows at once.
    const struct {
        bool animate;
        bool viewAnimates;
        bool faded;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.animate << c.viewAnimates);
        shown([&](Sheet& sheet) {
            sheet.teamSelector().setListIndex(rowOf(sheet, QStringLiteral("Sample Dev Ltd")));
            // Lets the fade started by the selection run out. Its tracks would otherwise be
            // counted below as if they belonged to the rebuild under test.
            run(1000);
            sheet.certList().animationShouldUse = c.viewAnimates;
            sheet.updateCertificates(c.animate);
            // A fade starts every row transparent; the tracks follow a moment later.
            EXPECT_EQ(kx::ui::appkit::viewAlpha(sheet.certList().item(0)->widget()), c.faded ? 0.0 : 1.0);
            // Long enough for the tracks to start and short enough to find them still running.
            run(20);
            EXPECT_EQ(LayerOpacityTrack::activeCount() > 0, c.faded);
            // The count of active tracks is not tied to one sheet, so they must end before the
            // next case begins.
            run(1000);
            sheet.cancelButton().Push();
        });
    }
}

TEST_F(CertListTest, TheDoNotCodeSignTextStandsAThirdDownThePage)
{
    keychain({});
    Sheet sheet;
    sheet.updateTeamSelector();
    // The positions below rest on these two heights: 104 + 160 = 264 is what the page's contents
    // need.
    ASSERT_EQ(sheet.dontCodeSignTitle().height(), 104);
    ASSERT_EQ(sheet.dontCodeSignLabel().height(), 160);
    // The title starts at 20 plus a third of the room left over, rounded down, and the label
    // follows 104 lower. For 380 that is 380 - 264 = 116, a third is 38, so 58 and 162. For 330 it
    // is 66, then 22, so 42 and 146.
    const struct {
        int panel;
        int titleTop;
        int labelTop;
    } cases[] = {
        {380, 58, 162},   // a third of 116 below the panel's top (20)
        {330, 42, 146},
        {264, 20, 124},   // no room left
        {200, 20, 124},   // lower than its contents: never above the top
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.panel);
        sheet.PagePanel1().setHeight(c.panel);
        // This sheet is not shown, so the test asks for the layout itself after changing the
        // panel's height.
        sheet.updateLayout(false);
        EXPECT_EQ(sheet.dontCodeSignTitle().top(), c.titleTop);
        EXPECT_EQ(sheet.dontCodeSignLabel().top(), c.labelTop);
    }
    // Resizing the sheet lays the page out again.
    shown([&](Sheet& open) {
        // A sheet 400 high leaves 330 for the panel, so the expected tops are those of the second
        // row of the table.
        open.setHeight(400);
        run(40);
        EXPECT_EQ(open.PagePanel1().height(), 330);
        EXPECT_EQ(open.dontCodeSignTitle().top(), 42);
        EXPECT_EQ(open.dontCodeSignLabel().top(), 146);
        open.cancelButton().Push();
    });
}

TEST_F(CertListTest, TheDoNotCodeSignTitleShowsTheStopIconOfTheIconSetting)
{
    keychain({"developer-id-application"});
    shown([&](Sheet& sheet) {
        ncdTitleRow& title = sheet.dontCodeSignTitle();
        EXPECT_EQ(title.Title(), QStringLiteral("Do not code sign"));
        EXPECT_EQ(title.iconWell()->left(), (438 - 48) / 2);
        EXPECT_EQ(title.icon(), kx::ns::handleOf(ncdCertificateRow::iconStop()));
        // Kept from before the switch, to show below that the image really changed.
        const kx::ns::Handle tinted = title.icon();
        (void)kx::ns::UserDefaults::standard().setBool(true, QStringLiteral("Tarnkit.fullColorIconsUse"));
        // The notification is what tells the open sheet about the new setting; the short run after
        // it gives the sheet time to act on it.
        twNotificationCenter::send(QString::fromLatin1(Sheet::kFullColorIconsNotification));
        run(40);
        EXPECT_NE(title.icon(), tinted);
        // iconStop() is asked again and now answers for the new setting. Alone this would also
        // pass if the icon did not depend on the setting, hence the comparison with the old handle
        // before it.
        EXPECT_EQ(title.icon(), kx::ns::handleOf(ncdCertificateRow::iconStop()));
        sheet.cancelButton().Push();
    });
}

TEST_F(CertListTest, ABoxLiesBehindTheSheetInItsAppearance)
{
    keychain({"developer-id-application"});
    shown([&](Sheet& sheet) {
        run(40);
        const kx::ns::Handle content = kx::ns::handleFromValue(kx::ns::sendMessage(sheet.handle(), "contentView"));
        const kx::ns::Handle box = sheet.backingBox();
        ASSERT_NE(box, 0u);
        const QList<kx::ns::Handle> views = subviews(content);
        ASSERT_FALSE(views.isEmpty());
        // AppKit orders subviews from back to front, so being the first one means lying behind all
        // the others.
        EXPECT_EQ(views.first(), box);
        // 18 is 2 + 16, AppKit's flags for a flexible width and a flexible height, so the box
        // grows with the sheet.
        EXPECT_EQ(kx::ns::sendMessage(box, "autoresizingMask").toLongLong(), 18);
        EXPECT_EQ(kx::ns::sendMessage(box, "borderWidth").toDouble(), 1.0);
        // From the sidebar's top to one point below it, across the whole sheet.
        const QRectF sidebar = kx::ns::sendMessage(sheet.TWSidebar1().handle(), "frame").toRectF();
        const QRectF frame = kx::ns::sendMessage(box, "frame").toRectF();
        // The origin moves down by 1 and the height grows by 1, so the top edges still meet: a
        // sidebar at 10 and 300 high gives a box at 9 and 301 high, both ending at 310.
        EXPECT_EQ(frame, QRectF(0, sidebar.y() - 1, sheet.width(), sidebar.height() + 1));

        // What the box paints: its fill inside, its border along the edge.
        const auto colours = [&] {
            sheet.Refresh();
            run(40);
            const QImage painted = kx::ui::appkit::viewOfHandle(box)->grab().toImage();
            // The first sample lies halfway across and 5 pixels down, clear of the border; the
            // second lies on the left edge, where the border is drawn.
            return std::pair{painted.pixelColor(painted.width() / 2, 5), painted.pixelColor(0, painted.height() / 2)};
        };
        // Taken before any switch, as the reference for both the dark colours and the return to
        // light.
        const auto light = colours();
        EXPECT_TRUE(near(light.first, colourOf(alternating(0))));
        // The note takes the secondary label colour as the sidebar paints.
        EXPECT_EQ(sheet.systemRootsNote().widget()->palette().color(QPalette::WindowText),
                  kx::ui::toQColor(macOSThemeColors::labelSecondaryColor));
        // A theme switch of the system, then the sheet's own dark appearance
        // (Option with the report button): the box follows both.
        auto global = kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"));
        // The order matters. The system switch is undone, so the sheet's own switch starts from
        // light again; that one has no undo and therefore has to come last.
        const struct {
            const char* name;
            std::function<void()> darken;
            std::function<void()> undo;
        } switches[] = {
            {"the system",
             [&] {
                 // Writing the preference does not change the theme by itself; refresh() makes it
                 // take the new value, and the same goes for the way back.
                 ASSERT_TRUE(global->setObject(kx::ns::String::make(QStringLiteral("Dark")), QStringLiteral("AppleInterfaceStyle")));
                 ASSERT_TRUE(kx::ui::Theme::instance().refresh());
             },
             [&] {
                 (void)global->removeObjectForKey(QStringLiteral("AppleInterfaceStyle"));
                 ASSERT_TRUE(kx::ui::Theme::instance().refresh());
             }},
            {"the sheet",
             [&] {
                 // Option is held just for this push. Left down, it would also apply to the Cancel
                 // push at the end.
                 kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
                 sheet.reportButton().Push();
                 kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
             },
             nullptr},
        };
        for (const auto& s : switches) {
            SCOPED_TRACE(s.name);
            s.darken();
            const auto dark = colours();
            // The fill has to become darker, measured by its grey value. For the border it is
            // enough that its colour changes.
            EXPECT_LT(qGray(dark.first.rgb()), qGray(light.first.rgb()));
            EXPECT_NE(dark.second, light.second);
            // An entry made with nullptr is an empty function, which tests as false and must not
            // be called.
            if (s.undo) {
                s.undo();
                EXPECT_EQ(colours(), light);
            }
        }
        sheet.cancelButton().Push();
    });
}

} // namespace
