// The identity selector sheet on its own, over keychains made from the
// certificate kit: the team list's rows, the row selected after a fill, what
// Select and Cancel hand back, the stored size, refills on reactivation and on
// the full-colour setting, and the authority check's badge.
#include "tests/app/document/header/IdentitySheetFixture.h"

#include "app/document/identity/authorityCertCheck.h"
#include "app/document/identity/identitySelectorWindow2021.h"
#include "app/document/identity/ncdTitleRow.h"

#include "app/controls/lists/TWSourceList.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/services/SecurityInterfaceImages.h"
#include "app/core/services/icons.h"
#include "shared/document/DocumentHelpViewer.h"
#include "shared/kit/NotificationBus.h"
#include "shared/signing/codesigningTeam.h"
#include "shared/signing/signingTools.h"

#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/kernel/InputState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTest>

#include <functional>

namespace {

using Sheet = identitySelectorWindow2021;
// The sheet's own defaults key as a QString, so that the size cases read, write and remove the
// very entry the sheet uses. The fixture's TearDown removes it too, so a stored size does not
// reach the next case.
const QString kSizeKey = QString::fromLatin1(Sheet::kSizeKey);

// The protected delivery, for the cases no keychain can make.
class OpenSheet : public Sheet {
public:
    using Sheet::authorityCertCheck_UserInterfaceUpdate;
    using Sheet::Event_Activate;
    using Sheet::Event_Deactivate;
    // Counts the results that reach the sheet's handler, then lets the base class apply them so
    // that the badge still changes. The count is not the same as the number of signals from the
    // thread: a result dropped on the way raises the signal but leaves applied as it was.
    void authorityCertCheck_UserInterfaceUpdate(const QList<kx::Dictionary>& updates) override
    {
        ++applied;
        Sheet::authorityCertCheck_UserInterfaceUpdate(updates);
    }
    int applied = 0;
};

// Drives the sheet in two ways: choose runs it modally over the fixture's window, while the cases
// that look only at the list make an OpenSheet and call updateTeamSelector without showing it.
class IdentityWindowTest : public kxtest::IdentitySheetTest {
protected:
    // Shows a new sheet for `team`; `script` runs while it is up and must close it.
    bool choose(std::shared_ptr<codesigningTeam>& team, const std::function<void(OpenSheet&)>& script)
    {
        OpenSheet sheet;
        // The script has to be registered before selectTeam is called, because selectTeam comes
        // back only when the sheet has closed, and closing it is the script's task.
        interaction().whenModal([&](QWidget*) { script(sheet); });
        return sheet.selectTeam(team, *window);
    }
    // Turns the list into one string per row, so that a whole list compares at once. A header gets
    // "#", a row that cannot be selected "!", and a tag follows "=", as in "Sample Dev
    // Ltd=A1B2C3D4E5". The header test comes first, so a header reads "#" whether or not it is
    // selectable.
    static QStringList rows(const Sheet& sheet)
    {
        QStringList texts;
        TWSourceList& list = sheet.teamSelector();
        for (int i = 0; i < list.rowCount(); ++i) {
            auto record = list.rowAttributes(i);
            const QString mark = record->isHeader() ? QStringLiteral("#") : record->unselectable ? QStringLiteral("!") : QString();
            const QString tag = list.rowTag(i).toString();
            // The authority row's tag is left out, so that row compares as its plain text and what
            // follows "=" is a team identifier.
            texts << mark + list.cell(i, 0) + (tag.isEmpty() || tag == QLatin1String(Sheet::kAuthorityTag) ? QString() : u'=' + tag);
        }
        return texts;
    }
    // Gives the first row whose text matches exactly, or -1. The identifier suffix is part of the
    // text: once two teams share a name, "Sample Dev Ltd" alone finds nothing, and the caller must
    // ask for "Sample Dev Ltd (A1B2C3D4E5)".
    static int rowOf(const Sheet& sheet, const QString& text)
    {
        for (int i = 0; i < sheet.teamSelector().rowCount(); ++i)
            if (sheet.teamSelector().cell(i, 0) == text)
                return i;
        return -1;
    }
    // Waits (real time) for the check's delivery.
    static bool badged(const Sheet& sheet, bool expected)
    {
        TWSourceList& list = sheet.teamSelector();
        // Looks up to 300 times, 10 ms apart, so it gives up after about three seconds. qWait
        // keeps the event loop turning between looks, so queued deliveries can come in.
        for (int i = 0; i < 300; ++i) {
            const int last = list.rowCount() - 1;
            // Both parts are needed. A list just filled has no badge before the check has ended,
            // so for expected == false the badge alone would pass too early. The last row is the
            // authority row; an empty list counts as having no badge.
            if ((last >= 0 && list.rowBadge(last) != nullptr) == expected && !sheet.authorityCheck().isRunning())
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    // The name is the same whatever the identifier, which lets a case tell this object from one
    // the sheet made: for B2C3D4E5F6 the keychain's certificate says "Other Works Inc", not
    // "Sample Dev Ltd".
    static std::shared_ptr<codesigningTeam> team(const QString& id, const QString& name = QStringLiteral("Sample Dev Ltd"))
    {
        auto made = codesigningTeam::create();
        made->ID = id;
        made->name = name;
        return made;
    }
};

// ---- the team list ----

TEST_F(IdentityWindowTest, TheListHoldsOneRowPerTeamBetweenItsHeaders)
{
    // The rows around the teams are the same in each case, so a case lists only its middle part,
    // in the notation of rows().
    const QStringList head = {QStringLiteral("Do not code sign"), QStringLiteral("#Code signing teams")};
    const QStringList tail = {QStringLiteral("#Other"), QStringLiteral("Authority Certificates")};
    const struct {
        const char* name;
        QStringList identities;
        QStringList teams;
    } cases[] = {
        {"no certificates", {}, {QStringLiteral("!\u26A0\uFE0F No Identities found")}},
        {"two teams, sorted by name",
         {"developer-id-application", "team2-developer-id-application"},
         {QStringLiteral("Other Works Inc=B2C3D4E5F6"), QStringLiteral("Sample Dev Ltd=A1B2C3D4E5")}},
        {"a shared name carries the identifiers",
         {"developer-id-application", "same-name-developer-id-application", "team2-developer-id-application"},
         {QStringLiteral("Other Works Inc=B2C3D4E5F6"), QStringLiteral("Sample Dev Ltd (A1B2C3D4E5)=A1B2C3D4E5"),
          QStringLiteral("Sample Dev Ltd (C3D4E5F6A7)=C3D4E5F6A7")}},
        {"two organisation names: the first sorted one names the team",
         {"developer-id-application", "renamed-developer-id-application"},
         {QStringLiteral("Sample Dev Ltd=A1B2C3D4E5")}},
        {"identifiers differing in case are one team",
         {"developer-id-application", "lowercase-apple-distribution"},
         {QStringLiteral("Sample Dev Ltd=A1B2C3D4E5")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keychain(c.identities);
        OpenSheet sheet;
        sheet.updateTeamSelector();
        EXPECT_EQ(rows(sheet), head + c.teams + tail);
        // No team has been chosen on a new sheet, so the fill falls back to the first row and page
        // 0, which belongs to "Do not code sign". Team rows and the authority row show page 1.
        EXPECT_EQ(sheet.teamSelector().listIndex(), 0);
        EXPECT_EQ(sheet.PagePanel1().value(), 0);
        EXPECT_EQ(sheet.dontCodeSignLabel().text(), Sheet::dontCodeSignText());
    }
}

TEST_F(IdentityWindowTest, RowIconsFollowTheFullColourSetting)
{
    keychain({"developer-id-application"});
    for (const bool fullColour : {false, true}) {
        SCOPED_TRACE(fullColour ? "full colour" : "tinted");
        (void)kx::ns::UserDefaults::standard().setBool(fullColour, QStringLiteral("Tarnkit.fullColorIconsUse"));
        // Makes sure the setting has taken effect before a sheet is built; otherwise the icons
        // would be compared with the wrong half of the expectations.
        ASSERT_EQ(Tarnkit::fullColorToolbarIconsShouldUse(), fullColour);
        OpenSheet sheet;
        sheet.updateTeamSelector();
        TWSourceList& list = sheet.teamSelector();
        const int team = rowOf(sheet, QStringLiteral("Sample Dev Ltd"));
        const int authority = list.rowCount() - 1;
        // The cast gives null both for a row without a picture and for a picture of another type.
        // The ASSERT in the loop below stops the test before such a null is used.
        const auto image = [&](int row) { return dynamic_cast<kx::ui::appkit::NSImage*>(list.rowAttributes(row)->NSImage()); };
        for (const int row : {0, team, authority}) {
            ASSERT_NE(image(row), nullptr) << row;
            EXPECT_EQ(list.rowAttributes(row)->iconColor,
                      fullColour ? TWSourceListAttributes::natural : TWSourceListAttributes::listColor) << row;
        }
        // Row 1 is the "Code signing teams" header, which has no icon with either setting.
        EXPECT_EQ(list.rowAttributes(1)->NSImage(), nullptr);
        if (fullColour) {
            // The shared stop picture itself, fetched anew at each call.
            EXPECT_EQ(image(0)->name(), dynamic_cast<kx::ui::appkit::NSImage*>(icons::stop())->name());
            EXPECT_FALSE(image(0)->isTemplate());
            // These two are compared by pointer, so their accessors must hand out the same object
            // at each call, unlike the stop picture, which is compared by name.
            EXPECT_EQ(list.rowAttributes(team)->NSImage(), icons::keychainCertificateStackSmall());
            EXPECT_EQ(list.rowAttributes(authority)->NSImage(), icons::keychainCertificateRoot());
        } else {
            // A tinted copy; the shared stop picture stays untouched.
            EXPECT_NE(list.rowAttributes(0)->NSImage(), icons::stop());
            EXPECT_TRUE(image(0)->isTemplate());
            // Template is a property of the picture object. Setting it on the shared one would
            // tint the stop sign wherever else that object is shown, so the mark may only be on
            // the row's copy.
            EXPECT_FALSE(dynamic_cast<kx::ui::appkit::NSImage*>(icons::stop())->isTemplate());
            // Tinted, the team row and the authority row share one symbol; in full colour each has
            // a picture of its own.
            EXPECT_EQ(image(team)->symbolName(), QStringLiteral("lock.rectangle.stack"));
            EXPECT_EQ(image(authority)->symbolName(), QStringLiteral("lock.rectangle.stack"));
        }
    }
}

TEST_F(IdentityWindowTest, AFillSelectsTheRowOfTheTeamChosenLast)
{
    keychain({"developer-id-application", "team2-developer-id-application"});
    OpenSheet sheet;
    sheet.updateTeamSelector();
    TWSourceList& list = sheet.teamSelector();
    // The cases run in this order on one sheet and build on each other. The second expects "Other
    // Works Inc" because the first chose it: picking "Do not code sign" in the list does not clear
    // the remembered team, so the refill goes back to it.
    const struct {
        const char* name;
        QString choose;   // the row the user picks before the refill
        QString selected; // the row selected after it
        int page;
    } cases[] = {
        {"a team row", QStringLiteral("Other Works Inc"), QStringLiteral("Other Works Inc"), 1},
        {"the first row keeps the team chosen before", QStringLiteral("Do not code sign"), QStringLiteral("Other Works Inc"), 1},
        {"the authority row", QStringLiteral("Authority Certificates"), QStringLiteral("Authority Certificates"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list.setListIndex(rowOf(sheet, c.choose));
        sheet.updateTeamSelector();
        // The row is looked up again after the refill, since the rows have been rebuilt and an
        // index from before need not hold.
        EXPECT_EQ(list.listIndex(), rowOf(sheet, c.selected));
        EXPECT_EQ(sheet.PagePanel1().value(), c.page);
        // The authority row shows page 1 as a team does, but names no team that could be handed
        // back, so Select is off there.
        EXPECT_EQ(sheet.selectButton().enabled(), c.selected != QStringLiteral("Authority Certificates"));
    }
}

TEST_F(IdentityWindowTest, SelectAndCancelHandBackTheChoice)
{
    keychain({"developer-id-application", "same-name-developer-id-application", "team2-developer-id-application"});
    const struct {
        const char* name;
        QString given;    // empty: none handed in
        QString row;      // empty: Cancel
        bool changed;
        QString id;       // empty: none
        QString teamName;
    } cases[] = {
        {"cancel", QStringLiteral("B2C3D4E5F6"), {}, false, QStringLiteral("B2C3D4E5F6"), QStringLiteral("Sample Dev Ltd")},
        {"the same team: a new object", QStringLiteral("B2C3D4E5F6"), QStringLiteral("Other Works Inc"), true,
         QStringLiteral("B2C3D4E5F6"), QStringLiteral("Other Works Inc")},
        {"a shared name keeps its suffix", {}, QStringLiteral("Sample Dev Ltd (C3D4E5F6A7)"), true,
         QStringLiteral("C3D4E5F6A7"), QStringLiteral("Sample Dev Ltd (C3D4E5F6A7)")},
        {"first row with a team", QStringLiteral("B2C3D4E5F6"), QStringLiteral("Do not code sign"), true, {}, {}},
        {"first row without a team", {}, QStringLiteral("Do not code sign"), false, {}, {}},
        {"a team without a row: the first row", QStringLiteral("ZZZZZZZZZZ"), QStringLiteral("="), true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<codesigningTeam> given = c.given.isEmpty() ? nullptr : team(c.given);
        // The second pointer keeps the original object alive after the sheet has replaced the
        // first one. The comparisons at the end of the loop therefore cannot be misled by a new
        // object at a freed address.
        std::shared_ptr<codesigningTeam> held = given;
        const bool changed = choose(held, [&](OpenSheet& sheet) {
            if (c.row.isEmpty()) {
                sheet.cancelButton().Push();
                return;
            }
            // "=" leaves the selection as the fill made it. ZZZZZZZZZZ belongs to no certificate,
            // so the fill selects row 0, and Select then clears the team: the result is true with
            // no identifier.
            if (c.row != QStringLiteral("="))
                sheet.teamSelector().setListIndex(rowOf(sheet, c.row));
            else
                EXPECT_EQ(sheet.teamSelector().listIndex(), 0);
            sheet.selectButton().Push();
        });
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(held ? held->ID : QString(), c.id);
        if (held) {
            EXPECT_EQ(held->name, c.teamName);
        }
        // The return value and the pointer go together. False leaves the caller's object in place,
        // also when none was given and none was chosen. True either clears it or puts a new object
        // there, even if the identifier is the same.
        if (!changed) {
            EXPECT_EQ(held, given);
        } else if (held) {
            EXPECT_NE(held, given);
        }
    }
}

// A window manager shows a sheet's title: it names the sheet's purpose, and
// nothing reads "Untitled" on the "Do not code sign" page.
TEST_F(IdentityWindowTest, TheSheetAndItsDoNotCodeSignPageSayWhatTheyAre)
{
    keychain({"developer-id-application"});
    std::shared_ptr<codesigningTeam> held;
    choose(held, [&](OpenSheet& sheet) {
        EXPECT_EQ(sheet.title(), QStringLiteral("Select Signing Identity"));
        EXPECT_EQ(sheet.dontCodeSignTitle().Title(), QStringLiteral("Do not code sign"));
        EXPECT_EQ(sheet.dontCodeSignTitle().subTitle(), QString());
        sheet.cancelButton().Push();
    });
}

TEST_F(IdentityWindowTest, TheSizeIsKeptBetweenUses)
{
    keychain({"developer-id-application"});
    auto& defaults = kx::ns::UserDefaults::standard();
    // The minimum is 700 by 400. A stored 812 by 533 is above it and is kept, while 640.9 by 300
    // is raised on both sides. "junk" gives no size and so ends at the minimum, not at the 700 by
    // 450 used when nothing is stored.
    const struct {
        const char* stored;   // nullptr: nothing stored
        int width;
        int height;
    } cases[] = {
        {nullptr, 700, 450},
        {"{{0, 0}, {812, 533}}", 812, 533},
        {"{{0, 0}, {640.9, 300}}", 700, 400},   // below the minimum: raised
        {"junk", 700, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        // Each pass sets or removes the entry first, because closing the sheet in the pass before
        // has stored a size there.
        if (c.stored)
            (void)defaults.setString(QString::fromLatin1(c.stored), kSizeKey);
        else
            (void)defaults.removeObjectForKey(kSizeKey);
        std::shared_ptr<codesigningTeam> held;
        QSize shown;
        choose(held, [&](OpenSheet& sheet) {
            shown = {sheet.width(), sheet.height()};
            sheet.cancelButton().Push();
        });
        EXPECT_EQ(shown, QSize(c.width, c.height));
        // Cancel stores the size as well, and in a normal form: after "junk" the entry reads "{{0,
        // 0}, {700, 400}}".
        EXPECT_EQ(defaults.stringForKey(kSizeKey), QStringLiteral("{{0, 0}, {%1, %2}}").arg(c.width).arg(c.height));
    }
}

TEST_F(IdentityWindowTest, ReactivationAndTheIconSettingRefillTheList)
{
    keychain({"developer-id-application"});
    std::shared_ptr<codesigningTeam> held = team(QStringLiteral("A1B2C3D4E5"));
    choose(held, [&](OpenSheet& sheet) {
        EXPECT_FALSE(sheet.needsRefreshing());
        // The icon setting refills, keeping the team (before any deactivation,
        // so that no activation refills instead).
        keychain({"developer-id-application", "same-name-developer-id-application"});
        // The keychain now has two teams named "Sample Dev Ltd", so a refill shows itself in the
        // text of the selected row, which gains its identifier.
        twNotificationCenter::send(QString::fromLatin1(Sheet::kFullColorIconsNotification));
        run(40);
        EXPECT_FALSE(sheet.needsRefreshing());
        EXPECT_EQ(sheet.teamSelector().cell(sheet.teamSelector().listIndex(), 0),
                  QStringLiteral("Sample Dev Ltd (A1B2C3D4E5)"));
        // The first activation refreshes nothing; after a deactivation every one does.
        keychain({"developer-id-application", "team2-developer-id-application"});
        // The keychain has changed again, but the sheet has not been deactivated yet. The new team
        // must therefore still be absent after this call.
        sheet.Event_Activate();
        EXPECT_EQ(rowOf(sheet, QStringLiteral("Other Works Inc")), -1);
        sheet.Event_Deactivate();
        EXPECT_TRUE(sheet.needsRefreshing());
        sheet.Event_Activate();
        EXPECT_NE(rowOf(sheet, QStringLiteral("Other Works Inc")), -1);
        // The second team of that name is gone, and the suffix with it. The selection stayed on
        // the team although its row's text changed, so it follows the identifier and not the text.
        EXPECT_EQ(sheet.teamSelector().cell(sheet.teamSelector().listIndex(), 0), QStringLiteral("Sample Dev Ltd"));
        sheet.cancelButton().Push();
    });
}

TEST_F(IdentityWindowTest, TheReportAndHelpButtons)
{
    keychain({"developer-id-application", "team2-developer-id-application"});
    QStringList shown;   // title, then text
    QStringList pages;
    // This hook and the page opener outlive the test and capture its local lists by reference.
    // Both are reset at the end, so that a later test does not write into variables that no longer
    // exist.
    WindowRegistry::instance().log.show = [&](const QString& title, const QString& text) { shown << title << text; };
    DocumentHelpViewer::setPageOpener([&](const QString& page) { pages << page; });
    // The report for no team is the yardstick: one that differs from it has marked a team's
    // certificates. It is taken once, since the keychain stays the same through the cases.
    const QString noTeam = signingTools::codesigningDiagnostics(nullptr);
    const struct {
        const char* name;
        QString row;
        bool option;
        bool withTeam;   // the report marks the team's certificates
    } cases[] = {
        {"do not code sign", QStringLiteral("Do not code sign"), false, false},
        {"the authority row", QStringLiteral("Authority Certificates"), false, false},
        {"a team row", QStringLiteral("Sample Dev Ltd"), false, true},
        {"option: dark, no report", QStringLiteral("Sample Dev Ltd"), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        std::shared_ptr<codesigningTeam> held;
        choose(held, [&](OpenSheet& sheet) {
            sheet.teamSelector().setListIndex(rowOf(sheet, c.row));
            // The key has to be down while the button is pushed, and is released straight after so
            // that neither Cancel nor the next case sees it.
            kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, c.option);
            sheet.reportButton().Push();
            kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
            // With Option held, the button switches the sheet to the dark appearance instead of
            // showing a report. An empty name means that no appearance has been set.
            EXPECT_EQ(sheet.appearanceName(), c.option ? QStringLiteral("NSAppearanceNameDarkAqua") : QString());
            sheet.cancelButton().Push();
        });
        if (c.option) {
            EXPECT_TRUE(shown.isEmpty());
            continue;
        }
        // One report adds two entries, its title and its text. The size is asserted before the
        // entries are read.
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[0], QStringLiteral("Code signing diagnostics"));
        EXPECT_EQ(shown[1] != noTeam, c.withTeam);
    }
    std::shared_ptr<codesigningTeam> held;
    choose(held, [&](OpenSheet& sheet) {
        sheet.certificateHelp().Push();
        EXPECT_TRUE(sheet.isOpen());
        sheet.cancelButton().Push();
    });
    // Exactly one page, so the report button in the cases above opened none.
    EXPECT_EQ(pages, QStringList{QStringLiteral("interface/identitySelector.html")});
    WindowRegistry::instance().log.show = nullptr;
    DocumentHelpViewer::setPageOpener(nullptr);
}

// ---- the authority check ----

// openssl's verdict on the kit certificate against the kit's root alone.
bool opensslTrusts(const QString& name)
{
    const QString kit = kxtest::fixture(QStringLiteral("certs"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("verify"), QStringLiteral("-CAfile"), kit + QStringLiteral("/root-ca.pem"),
                                              kit + u'/' + name + QStringLiteral(".pem")});
    openssl.waitForFinished();
    // An exit code has a meaning only after a normal exit, so both are tested. openssl's verify
    // ends with 0 when the chain up to the given root holds.
    return openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
}

TEST_F(IdentityWindowTest, TheCheckCountsUntrustedAndMissingAuthorities)
{
    // The login keychain always holds the kit's developer-id-ca and wwdr-ca
    // (an older issue than the one expected).
    const struct {
        const char* name;
        QStringList added;
        bool noKeychain;
        int count;
    } cases[] = {
        {"the expected issue missing", {}, false, 1},
        {"all in place", {"wwdr-ca-current"}, false, 0},
        {"an untrusted Developer ID intermediate", {"wwdr-ca-current", "developer-id-ca-unanchored"}, false, 1},
        {"no keychain: both missing", {}, true, 2},
    };
    // With nothing added, the Developer ID authority is in order and the expected issue of the
    // other is missing: 1. Adding wwdr-ca-current gives 0. The unanchored intermediate beside it
    // is one untrusted authority: 1. Without a keychain both are missing: 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keychain({"developer-id-application"}, c.added);
        if (c.noKeychain) {
            const QString login = kx::security::KeychainSearchList::loginKeychainPath();
            // The login keychain is a directory here. Its absence is asserted too, because a
            // keychain left in place would give 1 instead of 2.
            ASSERT_TRUE(QDir(login).removeRecursively() && !QFileInfo::exists(login));
        }
        EXPECT_EQ(authorityCertCheck::countProblems(), c.count);
        // The same count is then followed through a sheet: the fill starts the check by itself,
        // and a count above zero must end as a badge on the last row.
        OpenSheet sheet;
        sheet.updateTeamSelector();
        ASSERT_TRUE(badged(sheet, c.count > 0));
    }
    // The verdicts the counts rest on, as openssl gives them.
    EXPECT_TRUE(opensslTrusts(QStringLiteral("wwdr-ca")));
    EXPECT_TRUE(opensslTrusts(QStringLiteral("wwdr-ca-current")));
    EXPECT_TRUE(opensslTrusts(QStringLiteral("developer-id-ca")));
    EXPECT_FALSE(opensslTrusts(QStringLiteral("developer-id-ca-unanchored")));
}

TEST_F(IdentityWindowTest, TheLastDeliveredCountDecidesTheBadge)
{
    keychain({});
    OpenSheet sheet;
    sheet.updateTeamSelector();
    // The kit's keychain lacks one expected authority, so the real check sets a badge first.
    // Waiting until that check has stopped also keeps its result from arriving among the scripted
    // ones.
    ASSERT_TRUE(badged(sheet, true));
    TWSourceList& list = sheet.teamSelector();
    const int last = list.rowCount() - 1;
    const auto count = [](qint64 n) {
        kx::Dictionary d;
        d.setValue(QStringLiteral("errorCount"), n);
        return d;
    };
    const auto other = [] {
        kx::Dictionary d;
        d.setValue(QStringLiteral("something"), 3);
        return d;
    };
    // Each case starts from the badge the one before it left, so the order matters: "nothing
    // delivered" keeps the badge that count(2) has just set.
    const struct {
        const char* name;
        QList<kx::Dictionary> updates;
        bool badge;
    } cases[] = {
        {"none with the key: unchanged", {other()}, true},
        {"0 removes the badge", {count(0)}, false},
        {"the last one wins", {count(5), count(0), count(2)}, true},
        {"nothing delivered: unchanged", {}, true},
        {"the last one wins, removing", {count(3), other(), count(0)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the last entry with an errorCount decides. 5, 0, 2 ends with a badge; 3, an entry
        // without the key, 0 ends without one.
        sheet.authorityCertCheck_UserInterfaceUpdate(c.updates);
        EXPECT_EQ(list.rowBadge(last) != nullptr, c.badge);
    }
    // Grouped by the user's locale: wider than a short count.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    sheet.authorityCertCheck_UserInterfaceUpdate({count(1)});
    // The number is not read back from the badge, so its width stands for it: "1,234" has to come
    // out wider than "1".
    const int narrow = list.rowBadge(last)->Width();
    sheet.authorityCertCheck_UserInterfaceUpdate({count(1234)});
    EXPECT_GT(list.rowBadge(last)->Width(), narrow);
    EXPECT_EQ(QLocale().toString(qint64(1234)), QStringLiteral("1,234"));
    QLocale::setDefault(QLocale::c());
}

TEST_F(IdentityWindowTest, TwoFillsDuringOneRunDeliverOneResult)
{
    keychain({"developer-id-application"});
    OpenSheet sheet;
    int delivered = 0;
    // delivered counts what the thread sends and sheet.applied what the sheet accepts; the
    // difference is the result that was dropped.
    QObject::connect(&sheet.authorityCheck(), &kx::Thread::userInterfaceUpdate, [&] { ++delivered; });
    int finished = 0;
    QObject::connect(&sheet.authorityCheck(), &kx::Thread::finished, [&] { ++finished; });
    // The first fill starts a run. The other two come while it is pending and together ask for one
    // more run, not one each.
    sheet.updateTeamSelector();
    sheet.updateTeamSelector();
    sheet.updateTeamSelector();
    for (int i = 0; i < 300 && finished < 2; ++i)
        QTest::qWait(10);
    // A little longer than needed, so that a third run or a late delivery would still show up in
    // the exact counts below.
    QTest::qWait(50);
    // The first run and the one the refills asked for: the first one's count
    // is dropped, the second one badges.
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(sheet.applied, 1);
    EXPECT_NE(sheet.teamSelector().rowBadge(sheet.teamSelector().rowCount() - 1), nullptr);
}

TEST_F(IdentityWindowTest, ADeliveryAfterCloseIsDropped)
{
    keychain({"developer-id-application"});
    OpenSheet sheet;
    int finished = 0;
    QObject::connect(&sheet.authorityCheck(), &kx::Thread::finished, [&] { ++finished; });
    sheet.updateTeamSelector();
    // Closed right after the fill, before the test waits, so the check's result comes to a sheet
    // that is already closed.
    sheet.Close();
    for (int i = 0; i < 300 && finished < 1; ++i)
        QTest::qWait(10);
    // The check still runs to its end. Without this line, applied == 0 would also hold for a check
    // that never ran.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(sheet.applied, 0);
}

// ---- pictures ----

TEST_F(IdentityWindowTest, Screenshots)
{
    keychain({"developer-id-application", "team2-developer-id-application"});
    auto global = kx::ns::UserDefaults::make(QStringLiteral(".GlobalPreferences"));
    // Light has to come first: the dark turn writes a global preference, which a light turn after
    // it would still find.
    for (const bool dark : {false, true}) {
        // The system's dark appearance, as the user chooses it.
        if (dark) {
            ASSERT_TRUE(global->setObject(kx::ns::String::make(QStringLiteral("Dark")), QStringLiteral("AppleInterfaceStyle")));
            ASSERT_TRUE(kx::ui::Theme::instance().refresh());
            macOSThemeColors::needsUpdating = true;
        }
        for (const char* row : {"Sample Dev Ltd", "Authority Certificates", "Do not code sign"}) {
            std::shared_ptr<codesigningTeam> held = team(QStringLiteral("A1B2C3D4E5"));
            choose(held, [&](OpenSheet& sheet) {
                sheet.teamSelector().setListIndex(rowOf(sheet, QString::fromLatin1(row)));
                // The result is not used. The wait is there so that the picture includes the
                // badge, which this keychain's missing authority brings about.
                badged(sheet, true);
                // The rows fade in.
                run(1000);
                // The row's text becomes part of the file name, as in
                // "identity-window-sample-dev-ltd" and, in the dark turn,
                // "identity-window-sample-dev-ltd-dark".
                const QString name = QStringLiteral("identity-window-%1%2")
                                         .arg(QString::fromLatin1(row).toLower().replace(u' ', u'-'),
                                              dark ? QStringLiteral("-dark") : QString());
                EXPECT_TRUE(hasContent(screenshot(sheet.widget(), name)));
                sheet.cancelButton().Push();
            });
        }
    }
}

} // namespace
