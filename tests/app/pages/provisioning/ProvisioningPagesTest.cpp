// The small pages of "Provision Profiles": the two identifier entitlements
// (one write per keystroke, stored as typed, an emptied field keeping its
// key), the developer account links (recorded by the workspace) and the App
// Store warning, which follows the channel-name preference.
#include "tests/shared/kit/WorkspaceRecord.h"
#include "tests/support/PageFixture.h"

#include "app/pages/provisioning/cGroupProvisioningAppStoreWarning.h"
#include "app/pages/provisioning/cGroupProvisioningEntitlements.h"
#include "app/pages/provisioning/cGroupProvisioningManage.h"

#include "app/controls/small/textFieldWithTag.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/channels/channelDisplayInfo.h"

#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/NotificationBus.h"

#include "platform/foundation/String.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"

#include <QTest>

namespace kxtest {
namespace {

// The same constants seed the document, read values back, count writes and are compared with the
// fields' tags, so a field and its entitlement key are tied together by exact text.
const QString kApplication = QStringLiteral("com.apple.application-identifier");
const QString kTeamKey = QStringLiteral("com.apple.developer.team-identifier");

// Tests look at the entitlement pages from the document side: the stored value, the number of undo
// records and the needs-saving mark. The bus timer is fired by hand, so a test decides when a
// preference change reaches the page.
class ProvisioningPagesTest : public PageTest {
protected:
    // The stored value as text, "<absent>" when the key is missing.
    QString stored(const QString& key) const
    {
        // A missing key and an empty text must stay apart, hence the quotes: no key gives
        // <absent>, an empty value gives two quote characters, and blanks remain visible between
        // them.
        const kx::Variant value = document->entitlements()->value(key);
        return value.isNil() ? QStringLiteral("<absent>") : QLatin1Char('"') + value.toString() + QLatin1Char('"');
    }
    int writesOf(const QString& key) const
    {
        // Counts the undo records that carry this key over the document's whole stack, not since
        // some point in the test. A test that seeds the key first has to take the count beforehand
        // and compare the difference.
        int count = 0;
        for (const auto& record : document->undoStack())
            count += record.propertyKey == key ? 1 : 0;
        return count;
    }
    void deliver()
    {
        // Call this after changing a preference or sending a notification and before reading the
        // page; the timer is fired directly instead of being waited for.
        bus->timerFired();
        settle();
    }
};

// ---- entitlements -----------------------------------------------------------

TEST_F(ProvisioningPagesTest, AFillShowsBothKeysAndWritesNothing)
{
    // Nothing is seeded here, so the empty fields are checked together with the absent keys:
    // showing the page must not create an entitlement.
    auto* empty = freshPage<cGroupProvisioningEntitlements>();
    EXPECT_EQ(empty->applicationIdentifier()->text(), QString());
    EXPECT_EQ(empty->teamidentifier()->text(), QString());
    EXPECT_EQ(stored(kApplication), "<absent>");
    EXPECT_EQ(stored(kTeamKey), "<absent>");

    // The callback seeds the document it is given, and the page returned must already show both
    // values without a further fill.
    auto* filled = freshPage<cGroupProvisioningEntitlements>([](kestrixDocument& d) {
        d.entitlements()->value(kApplication, kx::ns::String::make(QStringLiteral("A1B2C3D4E5.com.example.tool")).get());
        d.entitlements()->value(kTeamKey, kx::ns::String::make(QStringLiteral("A1B2C3D4E5")).get());
    });
    EXPECT_EQ(filled->applicationIdentifier()->text(), QStringLiteral("A1B2C3D4E5.com.example.tool"));
    EXPECT_EQ(filled->teamidentifier()->text(), QStringLiteral("A1B2C3D4E5"));
    EXPECT_EQ(filled->applicationIdentifier()->tag, kApplication);
    EXPECT_EQ(filled->teamidentifier()->tag, kTeamKey);
    EXPECT_EQ(filled->TextLabel(0)->text(), QStringLiteral("Application Identifier"));
    EXPECT_EQ(filled->TextLabel(1)->text(), QStringLiteral("Team Identifier"));
}

TEST_F(ProvisioningPagesTest, EveryKeystrokeWritesTheWholeTextAsTyped)
{
    auto* page = freshPage<cGroupProvisioningEntitlements>();
    QWidget* editor = page->teamidentifier()->widget();
    // Ends the test here if there is no native editor, because the next lines use the pointer.
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    // The leading blank is deliberate: blank plus nine characters makes ten keystrokes, which
    // gives the ten undo records expected below and shows that the text is not trimmed.
    QTest::keyClicks(editor, QStringLiteral(" A1B2C3D4E"));
    EXPECT_EQ(writesOf(kTeamKey), 10) << "one write per keystroke";
    EXPECT_EQ(stored(kTeamKey), "\" A1B2C3D4E\"") << "untrimmed";
    // The mark stays at 1 after ten writes, so it works as a flag and not as a counter.
    EXPECT_EQ(document->needsSaving(), 1);
    EXPECT_EQ(stored(kApplication), "<absent>");
}

TEST_F(ProvisioningPagesTest, AClearedFieldKeepsItsKeyWithAnEmptyText)
{
    auto* page = freshPage<cGroupProvisioningEntitlements>([](kestrixDocument& d) {
        d.entitlements()->value(kApplication, kx::ns::String::make(QStringLiteral("X.com.example")).get());
    });
    // Taken after the seeding, so the result does not depend on whether the seeding itself left an
    // undo record.
    const int before = writesOf(kApplication);
    page->applicationIdentifier()->setText(QStringLiteral("   "));
    EXPECT_EQ(stored(kApplication), "\"   \"");
    // A null QString also counts as an edit. The key stays with an empty value, which reads as two
    // quotes and not as <absent>, and it is the second write after the blanks.
    page->applicationIdentifier()->setText(QString());
    EXPECT_EQ(stored(kApplication), "\"\"");
    EXPECT_EQ(writesOf(kApplication), before + 2);
}

// ---- manage -------------------------------------------------------------------

TEST_F(ProvisioningPagesTest, EachButtonOpensOneAccountListOverHttps)
{
    // Has to exist before the first push, so that the four open requests land in it.
    WorkspaceRecord record(m_sandbox);
    auto* page = freshPage<cGroupProvisioningManage>();
    EXPECT_EQ(page->identifier, QStringLiteral("accessProvisionProfilesManager"));
    EXPECT_EQ(page->height(), 60);
    // The order of the pushes fixes the order of the addresses compared below.
    page->manageIdentifiers()->Push();
    page->manageDevices()->Push();
    page->manageCertificates()->Push();
    page->manageProfiles()->Push();
    QStringList opened;
    for (const WorkspaceAction& action : record.actions()) {
        EXPECT_EQ(action.action, QStringLiteral("open"));
        // Appends every argument of the action. Comparing the whole list afterwards therefore also
        // catches a button that opens twice or passes something extra.
        opened << action.arguments;
    }
    EXPECT_EQ(opened, (QStringList{"https://developer.apple.com/account/resources/identifiers/list",
                                   "https://developer.apple.com/account/resources/devices/list",
                                   "https://developer.apple.com/account/resources/certificates/list",
                                   "https://developer.apple.com/account/resources/profiles/list"}));
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_EQ(page->manageCertificates()->caption(), QStringLiteral("Certificates..."));
}

// ---- the App Store warning ------------------------------------------------------

TEST_F(ProvisioningPagesTest, TheWarningNamesTheInternalChannelInTheChosenWording)
{
    // The preference is a static setting, not part of the document, so it is given a known value
    // before the page is made and reads it for the first time.
    channelDisplayInfo::setUseAppleNames(false);
    deliver();
    auto* page = freshPage<cGroupProvisioningAppStoreWarning>();
    EXPECT_EQ(page->identifier, QStringLiteral("provisionProfilesAppStoreWarning"));
    const QString own = QStringLiteral("When enabling functionality that requires a Provisioning Profile, use the "
                                       "Development Release channel for testing Mac App Store apps before submission.");
    EXPECT_EQ(page->Label1()->text(), own);
    ASSERT_NE(page->icon()->NSImage(), nullptr);

    // The page is already showing, and no fill follows: the new wording has to arrive through the
    // bus alone.
    channelDisplayInfo::setUseAppleNames(true);
    deliver();
    // replace() changes the string it is called on, so each check works on a copy and the const
    // original remains the base for the next one.
    EXPECT_EQ(page->Label1()->text(), QString(own).replace("Development Release", "Apple Developer"));

    // The icons preference sets the 16-point image again, nothing else.
    page->icon()->setNSImage(nullptr);
    // The image was emptied just before, so a non-null image after delivery can only come from the
    // handling of this notification.
    twNotificationCenter::send(QStringLiteral("TWApplicationUseFullColorIconsInsteadOfGrey"));
    deliver();
    EXPECT_NE(page->icon()->NSImage(), nullptr);
    EXPECT_EQ(page->Label1()->text(), QString(own).replace("Development Release", "Apple Developer"));

    // A channel change or another document changes neither text nor state.
    twNotificationCenter::send(QStringLiteral("com.tarnwell.kestrix4.scriptEditor.channelChanged"),
                               kx::Variant::fromObject(document));
    deliver();
    // Filling again must keep the Apple wording, which shows that the text follows the preference
    // and not the first fill.
    fill(page);
    EXPECT_EQ(page->Label1()->text(), QString(own).replace("Development Release", "Apple Developer"));
    EXPECT_EQ(document->needsSaving(), 0);
    // Puts the setting back for later tests. The one assertion that can end this test early stands
    // before the switch to true, so a failure there leaves the setting at false as well.
    channelDisplayInfo::setUseAppleNames(false);
}

} // namespace
} // namespace kxtest
