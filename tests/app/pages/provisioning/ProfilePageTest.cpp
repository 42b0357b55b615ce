// The provisioning profile page of each channel: its own checks (through the
// well, on profiles signed by openssl with the kit's certificates, a login
// keychain holding them), the switch over the channel bits, filling without
// asking or writing, the question before a profile with a problem is taken,
// storing and removing the channel's copy in a real document package, the
// bus posts it follows, and a picture of the "Provision Profiles" stack.
#include "tests/support/PageFixture.h"
#include "tests/support/ProfileFixtures.h"
#include "tests/support/SigningKeychain.h"

#include "app/pages/provisioning/TWProvisionProfileWell.h"
#include "app/pages/provisioning/cGroupProvisioningAppStoreWarning.h"
#include "app/pages/provisioning/cGroupProvisioningEntitlements.h"
#include "app/pages/provisioning/cGroupProvisioningManage.h"
#include "app/pages/provisioning/cGroupProvisioningProfile.h"

#include "app/controls/small/TWSwitch.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/channels/channelDisplayInfo.h"

#include "shared/document/DocumentSigningTeam.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/document/kxdProvisionProfiles.h"
#include "shared/kit/NotificationBus.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/LocalizedText.h"
#include "platform/core/ManualClock.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interaction/DragItem.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include <cerrno>
#include <functional>

namespace kxtest {
namespace {

using ProfilePage = cGroupProvisioningProfile;

// Drives one page per distribution channel against a document whose package is a real folder in
// the sandbox. Profiles are described by fields(), signed into Downloads by profile() and dropped
// on the page made by pageFor(); line() then reads what the well says and storedName() what the
// document kept. Answers to dialogs must be set up before the action that raises them, and bus
// posts take effect once deliver() has run. The document, the installed clock and the file fault
// hook are shared by these steps, so the fixture sets or clears them around each test.
const QString kTeam = QStringLiteral("A1B2C3D4E5");
const QString kChannelChanged = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.channelChanged");
const QString kNoTeam = QStringLiteral("Unable to check the profile code signing certificate, please ensure a code "
                                       "signing identity has been selected in the Kestrix window.");
// Shortly after the kit's certificates were made; the profiles expire later.
const QDateTime kNow = QDateTime::currentDateTimeUtc().addSecs(3600);

// A signing team with a constant name and a changeable ID. setName and update do nothing, so the
// ID is the one thing by which teams differ in these tests.
class Team : public DocumentSigningTeam {
public:
    explicit Team(const QString& id) : m_id(id) {}
    QString name() const override { return QStringLiteral("Sample Dev Ltd"); }
    void setName(const QString&) override {}
    QString ID() const override { return m_id; }
    void setID(const QString& ID) override { m_id = ID; }
    QString toString() const override { return QStringLiteral("{\"name\":\"Sample Dev Ltd\",\"ID\":\"") + m_id + "\"}"; }
    void update() override {}

private:
    QString m_id;
};

class ProfilePageTest : public PageTest {
protected:
    // Separate from the base fixture's clock, which takes over again in TearDown.
    std::optional<kx::ManualClock> now;

    void SetUp() override
    {
        PageTest::SetUp();
        kx::LocalizedText::setCurrentLanguage("en");
        m_sandbox.setEnv("KX_PROVISIONING_UDID", QByteArray("00008103-001A2B3C4D5E6F70"));
        // The kit's certificates are valid from when the fixtures were made.
        now.emplace(kNow.toMSecsSinceEpoch());
        // Installed by address, so the clock must stay alive until another one is installed in its
        // place.
        kx::Clock::install(&*now);
        RadoCanvasDelegates::init();
        Tarnkit::installInteractionDialogs();
        // Needs the document and the sandbox, which the base SetUp has prepared by now.
        usePackage(document);
    }
    void TearDown() override
    {
        // The hook is static. Clearing it here also covers a test that stops at a failed ASSERT
        // before its own clean-up.
        kx::FileItem::setFaultHook({});
        Tarnkit::removeInteractionDialogs();
        // The base clock goes back in before this fixture's is destroyed; the other order would
        // leave a destroyed clock installed for a moment.
        kx::Clock::install(&clock);
        now.reset();
        PageTest::TearDown();
    }

    // The document's package in the sandbox, so profiles can be stored.
    void usePackage(const std::shared_ptr<kestrixDocument>& doc, const QString& name = QStringLiteral("Sample.kxproj"))
    {
        const QString package = m_sandbox.path(name);
        QDir().mkpath(package);
        doc->setFile(kx::FileItem(package));
        // Cleared after the file is set, so that giving the document a package does not count as a
        // change to save.
        doc->setNeedsSaving(0);
    }
    void keychain(const QStringList& identities)
    {
        // The helper returns an error text, empty on success. An empty identity list gives a
        // keychain without any of the kit's certificates.
        ASSERT_EQ(reinstallSigningKeychain(fixture(QStringLiteral("certs")), identities), QString());
    }
    void team(kestrixDocument& doc, const QString& id) { doc.codesigning()->setTeam(std::make_shared<Team>(id)); }

    QString profile(const profiletest::ProfileFields& fields, const QString& name = QStringLiteral("Sample.provisionprofile"))
    {
        // The name alone decides the path, so two profiles that must exist side by side in one
        // test need different names.
        const QString path = m_sandbox.path(QStringLiteral("Downloads/") + name);
        QDir().mkpath(QFileInfo(path).path());
        profiletest::writeProfile(path, fields);
        return path;
    }
    static profiletest::ProfileFields fields(const QString& certificate = QStringLiteral("developer-id-application"))
    {
        profiletest::ProfileFields made;
        made.certificates = {certificate};
        // Counted from the same moment as the installed clock, so the profile has 60 days left and
        // expiry never becomes the reported problem.
        made.expirationDate = kNow.addDays(60).toString(Qt::ISODate);
        return made;
    }

    // A page of the channel, customised, appended and filled as the window does.
    ProfilePage* pageFor(std::int64_t channel)
    {
        auto* made = new ProfilePage();
        // The channel has to be known before filling, since the switch, the stored profile and the
        // checks all depend on it.
        made->customize(channel);
        add(made);
        fill(made);
        return made;
    }
    static void drop(ProfilePage& page, const QString& path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // The item works on the address of the data, so the data is declared first and outlives
        // it.
        kx::ui::DragItem item(&data, QPoint(100, 20));
        // The drop handler is called directly and runs to its end here, dialogs included, so
        // results can be read on the next line.
        page.TWProvisionProfileWell1()->backgroundWell()->Event_DropObject(item, 1);
    }
    static QString line(ProfilePage& page) { return page.TWProvisionProfileWell1()->profileCertificateInformation()->text(); }
    QString storedName(std::int64_t channel)
    {
        QString error;
        // With nothing stored for the channel the item has an empty name, which tests compare with
        // QString(). The error text is not looked at.
        return document->profiles->profileForChannel(channel, error).name();
    }
    void deliver()
    {
        // Posts wait in the bus until its timer fires; firing it by hand spares the tests a real
        // delay.
        bus->timerFired();
        settle();
    }
};

// ---- the page's checks -------------------------------------------------------

struct CheckCase {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters
    // and digits.
    const char* name;
    // A single channel bit: 1, 2 or 8.
    std::int64_t channel;
    // Used twice, for the certificate inside the profile and for the identity in the keychain, so
    // the well finds it.
    QString certificate;
    // Changes the default fields before signing; left empty when the defaults will do.
    std::function<void(profiletest::ProfileFields&)> edit;
    // Empty: no signing team in the document.
    QString team;
    // The extension counts: a .mobileprovision file is reported as not for Mac even when its
    // platforms include OSX.
    QString fileName;
    // Empty: the profile passes ({name:N}: channel N's long name).
    QString reason;
};

class CheckTable : public ProfilePageTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckTable, ADroppedProfileIsAskedAboutWithThePagesFirstProblem)
{
    const CheckCase& c = GetParam();
    // Without the certificate in the keychain the well would raise its own problem and the page's
    // checks would not be reached.
    keychain({c.certificate});
    if (!c.team.isEmpty())
        team(*document, c.team);
    profiletest::ProfileFields f = fields(c.certificate);
    if (c.edit)
        c.edit(f);
    const QString path = profile(f, c.fileName);
    ProfilePage* page = pageFor(c.channel);
    QString reason = c.reason;
    // Channel names are looked up now and not in the table, because the table is built before
    // SetUp chooses the language. "{name:2}" becomes whatever channelDisplayName(2) returns here.
    for (std::int64_t channel : {1, 2, 8, -1})
        reason.replace(QStringLiteral("{name:%1}").arg(channel), kestrixDocument::channelDisplayName(channel));
    // An answer is prepared just for the cases that expect a question, as the others must finish
    // without a dialog.
    if (!reason.isEmpty())
        interaction().pressCaption(QStringLiteral("Try anyway"));

    drop(*page, path);

    if (reason.isEmpty()) {
        EXPECT_TRUE(interaction().dialogs().isEmpty());
        EXPECT_FALSE(line(*page).startsWith(QStringLiteral("⚠️")));
    } else {
        ASSERT_EQ(interaction().dialogs().size(), 1);
        const kx::MessageDialog& asked = interaction().dialogs().first();
        // The name comes from inside the profile, not from its file name.
        EXPECT_EQ(asked.message, QStringLiteral("Sure you want to use profile \"Sample Developer ID\"?"));
        EXPECT_EQ(asked.explanation, reason);
        EXPECT_EQ(asked.icon, kx::MessageDialog::Icon::Caution);
        EXPECT_EQ(asked.cancelButton.caption, QStringLiteral("Cancel"));
        EXPECT_TRUE(asked.cancelButton.visible);
        EXPECT_EQ(interaction().dialogParents().first(), host->widget()) << "a sheet on the page's window";
        // Accepting a profile does not silence the warning; the well goes on showing the reason.
        EXPECT_EQ(line(*page), QStringLiteral("⚠️ ") + reason);
    }
    // Taken either way: stored for the page's channel only.
    EXPECT_EQ(storedName(c.channel), c.fileName);
}

// The NoTeam case has two faults, iOS as its platform and no team, and expects the team message,
// so a missing team is reported ahead of the platform. Team IDs match in any letter case. In the
// channel messages the certificate kind decides the name: Developer ID means channel 1,
// distribution 2, development 8, and an unrecognised kind -1.
INSTANTIATE_TEST_SUITE_P(
    Profiles, CheckTable,
    ::testing::Values(
        CheckCase{"DeveloperIdOnWebsite", 1, "developer-id-application", {}, kTeam, "Sample.provisionprofile", {}},
        CheckCase{"IOSOnly", 1, "developer-id-application", [](auto& f) { f.platforms = {"iOS"}; }, kTeam,
                  "Sample.provisionprofile", "Profile may not be for Mac, iOS"},
        CheckCase{"NoPlatforms", 1, "developer-id-application", [](auto& f) { f.platforms = {}; }, kTeam,
                  "Sample.provisionprofile", "Profile may not be for Mac, "},
        CheckCase{"MobileProvisionForMac", 1, "developer-id-application", {}, kTeam, "Sample.mobileprovision",
                  "Profile may not be for Mac, OSX, iOS"},
        CheckCase{"NoTeam", 1, "developer-id-application", [](auto& f) { f.platforms = {"iOS"}; }, QString(),
                  "Sample.provisionprofile", kNoTeam},
        CheckCase{"OtherTeam", 1, "developer-id-application", {}, "Z9Y8X7W6V5", "Sample.provisionprofile",
                  "Profile may be for a different code signing team"},
        CheckCase{"TeamInOtherLetterCase", 1, "developer-id-application", {}, "a1b2c3d4e5", "Sample.provisionprofile", {}},
        CheckCase{"DeveloperIdOnAppStore", 2, "developer-id-application", {}, kTeam, "Sample.provisionprofile",
                  "Profile appears to be for \"{name:1}\"."},
        CheckCase{"DistributionOnWebsite", 1, "apple-distribution", {}, kTeam, "Sample.provisionprofile",
                  "Profile appears to be for \"{name:2}\"."},
        CheckCase{"DistributionOnAppStore", 2, "apple-distribution", {}, kTeam, "Sample.provisionprofile", {}},
        CheckCase{"ThirdPartyApplicationOnAppStore", 2, "list-mac-app-distribution", {}, kTeam,
                  "Sample.provisionprofile", {}},
        CheckCase{"DevelopmentOnInternal", 8, "apple-development", {}, kTeam, "Sample.provisionprofile", {}},
        CheckCase{"MacDeveloperOnInternal", 8, "list-mac-developer", {}, kTeam, "Sample.provisionprofile", {}},
        CheckCase{"DevelopmentOnAppStore", 2, "apple-development", {}, kTeam, "Sample.provisionprofile",
                  "Profile appears to be for \"{name:8}\"."},
        CheckCase{"UnknownKind", 8, "other-kind-iphone-distribution", {}, kTeam, "Sample.provisionprofile",
                  "Profile appears to be for \"Unknown Channel -1\"."}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST_F(ProfilePageTest, TheWellsOwnProblemIsAskedAboutBeforeThePagesChecksRun)
{
    // An empty keychain makes the lookup in the well fail, although the profile would pass the
    // page's checks for channel 1.
    keychain({});
    team(*document, kTeam);
    ProfilePage* page = pageFor(1);
    interaction().pressCaption(QStringLiteral("Cancel"));
    drop(*page, profile(fields()));
    // One dialog in total: after Cancel no second question follows from the page.
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_TRUE(interaction().dialogs().first().explanation.startsWith(QStringLiteral("Cert not found: ")));
}

// ---- asking, storing, removing ---------------------------------------------

TEST_F(ProfilePageTest, CancelKeepsTheWellAndTheStoreAsTheyWereAndTryAnywayStores)
{
    keychain({"developer-id-application"});
    team(*document, kTeam);
    ProfilePage* page = pageFor(1);
    profiletest::ProfileFields iOS = fields();
    iOS.platforms = {QStringLiteral("iOS")};
    const QString path = profile(iOS);
    // Reset after the team and the page are set up, so a later mark can come from nothing but the
    // drops.
    document->setNeedsSaving(0);

    interaction().pressCaption(QStringLiteral("Cancel"));
    drop(*page, path);
    // The well was empty before the drop, so keeping it as it was means a null file.
    EXPECT_TRUE(page->TWProvisionProfileWell1()->profileFile().isNull());
    EXPECT_EQ(storedName(1), QString());
    EXPECT_EQ(document->needsSaving(), 0);

    // The same file is dropped again with the other answer, which shows that the refusal left
    // nothing behind to block it.
    interaction().pressCaption(QStringLiteral("Try anyway"));
    drop(*page, path);
    EXPECT_EQ(page->TWProvisionProfileWell1()->profileFile().nativePath(), path);
    EXPECT_EQ(storedName(1), QStringLiteral("Sample.provisionprofile"));
    EXPECT_NE(document->needsSaving(), 0);
    // One question per drop; storing the accepted profile asks nothing further.
    EXPECT_EQ(interaction().dialogs().size(), 2);
}

TEST_F(ProfilePageTest, AFailedStoreIsToldAndTheWellShowsNoRefusedProfile)
{
    keychain({"developer-id-application"});
    team(*document, kTeam);
    // The package's "profiles" is a file: no copy can be made there.
    QFile blocker(document->file().nativePath() + QStringLiteral("/profiles"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ProfilePage* page = pageFor(1);
    const QString path = profile(fields());
    // The profile passes the checks, so the first dialog to answer is the error box and not the
    // question about using it.
    interaction().pressCaption(QStringLiteral("Show \"Sample.provisionprofile\""));

    drop(*page, path);

    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to use the profile \"Sample\"."));
    // The explanation names the handler in which storing failed.
    EXPECT_TRUE(interaction().dialogs().first().explanation.contains(
        QStringLiteral("cGroupProvisioningProfile.TWProvisionProfileWell1.changed")));
    EXPECT_TRUE(page->TWProvisionProfileWell1()->profileFile().isNull()) << "the refused profile is not shown";
    EXPECT_EQ(storedName(1), QString());
    EXPECT_EQ(interaction().dialogs().size(), 1) << "nothing more is asked on the way back";
}

TEST_F(ProfilePageTest, RemovalClearsTheChannelsCopyAndTheWellButNotTheSwitch)
{
    keychain({"developer-id-application"});
    team(*document, kTeam);
    document->profiles->useProfilesWithChannels = 1;
    QString error;
    // Stored through the document and not by a drop, so the page has to pick the copy up when it
    // is filled.
    ASSERT_TRUE(document->profiles->setProfileForChannel(kx::FileItem(profile(fields())), 1, error)) << error.toStdString();
    // The path of the copy inside the package, which differs from the one in Downloads.
    const QString stored = document->profiles->profileForChannel(1, error).nativePath();
    document->setNeedsSaving(0);
    ProfilePage* page = pageFor(1);
    ASSERT_EQ(page->TWProvisionProfileWell1()->profileFile().nativePath(), stored);

    // A copy that cannot go to the Trash stays, and so does the well.
    kx::FileItem::setFaultHook([stored](const QString& operation, const QString& path) {
        // A nonzero result makes the operation fail with that error number, and 0 lets it go
        // ahead. Just the removal of this one copy fails; other files and operations work as
        // usual.
        return operation == QLatin1String("remove") && path == stored ? EACCES : 0;
    });
    interaction().pressCaption(QStringLiteral("Darn It"));
    // The well's removal handler is called directly, with the answer to its error box already set
    // up.
    page->TWProvisionProfileWell1_removeProfile();
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, QStringLiteral("Unable to remove the current profile"));
    EXPECT_EQ(page->TWProvisionProfileWell1()->profileFile().nativePath(), stored);
    EXPECT_EQ(storedName(1), QStringLiteral("Sample.provisionprofile"));

    // With the fault gone the same call must succeed, so the failed attempt may not have changed
    // any state it relies on.
    kx::FileItem::setFaultHook({});
    page->TWProvisionProfileWell1_removeProfile();
    EXPECT_TRUE(page->TWProvisionProfileWell1()->profileFile().isNull());
    EXPECT_EQ(storedName(1), QString());
    EXPECT_FALSE(QFile::exists(stored));
    EXPECT_TRUE(page->TWSwitch1()->value());
    // Using profiles and having one are separate: the channel's bit stays set with no copy left.
    EXPECT_EQ(document->profiles->useProfilesWithChannels, 1);
}

// ---- the switch and filling -------------------------------------------------

TEST_F(ProfilePageTest, TheSwitchSetsAndClearsOnlyItsChannelsBit)
{
    // Bit 1 belongs to another channel. It should leave this page's switch off and survive both
    // flips.
    document->profiles->useProfilesWithChannels = 1;
    ProfilePage* page = pageFor(2);
    EXPECT_FALSE(page->TWSwitch1()->value());
    // The action is fetched by its handler name and called by hand after the switch's value has
    // been set.
    const auto flip = page->handler(QStringLiteral("TWSwitch1_Action"));
    ASSERT_TRUE(flip);

    page->TWSwitch1()->value(true);
    flip();
    // 1 | 2 = 3: the page adds its own bit to what was there.
    EXPECT_EQ(document->profiles->useProfilesWithChannels, 3);
    EXPECT_NE(document->needsSaving(), 0);

    document->setNeedsSaving(0);
    page->TWSwitch1()->value(false);
    flip();
    // Taking 2 out of 3 leaves 1, so the other channel's bit is untouched.
    EXPECT_EQ(document->profiles->useProfilesWithChannels, 1);
    EXPECT_NE(document->needsSaving(), 0);
    EXPECT_TRUE(page->TWProvisionProfileWell1()->profileFile().isNull());
    // Turning the switch on and off neither stores a profile nor asks for one.
    EXPECT_EQ(storedName(2), QString());
}

TEST_F(ProfilePageTest, AFillShowsEachChannelsBitAndStoredProblemsAndAsksAndWritesNothing)
{
    keychain({"developer-id-application"});
    team(*document, kTeam);
    // 8 is the bit of the third page made below, so that page alone shows its switch on.
    document->profiles->useProfilesWithChannels = 8;
    profiletest::ProfileFields iOS = fields();
    iOS.platforms = {QStringLiteral("iOS")};
    QString error;
    // The document stores a profile with a problem without complaint; the checks belong to the
    // page.
    ASSERT_TRUE(document->profiles->setProfileForChannel(kx::FileItem(profile(iOS)), 1, error)) << error.toStdString();
    document->setNeedsSaving(0);
    // Counted after the preparations, so that an undo record made by filling would show as a
    // difference.
    const std::size_t records = document->undoStack().size();

    ProfilePage* website = pageFor(1);
    ProfilePage* appStore = pageFor(2);
    ProfilePage* internal = pageFor(8);

    EXPECT_FALSE(website->TWSwitch1()->value());
    EXPECT_FALSE(appStore->TWSwitch1()->value());
    EXPECT_TRUE(internal->TWSwitch1()->value());
    // A problem in a stored profile appears in the line without the question that a drop would
    // raise.
    EXPECT_EQ(line(*website), QStringLiteral("⚠️ Profile may not be for Mac, iOS"));
    EXPECT_TRUE(appStore->TWProvisionProfileWell1()->profileFile().isNull());
    EXPECT_TRUE(interaction().dialogs().isEmpty());
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_EQ(document->undoStack().size(), records);
    EXPECT_EQ(document->profiles->useProfilesWithChannels, 8);

    // A second fill reads the stored copy again: the team now matches no
    // longer, and the line says so.
    team(*document, QStringLiteral("Z9Y8X7W6V5"));
    document->setNeedsSaving(0);
    fill(website);
    // Both problems hold now, the iOS platform and the foreign team. The platform is checked
    // first, so the line stays the same until the profile is rewritten below.
    EXPECT_EQ(line(*website), QStringLiteral("⚠️ Profile may not be for Mac, iOS"));
    iOS.platforms = {QStringLiteral("OSX")};
    // Overwrites the copy inside the package directly. The document is not told, so a new line can
    // come just from reading the file again.
    profiletest::writeProfile(document->profiles->profileForChannel(1, error).nativePath(), iOS);
    fill(website);
    EXPECT_EQ(line(*website), QStringLiteral("⚠️ Profile may be for a different code signing team"));
    EXPECT_EQ(document->needsSaving(), 0);
}

// ---- the bus ------------------------------------------------------------------

TEST_F(ProfilePageTest, AChannelChangeOfThisWindowsDocumentRechecksTheWellOnly)
{
    keychain({"developer-id-application"});
    team(*document, kTeam);
    QString error;
    ASSERT_TRUE(document->profiles->setProfileForChannel(kx::FileItem(profile(fields())), 1, error));
    ProfilePage* page = pageFor(1);
    // Kept as the reference text for the post that should change nothing.
    const QString fine = line(*page);
    ASSERT_FALSE(fine.startsWith(QStringLiteral("⚠️")));
    team(*document, QStringLiteral("Z9Y8X7W6V5"));

    // Another document's change is not this page's.
    const auto other = kestrixDocument::create();
    // The post's sender is a different document. The team has already changed, so a page that
    // reacted to it would show the new warning at once.
    twNotificationCenter::send(kChannelChanged, kx::Variant::fromObject(other), kx::Variant());
    deliver();
    EXPECT_EQ(line(*page), fine);

    // Now the sender is the page's own document, with the host window passed along as a guarded
    // object.
    twNotificationCenter::send(kChannelChanged, kx::Variant::fromObject(document),
                               kx::Variant::fromGuardedObject(host->guard()));
    deliver();
    EXPECT_EQ(line(*page), QStringLiteral("⚠️ Profile may be for a different code signing team"));
    // A recheck updates the line but does not reopen the question of using a profile already
    // stored.
    EXPECT_TRUE(interaction().dialogs().isEmpty());
}

TEST_F(ProfilePageTest, ThePreferencePostsRefreshTitleAndIcon)
{
    ProfilePage* website = pageFor(1);
    ProfilePage* internal = pageFor(8);
    // Starts from a known setting, so the name read next is the one to be replaced.
    channelDisplayInfo::setUseAppleNames(false);
    deliver();
    const QString own = kestrixDocument::channelDisplayName(8);
    EXPECT_EQ(internal->sectionTitle()->text(), own);

    channelDisplayInfo::setUseAppleNames(true);
    deliver();
    // Checked first for a change and then against the current name, so a title that merely stayed
    // the same cannot pass.
    EXPECT_NE(internal->sectionTitle()->text(), own);
    EXPECT_EQ(internal->sectionTitle()->text(), kestrixDocument::channelDisplayName(8));
    EXPECT_EQ(website->sectionTitle()->text(), kestrixDocument::channelDisplayName(1));

    // Icon and title are emptied by hand; finding them filled again proves that the post refreshed
    // both.
    website->sectionIcon()->setNSImage(nullptr);
    website->sectionTitle()->setText(QString());
    twNotificationCenter::send(QStringLiteral("TWApplicationUseFullColorIconsInsteadOfGrey"));
    deliver();
    EXPECT_EQ(website->sectionTitle()->text(), kestrixDocument::channelDisplayName(1));
    EXPECT_NE(website->sectionIcon()->NSImage(), nullptr);
    // The preference is static, so it is switched back for the tests that follow.
    channelDisplayInfo::setUseAppleNames(false);
}

TEST_F(ProfilePageTest, ThePagesShareOneIdentifierAndAnUnknownChannelKeepsItsIcon)
{
    ProfilePage* website = pageFor(1);
    EXPECT_EQ(website->identifier, QStringLiteral("accessProvisionProfiles"));
    EXPECT_NE(website->sectionIcon()->NSImage(), nullptr);
    // Not added to the host or filled, so its title and icon can come from customize() alone.
    ProfilePage odd;
    // 5 is taken as one channel number and not as a sum of bits, so the title is "Unknown Channel
    // 5" and not the name of channel 1.
    odd.customize(5);
    EXPECT_EQ(odd.sectionTitle()->text(), QStringLiteral("Unknown Channel 5"));
    EXPECT_EQ(odd.sectionIcon()->NSImage(), nullptr);
}

// ---- the picture ----------------------------------------------------------------

TEST_F(ProfilePageTest, ScreenshotOfTheProvisionProfilesStack)
{
    // Both identities are needed, one for each of the two profiles stored below, or the picture
    // would show certificate warnings.
    keychain({"developer-id-application", "apple-distribution"});
    team(*document, kTeam);
    document->profiles->useProfilesWithChannels = 1;
    QString error;
    ASSERT_TRUE(document->profiles->setProfileForChannel(kx::FileItem(profile(fields())), 1, error));
    profiletest::ProfileFields distribution = fields(QStringLiteral("apple-distribution"));
    // A second file name keeps this profile apart from the first one in Downloads.
    ASSERT_TRUE(document->profiles->setProfileForChannel(
        kx::FileItem(profile(distribution, QStringLiteral("Store.provisionprofile"))), 2, error));
    host->setBounds(60, 60, 580, 820);
    // Pages are added in the order in which they are to appear, with the warning between channels
    // 2 and 8.
    pageFor(1);
    pageFor(2);
    fill(add(new cGroupProvisioningAppStoreWarning()));
    pageFor(8);
    fill(add(new cGroupProvisioningEntitlements()));
    fill(add(new cGroupProvisioningManage()));
    // Pending layout work finishes before the picture is taken.
    settle();
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("ProvisionProfilesStack"))));
}

} // namespace
} // namespace kxtest
