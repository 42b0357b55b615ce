// The header's selector of team and channel over keychains made from the
// certificate kit: the status of each channel, the layout under the chosen
// channel, activation, the question before the development channel, the
// setters the window calls, the pop-up of teams, the options menu and its
// announcements, and the identity selector sheet answered by script.
#include "tests/app/controls/views/ItemViewFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/SigningKeychain.h"
#include "tests/shared/signing/SigningFixtures.h"

#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/core/channels/channelDisplayInfo.h"
#include "app/document/identity/identitySelectorWindow2021.h"

#include "app/controls/lists/TWSourceList.h"
#include "app/controls/wrappers/TWControlAnimator.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/services/SecurityInterfaceImages.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/NotificationBus.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/codesigningTeam.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <optional>

namespace {

using Selector = IdentitySelectorV14pte3;
// While this preference is true, a click on the development channel selects it without asking,
// unless Option is held.
const QString kIgnore = QString::fromLatin1(Selector::kInternalReleaseIgnoreKey);
const QString kTeam = QStringLiteral("A1B2C3D4E5");

// The cases prepare the keychain first, then open a selector, then set its team. The handlers of
// each opened selector add to the same two counters, so a case sets them to zero just before the
// step it measures.
class IdentitySelectorTest : public kxtest::ItemViewTest {
protected:
    void SetUp() override
    {
        // The base class goes first, because the lines after it already use what the fixture
        // provides, such as its clock.
        ItemViewTest::SetUp();
        // The kit's certificates were made today: the clock reads today too.
        clock.advanceMilliseconds(QDateTime::currentMSecsSinceEpoch() - clock.wallMilliseconds());
        SecurityInterfaceImages::install();
    }
    void TearDown() override
    {
        // The options menu, the question's check box and the sheet write preferences that would
        // outlive the case. They are removed, not reset, because several cases begin with an
        // absent key.
        auto& defaults = kx::ns::UserDefaults::standard();
        for (const char* key : {"dialog.internalRelease.ignore", "identitySelectorV14.fading", "channelDisplayInfo.useAppleNames",
                                "Tarnkit.fullColorIconsUse", "identitySelector2021Size"})
            (void)defaults.removeObjectForKey(QString::fromLatin1(key));
        ItemViewTest::TearDown();
    }

    // The keychain: the kit's identities (with keys) and certificates alone.
    void keychain(const QStringList& identities, const QStringList& certificatesOnly = {})
    {
        // A new login keychain each time: nothing left from the case before.
        ASSERT_EQ(kxtest::reinstallSigningKeychain(kxtest::fixture(QStringLiteral("certs")), identities, certificatesOnly),
                  QString());
    }
    // A selector opened in the shown window, counting its events.
    Selector& open(std::shared_ptr<kx::ui::Window> in = {})
    {
        kx::ui::Window& target = in ? *in : *window;
        // The window takes ownership of the selector. The returned reference is good only as long
        // as that window lives, so it must not be used once a case has replaced the window.
        auto* selector = target.addControl(std::make_unique<Selector>());
        // The positions expected below depend on this height of 126: a two-line message under the
        // last button starts at 98 and ends at 98 + 28 = 126.
        selector->setFrame(10, 10, 222, 126);
        selector->channelChanged.attach([this](Selector&) { ++channelEvents; });
        selector->teamChanged.attach([this](Selector&) { ++teamEvents; });
        target.Show();
        QApplication::processEvents();
        return *selector;
    }
    // Each call makes a new object, so two teams with the same identifier are still different
    // pointers. The setter's case relies on that to see which object was kept. The identifier is
    // set before update() runs.
    static std::shared_ptr<DocumentSigningTeam> team(const QString& id = kTeam)
    {
        auto made = codesigningTeam::create();
        made->ID = id;
        made->name = QStringLiteral("Sample Dev Ltd");
        made->update();
        return std::make_shared<Security::DocumentTeam>(made);
    }
    static std::shared_ptr<codesigningTeam> signing(const Selector& s)
    {
        // Needs a selector whose team is set and was made by team(): the cast is unchecked, and
        // its result is dereferenced at once.
        return std::static_pointer_cast<Security::DocumentTeam>(s.team())->team();
    }
    static QWidget* native(const kx::ui::Control& control) { return control.widget(); }
    // Long enough for a fade to end.
    void settle() { run(600); }

    int channelEvents = 0;
    int teamEvents = 0;
};

// The cases compare the result by address with the pictures a selector shows, so the same name has
// to give the same object each time.
kx::ns::Object* named(const char* name)
{
    return AppKit::NSImage_withName(QString::fromLatin1(name));
}

// ---- status of a channel ----

TEST_F(IdentitySelectorTest, ChannelStatusFollowsTheCertificatesOfTheChannel)
{
    // The values index the array of pictures in the loop below, so the two orders must stay the
    // same.
    enum Icon { Available, Partial, Problem };
    // The channel numbers are 1 for the website, 2 for the store and 8 for development. The text
    // is a function because the dates and status messages are known only once the team has been
    // made from the keychain.
    struct Case {
        const char* name;
        QStringList identities, certificatesOnly;
        std::uint64_t channel;
        Icon icon;
        // The expected text from the team's proxies.
        std::function<QString(const codesigningTeam&)> text;
    };
    // Dereferences the expiry date, so it is used only in cases whose keychain holds that
    // certificate.
    const auto validUntil = [](const std::shared_ptr<certificateProxy>& p) {
        return QStringLiteral("Valid until ") + Tarnkit::abbreviatedDate(*p->expiryDate);
    };
    const auto missing = [](const std::shared_ptr<certificateProxy>& p) {
        return QStringLiteral("Missing ") + p->shortName + QStringLiteral(" certificate");
    };
    // For the store the installer is looked at after the application. A valid installer replaces
    // an "Expires on" text but not a "Missing" one, and a missing installer replaces both. The
    // picture keeps the worse state, so in the fourth case a Partial picture stands beside a
    // "Valid until" text.
    const QList<Case> cases = {
        {"website valid", {"developer-id-application"}, {}, 1, Available,
         [&](const codesigningTeam& t) { return validUntil(t.developerIDApplication); }},
        {"website expiring", {"expiring-soon"}, {}, 1, Partial,
         [](const codesigningTeam& t) {
             return QStringLiteral("Expires on ") + Tarnkit::abbreviatedDate(*t.developerIDApplication->expiryDate);
         }},
        {"store without its application certificate", {"mac-installer-distribution"}, {}, 2, Problem,
         [&](const codesigningTeam& t) { return missing(t.appStoreApplication); }},
        {"store: the installer's validity replaces the expiring application's",
         {"expiring-apple-distribution", "mac-installer-distribution"}, {}, 2, Partial,
         [&](const codesigningTeam& t) { return validUntil(t.appStoreInstaller); }},
        {"store without either: the installer comes last", {}, {}, 2, Problem,
         [&](const codesigningTeam& t) { return missing(t.appStoreInstaller); }},
        {"development expired", {"expired-apple-development"}, {}, 8, Problem,
         [](const codesigningTeam& t) { return t.appStoreDebugging->statusMessage; }},
        {"development without its key", {}, {"apple-development"}, 8, Problem,
         [](const codesigningTeam& t) { return t.appStoreDebugging->statusMessage; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keychain(c.identities, c.certificatesOnly);
        Selector& s = open();
        s.setTeam(team());
        // The pointer signing() returns is gone after this line. The reference relies on the
        // selector still holding the team, so the team must not be changed while t is in use.
        const codesigningTeam& t = *signing(s);
        const std::optional<Selector::Status> status = s.channelStatus(c.channel);
        ASSERT_TRUE(status.has_value());
        kx::ns::Object* const icons[] = {named("NSImageNameStatusAvailable"), named("NSStatusPartiallyAvailableFlat"),
                                         Selector::iconProblem()};
        EXPECT_EQ(status->first, icons[c.icon]);
        // If both lookups had failed, two null pointers would have passed the comparison above.
        EXPECT_NE(status->first, nullptr);
        EXPECT_EQ(status->second, c.text(t));
        // Some expected texts are the proxy's own status message. If that were empty, the
        // comparison above would hold without telling the user anything.
        if (c.icon == Problem) {
            EXPECT_FALSE(status->second.isEmpty());
        }
        EXPECT_FALSE(s.channelStatus(4).has_value()) << "no other channel has a status";
        // Each round gets a new window, so no selector or status from the round before can affect
        // it. The reference s must not be used after this.
        window->Close();
        window = kxtest::whiteWindow(400, 500);
    }
}

TEST_F(IdentitySelectorTest, WithoutATeamThereIsNoStatusAndTheDesignedMessageStays)
{
    // A valid certificate is present on purpose: the missing status then comes from the missing
    // team, not from an empty keychain.
    keychain({"developer-id-application"});
    Selector& s = open();
    EXPECT_FALSE(s.channelStatus(1).has_value());
    s.updateStatus();
    // With no status there is nothing to write, so the text from the design stays. Page 0 is the
    // one shown without a team, page 1 the one with a team.
    EXPECT_EQ(s.statusMessage().text(), QStringLiteral("Valid until May 28th, 2022"));
    EXPECT_EQ(s.pagePanel().value(), 0);
}

// ---- layout under the chosen channel ----

TEST_F(IdentitySelectorTest, TheMessageSitsUnderTheChosenChannel)
{
    struct Case {
        QStringList identities;
        std::uint64_t channel;
        int messageHeight, messageTop, certTop;
        int buttonTops[3];
    };
    // In both rows the message starts 23 below the top of the chosen button, and the certificate
    // icon one higher. Website: 25 + 23 = 48, and 48 + 16 + 8 = 72 is the next button.
    // Development: 75 + 23 = 98, with no button below it.
    const QList<Case> cases = {
        // One line (height 16, gap 8) under the website button.
        {{"developer-id-application"}, 1, 16, 48, 47, {25, 72, 100}},
        // Two lines (height 28, gap 5) under development: down to the bottom edge.
        {{"developer-id-application"}, 8, 28, 98, 97, {25, 50, 75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        keychain(c.identities);
        Selector& s = open();
        s.setTeam(team());
        // The setter moves the controls at once, without animation, so the positions can be read
        // without waiting.
        s.setSelectedChannel(c.channel);
        EXPECT_EQ(s.statusMessage().height(), c.messageHeight);
        EXPECT_EQ(s.statusMessage().top(), c.messageTop);
        EXPECT_EQ(s.certIcon().top(), c.certTop);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.channelSelector(i).top(), c.buttonTops[i]) << i;
        if (c.messageHeight == 28) {
            EXPECT_EQ(s.statusMessage().top() + s.statusMessage().height(), s.height());
        }
        // A problem shows the issue picture, a valid certificate the valid one.
        const bool problem = Selector::shownImage(s.statusIcon(c.channel == 8 ? 2 : 0)) == Selector::iconProblem();
        // Buttons and status icons are counted 0, 1, 2, while the channels are 1, 2 and 8, hence
        // index 2 for channel 8. The keychain has no development certificate, so that channel
        // alone shows the problem.
        EXPECT_EQ(problem, c.channel == 8);
        window->Close();
        window = kxtest::whiteWindow(400, 500);
    }
}

// Beside the identity, a later certificate of its subject that cannot sign:
// the channel shows the identity's validity, and its tool tip names the one
// passed over and why.
TEST_F(IdentitySelectorTest, TheWebsiteChannelNamesTheCertificatePassedOver)
{
    for (const kxtest::LaterCase& c : kxtest::laterCases()) {
        SCOPED_TRACE(c.what);
        keychain({"developer-id-application"});
        // The later certificate goes into the login keychain before the selector is opened and the
        // team made, so both already find it there.
        const kx::security::Keychain login(kx::security::KeychainSearchList::loginKeychainPath());
        const QString later = kxtest::addLaterCertificate(c.later, login, m_sandbox.scratch());
        Selector& s = open();
        s.setTeam(team());
        s.setSelectedChannel(1);
        EXPECT_TRUE(s.statusMessage().text().startsWith("Valid until ")) << s.statusMessage().text().toStdString();
        EXPECT_NE(Selector::shownImage(s.statusIcon(0)), Selector::iconProblem());
        // Both certificates have the same subject, so the serial number is what tells in the tool
        // tip which one was passed over. It is read from the file that was added.
        const QString serial =
            Security::SecCertificate(*kx::security::Certificate::fromFile(later)).serialNumber();
        const QString note = "Passed over the later Developer ID Application: Sample Dev Ltd (A1B2C3D4E5) (serial "
                           + serial + "): " + c.reason;
        EXPECT_EQ(s.channelSelector(0).helpTag().contains(note), c.passedOver) << s.channelSelector(0).helpTag().toStdString();
        // The comparison above only looks for this exact note. Where nothing should be passed
        // over, this also refuses a note with another serial or reason.
        EXPECT_FALSE(s.channelSelector(0).helpTag().contains("Passed over") && !c.passedOver);
        window->Close();
        window = kxtest::whiteWindow(400, 500);
    }
}

TEST_F(IdentitySelectorTest, OnlyTheUsersClickAnimates)
{
    // There is no installer certificate, so the store's message takes the two-line height that the
    // positions below count on.
    keychain({"developer-id-application", "apple-distribution"});
    Selector& s = open();
    s.setTeam(team());
    s.setSelectedChannel(2);
    // Waiting and running animations are added up, because one that has been requested may not
    // have started yet.
    EXPECT_EQ(TWControlAnimator::queuedCount() + TWControlAnimator::runningCount(), 0) << "code moves at once";
    // Two lines under the store: the installer is missing.
    EXPECT_EQ(s.channelSelector(1).top(), 50);
    // The store's button at 50, 23 down to the message, 28 for its two lines and a gap of 5 make
    // 106.
    EXPECT_EQ(s.channelSelector(2).top(), 106) << "under the store's message";

    // Back to the website first, so that the click on the store is a real change.
    s.setSelectedChannel(1);
    QTest::mouseClick(native(s.channelSelector(1)), Qt::LeftButton, {}, QPoint(30, 10));
    EXPECT_EQ(s.selectedChannel(), 2u);
    // The click asks for animation once. The request is used up with the display it belongs to, so
    // a later change made by code does not animate.
    EXPECT_FALSE(s.withAnimation()) << "the status display took the request";
    // Has to be read before settle(), which gives the animation time to finish.
    EXPECT_GT(TWControlAnimator::queuedCount() + TWControlAnimator::runningCount(), 0);
    EXPECT_TRUE(s.channelSelector(1).textStyle().bold);
    EXPECT_FALSE(s.channelSelector(0).textStyle().bold);
    settle();
}

TEST_F(IdentitySelectorTest, DeactivationDisablesTheControlsAndActivationEnablesThem)
{
    keychain({"developer-id-application"});
    Selector& s = open();
    s.setTeam(team());
    const auto controls = [&] {
        return QList<kx::ui::Control*>{&s.teamSelector(), &s.actionButton(), &s.channelSelector(0), &s.channelSelector(1),
                                       &s.channelSelector(2), &s.certIcon()};
    };
    // The darkest pixel of the message: its text colour.
    const auto ink = [&] {
        const QImage grab = native(s.statusMessage())->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < grab.height(); ++y)
            for (int x = 0; x < grab.width(); ++x)
                darkest = std::min(darkest, qGray(grab.pixel(x, y)));
        return darkest;
    };
    // The events are called directly, so the result does not depend on whether the test window
    // really has the focus. Activating first gives a known state to compare with.
    s.Event_Activate();
    const int active = ink();
    s.Event_Deactivate();
    for (kx::ui::Control* c : controls())
        EXPECT_FALSE(c->enabled()) << c->name().toStdString();
    // The margin of 40 grey levels asks for a visible difference: if the active text measures 0,
    // the inactive one must measure more than 40.
    EXPECT_GT(ink(), active + 40) << "grey while inactive";
    s.Event_Activate();
    for (kx::ui::Control* c : controls())
        EXPECT_TRUE(c->enabled()) << c->name().toStdString();
    EXPECT_EQ(ink(), active);
}

TEST_F(IdentitySelectorTest, APressOnTheTeamPopupOpensTheSheetAndNeverTheMenu)
{
    keychain({"developer-id-application"});
    Selector& s = open();
    int sheets = 0;
    // Must be in place before the click, because the sheet runs and is answered while the click is
    // still being handled; the count is checked right after it.
    interaction().whenModal([&](QWidget* sheet) {
        ++sheets;
        // value(0) gives null when there is no window, and the cast gives null for a window of
        // another class. The ASSERT catches both before the sheet is used.
        auto* chooser = dynamic_cast<identitySelectorWindow2021*>(kx::ui::Window::windowsFrontToBack().value(0));
        ASSERT_NE(chooser, nullptr);
        // The size without a stored preference: TearDown removes the key under which the sheet
        // keeps its last size.
        EXPECT_EQ(chooser->width(), 700);
        EXPECT_EQ(chooser->height(), 450);
        chooser->cancelButton().Push();
        (void)sheet;
    });
    QTest::mouseClick(native(s.teamSelector()), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(sheets, 1);
    for (const auto& question : interaction().questions())
        EXPECT_NE(question.kind, kxtest::ScriptedInteraction::Question::Kind::Menu);
    EXPECT_EQ(teamEvents, 0) << "cancelled";
}

// ---- channel choice ----

TEST_F(IdentitySelectorTest, TheDevelopmentChannelAsksFirstUnlessTheUserSaidNotTo)
{
    // Both optional flags have three states, since an absent key is not the same as a stored
    // false. A response of 1000 is the first button, which confirms, and 1001 the second, Cancel.
    struct Case {
        const char* name;
        std::optional<bool> stored;   // the key before; none: absent
        bool option;
        std::optional<int> response;  // none: no sheet expected
        bool boxShownOn = false;
        bool boxLeftOn = false;
        std::uint64_t channel;
        std::optional<bool> keyAfter;  // none: absent
    };
    // The check box counts whichever button ends the sheet: left on, it stores true, left off, it
    // removes the key. Cancelling with the box on therefore keeps channel 1 but still silences the
    // question next time.
    const QList<Case> cases = {
        {"confirmed, box off", std::nullopt, false, 1000, false, false, 8, std::nullopt},
        {"cancelled, box on", std::nullopt, false, 1001, false, true, 1, true},
        {"suppressed: no sheet", true, false, std::nullopt, false, false, 8, true},
        {"Option brings it back with the box on", true, true, 1000, true, false, 8, std::nullopt},
        {"Option, then cancelled with the box off", true, true, 1001, true, false, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& defaults = kx::ns::UserDefaults::standard();
        if (c.stored)
            (void)defaults.setBool(*c.stored, kIgnore);
        else
            (void)defaults.removeObjectForKey(kIgnore);
        keychain({"developer-id-application", "apple-development"});
        Selector& s = open();
        s.setTeam(team());
        // The channel is set before the counter is cleared, so only events caused by the click are
        // counted.
        s.setSelectedChannel(1);
        channelEvents = 0;
        // Drops the questions recorded in the round before, as the loop below counts the alerts of
        // this round alone.
        interaction().clear();
        if (c.response)
            interaction().respond(*c.response, c.boxLeftOn);
        // Option is held for the click alone and released before settle(), so the selector has to
        // read the key while it handles the click.
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, c.option);
        QTest::mouseClick(native(s.channelSelector(2)), Qt::LeftButton, {}, QPoint(30, 10));
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
        settle();

        int alerts = 0;
        for (const auto& q : interaction().questions()) {
            if (q.kind != kxtest::ScriptedInteraction::Question::Kind::Alert)
                continue;
            ++alerts;
            // The title and the first button follow the names switch. They are compared with the
            // function's result rather than a fixed text.
            EXPECT_EQ(q.alert.messageText, channelDisplayInfo::developerChannelNameLong());
            EXPECT_EQ(q.alert.informativeText,
                      QStringLiteral("The application can ONLY be run by other members within the Apple code signing team "
                                     "\"A1B2C3D4E5\".\nPlease use \"Website\" to allow anyone to run the application.\n")
                          + channelDisplayInfo::developerChannelNameLong()
                          + QStringLiteral(" apps do not need to be Notarized."));
            // A fatal check, because the lines below index the first two buttons.
            ASSERT_GE(q.alert.buttons.size(), 2);
            EXPECT_EQ(q.alert.buttons[0].title, channelDisplayInfo::developerChannelNameLong());
            EXPECT_EQ(q.alert.buttons[1].title, QStringLiteral("Cancel"));
            EXPECT_TRUE(q.alert.showsSuppressionButton);
            EXPECT_EQ(q.alert.suppressionButtonTitle, QStringLiteral("Don't show again"));
            EXPECT_EQ(q.alert.suppressionChecked, c.boxShownOn);
        }
        // Exactly one sheet when an answer was prepared and none otherwise, so a question asked
        // twice would fail too.
        EXPECT_EQ(alerts, c.response ? 1 : 0);
        EXPECT_EQ(s.selectedChannel(), c.channel);
        // The button's state follows the selected channel. After Cancel it must be off again
        // although it was clicked.
        EXPECT_EQ(s.channelSelector(2).value(), c.channel == 8) << "the press alone never selects it";
        EXPECT_EQ(channelEvents, c.channel == 8 ? 1 : 0);
        EXPECT_EQ(s.currentAlert(), nullptr);
        // Presence is checked apart from the value, because a plain boolean read gives false for
        // an absent key as well as for a stored false.
        EXPECT_EQ(defaults.objectForKey(kIgnore) != nullptr, c.keyAfter.has_value());
        if (c.keyAfter) {
            EXPECT_EQ(defaults.boolForKey(kIgnore), *c.keyAfter);
        }
        window->Close();
        window = kxtest::whiteWindow(400, 500);
    }
}

TEST_F(IdentitySelectorTest, ASheetEndedByTheSystemChangesNothing)
{
    keychain({"apple-development"});
    Selector& s = open();
    s.setTeam(team());
    (void)kx::ns::UserDefaults::standard().setBool(true, kIgnore);
    channelEvents = 0;
    // 999 is neither of the two buttons' answers. The key was stored as true beforehand because a
    // real answer with the box off would remove it; its survival shows that the check box was not
    // read either.
    s.confirmInternalRelease(999);
    EXPECT_TRUE(kx::ns::UserDefaults::standard().boolForKey(kIgnore));
    EXPECT_EQ(s.selectedChannel(), 1u);
    EXPECT_EQ(channelEvents, 0);
}

TEST_F(IdentitySelectorTest, ConfirmingTheChosenDevelopmentChannelAgainChangesNothing)
{
    keychain({"apple-development"});
    Selector& s = open();
    s.setTeam(team());
    s.setSelectedChannel(8);
    channelEvents = 0;
    interaction().respond(1000);
    // The click still asks although the channel is already chosen. Confirming then sets 8 over 8,
    // which is no change and raises no event.
    QTest::mouseClick(native(s.channelSelector(2)), Qt::LeftButton, {}, QPoint(30, 10));
    settle();
    EXPECT_EQ(interaction().unanswered(), 0) << "the sheet was shown";
    EXPECT_EQ(channelEvents, 0);
}

TEST_F(IdentitySelectorTest, TheChannelSetterRaisesOnlyForAChange)
{
    keychain({"developer-id-application"});
    Selector& s = open();
    s.setTeam(team());
    s.setSelectedChannel(2);
    s.channelSelector(2).setValue(false);
    channelEvents = 0;
    s.setSelectedChannel(2);
    EXPECT_EQ(channelEvents, 0);

    // Channel 4 has no button of its own. The selector keeps the number and raises the event, but
    // shows the website button as chosen.
    s.setSelectedChannel(4);
    EXPECT_EQ(channelEvents, 1);
    EXPECT_EQ(s.selectedChannel(), 4u);
    EXPECT_TRUE(s.channelSelector(0).value());
    EXPECT_TRUE(s.channelSelector(0).textStyle().bold);
    EXPECT_FALSE(s.channelSelector(1).textStyle().bold);
}

// ---- team ----

TEST_F(IdentitySelectorTest, TheTeamSetterKeepsTheSameTeamAndRaisesForAnother)
{
    keychain({"developer-id-application", "team2-developer-id-application"});
    Selector& s = open();
    // One row is one call of the setter. The rows share a selector, so each starts from the team
    // the row before it left, and their order matters.
    struct Step {
        const char* name;
        std::shared_ptr<DocumentSigningTeam> given;
        bool keepsObject;
        int events;
        int page;
    };
    const auto first = team();
    // The lower-case "a1b2c3d4e5" counts as the team already set: the old object stays and nothing
    // is raised. Setting none over none is not treated that way and raises the event again.
    const QList<Step> steps = {
        {"a team", first, false, 1, 1},
        {"the same identifier in other letter case", team(kTeam.toLower()), true, 0, 1},
        {"another team", team(QStringLiteral("B2C3D4E5F6")), false, 1, 1},
        {"none", nullptr, false, 1, 0},
        {"none again", nullptr, false, 1, 0},
    };
    std::shared_ptr<DocumentSigningTeam> before;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        before = s.team();
        teamEvents = 0;
        s.setTeam(step.given);
        EXPECT_EQ(teamEvents, step.events);
        // Compares pointers, not identifiers, and so tells a kept team from an equal new one. The
        // old pointer has to be taken before the setter runs.
        EXPECT_EQ(s.team(), step.keepsObject ? before : step.given);
        EXPECT_EQ(s.pagePanel().value(), step.page);
    }
}

TEST_F(IdentitySelectorTest, ThePopupListsOneRowPerOrganisationAndIdentifier)
{
    // Five certificates give four team rows: one with a lower-case identifier joins its team,
    // while the same name under another identifier and the same identifier under another name each
    // get a row.
    keychain({"developer-id-application", "team2-developer-id-application", "same-name-developer-id-application",
              "renamed-developer-id-application", "lowercase-apple-distribution"});
    Selector& s = open();
    QStringList rows;
    for (int i = 0; i < s.teamSelector().RowCount(); ++i)
        rows << s.teamSelector().RowValueAt(i);
    EXPECT_EQ(rows, (QStringList{"Select Signing Identity...", "-", "Other Works Inc", "Sample Dev Ltd", "Sample Dev Ltd",
                                 "Sample Dev Renamed"}));
    // Use it for team rows only: the object in the row's tag is dereferenced without a check. Row
    // 0 is the prompt and row 1 the separator.
    const auto id = [&](int row) { return s.teamSelector().RowTagAt(row).toObject<codesigningTeam>()->ID; };
    // Raised to upper case because the row may carry the spelling of either certificate that it
    // joins.
    EXPECT_EQ(id(3).toUpper(), kTeam) << "the identifier in other letter case joins the team";
    EXPECT_EQ(id(4), QStringLiteral("C3D4E5F6A7"));
    EXPECT_EQ(s.teamSelector().selectedRowIndex(), 0);

    // The team's identifier has two rows: the later one is shown.
    s.setTeam(team());
    // The team is called "Sample Dev Ltd" like row 3, yet row 5 is selected, so the match goes by
    // identifier and not by name.
    EXPECT_EQ(s.teamSelector().selectedRowIndex(), 5);
    EXPECT_EQ(teamEvents, 1);
    s.setTeam(team(QStringLiteral("ZZZZZZZZZZ")));
    // The pop-up falls back to the prompt, but the team is still set: the status below names the
    // certificate it lacks.
    EXPECT_EQ(s.teamSelector().selectedRowIndex(), 0) << "a team the keychain lacks";
    EXPECT_EQ(s.statusMessage().text(), QStringLiteral("Missing ") + signing(s)->developerIDApplication->shortName
                                            + QStringLiteral(" certificate"));
}

TEST_F(IdentitySelectorTest, CertificatesOfAnyTeamRefreshTheDisplay)
{
    keychain({"developer-id-application"});
    Selector& s = open();
    s.setTeam(team());
    // Blanks the status picture by hand. Without this the old picture would still be there at the
    // end and would hide a missing refresh.
    kx::ns::sendMessage(s.statusIcon(0).handle(), "setImage:", {QVariant()});
    ASSERT_EQ(Selector::shownImage(s.statusIcon(0)), nullptr);
    // A team without an identifier that the selector does not hold: an update for it must refresh
    // the display all the same.
    const auto other = codesigningTeam::create();
    twNotificationCenter::send(QString::fromLatin1(codesigningTeam::kNotificationCertsUpdated), {},
                               kx::Variant::fromObject(other));
    settle();
    EXPECT_EQ(Selector::shownImage(s.statusIcon(0)), named("NSImageNameStatusAvailable"));
}

// ---- options ----

TEST_F(IdentitySelectorTest, TheOptionsReachEverySelector)
{
    keychain({"developer-id-application"});
    Selector& s = open();
    s.setTeam(team());
    // The menu is used in the first window and the result read in the second, so the change has to
    // travel through an announcement rather than the selector's own code.
    auto second = kxtest::whiteWindow(400, 500);
    Selector& other = open(second);
    other.setTeam(team());

    // The choice is prepared before the button is pushed, because the script answers the menu when
    // it opens.
    interaction().pick(QStringLiteral("Fade Unselected Channels"));
    s.actionButton().Push();
    settle();
    EXPECT_TRUE(Selector::useFading());
    EXPECT_NEAR(Tarnkit::alphaValue(other.channelSelector(1)), 0.33, 0.01) << "dimmed while the mouse is outside";
    // The website channel is the chosen one here, and fading leaves the chosen channel opaque.
    EXPECT_NEAR(Tarnkit::alphaValue(other.channelSelector(0)), 1.0, 0.01);
    other.Event_MouseEnter();
    settle();
    EXPECT_NEAR(Tarnkit::alphaValue(other.channelSelector(1)), 1.0, 0.01);

    interaction().pick(QStringLiteral("Use Apple names"));
    s.actionButton().Push();
    settle();
    // The caption is the channel's name after six spaces. The next check pins the name itself, as
    // this one would also hold if the switch had not moved.
    EXPECT_EQ(other.channelSelector(0).caption(), QStringLiteral("      ") + channelDisplayInfo::websiteChannelNameShort());
    EXPECT_EQ(channelDisplayInfo::websiteChannelNameShort(), QStringLiteral("Developer ID"));

    auto& defaults = kx::ns::UserDefaults::standard();
    // The first choice turns the absent key into true, the second turns true into a stored false.
    // The question's check box differs: left off, it removes the key.
    for (const bool expected : {true, false}) {
        interaction().pick(QStringLiteral("Ignore \"Developer Release\" Warning"));
        s.actionButton().Push();
        ASSERT_NE(defaults.objectForKey(kIgnore), nullptr) << "stored, not removed";
        EXPECT_EQ(defaults.boolForKey(kIgnore), expected);
    }
    second->Close();
}

// ---- the identity selector sheet ----

TEST_F(IdentitySelectorTest, TheSheetHandsBackTheChosenTeam)
{
    keychain({"developer-id-application", "team2-developer-id-application"});
    Selector& s = open();
    s.setTeam(team());
    // The cases run in order on one selector, and the first two expect the team set above. Moving
    // them after "another team" or "do not code sign" would change their events.
    struct Case {
        const char* name;
        QString row;   // empty: Cancel
        int events;
        QString id;    // empty: none
    };
    const QList<Case> cases = {
        {"cancel", {}, 0, kTeam},
        {"the same team: refreshed, not changed", QStringLiteral("Sample Dev Ltd"), 0, kTeam},
        {"another team", QStringLiteral("Other Works Inc"), 1, QStringLiteral("B2C3D4E5F6")},
        {"do not code sign", QStringLiteral("Do not code sign"), 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        teamEvents = 0;
        interaction().whenModal([&](QWidget*) {
            auto* chooser = dynamic_cast<identitySelectorWindow2021*>(kx::ui::Window::windowsFrontToBack().value(0));
            ASSERT_NE(chooser, nullptr);
            if (c.row.isEmpty()) {
                chooser->cancelButton().Push();
                return;
            }
            // The row is found by its text, so the case does not depend on the order in which the
            // sheet lists the teams.
            kx::ui::ListBox& list = chooser->teamSelector();
            for (int i = 0; i < list.rowCount(); ++i)
                if (list.cell(i, 0) == c.row)
                    list.setListIndex(i);
            chooser->selectButton().Push();
        });
        // Returns after the script has ended the sheet, so the events and the team can be checked
        // at once.
        s.openIdentitySelector();
        EXPECT_EQ(teamEvents, c.events);
        EXPECT_EQ(s.team() ? s.team()->ID() : QString(), c.id);
        EXPECT_EQ(s.pagePanel().value(), c.id.isEmpty() ? 0 : 1);
    }
    // The size is stored as the text of a rectangle at the origin, here with the 700 by 450 the
    // sheet opened with. It is stored although nobody resized the sheet.
    EXPECT_EQ(kx::ns::UserDefaults::standard().stringForKey(QStringLiteral("identitySelector2021Size")),
              QStringLiteral("{{0, 0}, {700, 450}}"));
}

// ---- pictures ----

TEST_F(IdentitySelectorTest, Screenshots)
{
    keychain({"developer-id-application"});
    for (const bool dark : {false, true}) {
        // The selector's 222 by 126 with a margin of 10 on each side gives 242 by 146.
        auto shown = kxtest::whiteWindow(242, 146);
        if (dark)
            kx::ui::Theme::instance().setAppearance(shown->widget(), QStringLiteral("NSAppearanceNameDarkAqua"));
        Selector& s = open(shown);
        // The suffix keeps the dark pictures from having the same names as the light ones.
        const QString look = dark ? QStringLiteral("-dark") : QString();
        // Taken before the team is set, because this picture is of the page shown without one.
        EXPECT_TRUE(hasContent(screenshot(native(s), QStringLiteral("identity-selector-no-team") + look)));
        s.setTeam(team());
        s.setSelectedChannel(1);
        settle();
        EXPECT_TRUE(hasContent(screenshot(native(s), QStringLiteral("identity-selector-website") + look)));
        s.setSelectedChannel(8);
        settle();
        // The keychain has no development certificate, so this picture shows the two-line problem
        // message, the tallest layout of the three.
        EXPECT_EQ(s.statusMessage().height(), 28);
        EXPECT_TRUE(hasContent(screenshot(native(s), QStringLiteral("identity-selector-development") + look)));
        shown->Close();
    }
}

} // namespace
