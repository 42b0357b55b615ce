// Certificate proxies and signing teams on emulated keychains: statuses
// against the program's clock, role filing for several teams, the stored text
// and the change notification.

#include "platform/core/ManualClock.h"
#include "shared/kit/DateFormatting.h"
#include "shared/kit/NotificationBus.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/SecurityLookups.h"
#include "shared/signing/certificateProxy.h"
#include "shared/signing/codesigningTeam.h"
#include "tests/shared/signing/SigningFixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

namespace kxtest {
namespace {

using namespace Security;

const QString kProxyApplication = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";

struct Post {
    QString name;
    kx::Variant sender;
};

// Records the traffic and delivers nothing. Teams under test therefore change only when a test
// calls update() itself, and the counts show exactly what they sent, listened for and stopped.
class RecordingBus : public twNotificationCenter::Bus {
public:
    void send(const QString& name, const kx::Variant&, const kx::Variant& sender) override { posts.append({name, sender}); }
    // Appends the names of every call to one list, so a name that is registered twice shows up
    // twice.
    void listen(const std::shared_ptr<twNotificationListener>&, const QStringList& names) override { listened += names; }
    void stopListening(const twNotificationListener*) override { ++stops; }
    QList<Post> posts;
    QStringList listened;
    int stops = 0;
};

class ProxyAndTeamTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        makeSystemRoots();
        m_login = makeKeychain("login.keychain-db");
        // Just the two authorities, without keys. Each test adds the signing certificates it
        // needs, so a role can be filled only by what the test itself imports.
        importKit(m_login, {"developer-id-ca", "wwdr-ca"}, false);
        setSearchList({m_login});
        m_bus = std::make_shared<RecordingBus>();
        // The bus has to be in place before a test makes a team, because a team starts to listen
        // when it is created.
        twNotificationCenter::setBus(m_bus);
    }
    void TearDown() override
    {
        twNotificationCenter::setBus(nullptr);
        SandboxTest::TearDown();
    }
    // Reads the keychain list anew on each call, so a certificate fetched after the clock has been
    // changed is judged at that time. Returns null when no summary matches.
    SecCertificateRef offered(const QString& summary)
    {
        for (const SecCertificateRef& certificate : codesigningCertificatesSorted())
            if (certificate->subjectSummary() == summary)
                return certificate;
        return nullptr;
    }
    kx::security::Keychain m_login;
    std::shared_ptr<RecordingBus> m_bus;
};

TEST_F(ProxyAndTeamTest, ProxyOfAValidCertificate)
{
    importKit(m_login, {"developer-id-application"}, true);
    const SecCertificateRef certificate = offered(kProxyApplication);
    ASSERT_TRUE(certificate);
    const auto proxy = certificateProxy::createFromCert(certificate, "Website");
    EXPECT_EQ(proxy->status(), certificateProxy::statusValid);
    // For a valid certificate the message is the bare date. The word "Expires" is added when the
    // status turns to expiring.
    EXPECT_EQ(proxy->statusMessage, Tarnkit::abbreviatedDate(*certificate->expiryDate()));
    EXPECT_EQ(proxy->displayName, "Website");
    EXPECT_EQ(proxy->shortName, "Developer ID Application");
    EXPECT_EQ(proxy->teamID, "A1B2C3D4E5");
    // The file name login.keychain-db is shortened to this form for display.
    EXPECT_EQ(proxy->onKeychain, "login-db");
    EXPECT_EQ(proxy->serialNumber, certificate->serialNumber());
    EXPECT_EQ(proxy->statusColor, (kx::Color{52, 199, 89, 0}));
    const QStringList tip = proxy->helpTag.split('\n');
    ASSERT_EQ(tip.size(), 5);
    EXPECT_EQ(tip[0], "Application signing for Website deployment");
    EXPECT_EQ(tip[1], kProxyApplication);
    EXPECT_EQ(tip[3], "Keychain: login-db");
    EXPECT_EQ(tip[4], "Serial Number: " + certificate->serialNumber());

    // The fingerprint that names the identity to codesign.
    const ProgramResult run = runProgram("openssl", {"x509", "-in", kitPem("developer-id-application"), "-noout",
                                                     "-fingerprint", "-sha1"});
    ASSERT_TRUE(run.ok()) << run;
    EXPECT_EQ(proxy->sha1FingerPrint(), run.outText().section('=', 1).trimmed().remove(':'));
    // A copy that differs in its serial number alone finds no fingerprint. The value depends on
    // looking the certificate up by that number, so the serial must stay in step with the
    // certificate.
    certificateProxy stranger = *proxy;
    stranger.serialNumber = "1";
    EXPECT_EQ(stranger.sha1FingerPrint(), "");
}

TEST_F(ProxyAndTeamTest, ExpiryThresholdsAndUnusableCertificates)
{
    importKit(m_login, {"developer-id-application"}, true);
    // Read before any manual clock is set. All the times below are counted back or forward from
    // this moment.
    const kx::DateTime expiry = *offered(kProxyApplication)->expiryDate();
    struct Case {
        const char* what;
        qint64 secondsBeforeExpiry;
        qint64 status;
    };
    // The limit belongs to the valid side: with 28 * 86400 = 2419200 seconds left the status is
    // still valid, and with 2419199 it is expiring.
    const QList<Case> cases = {
        {"28 days to the second", 28 * 86400, certificateProxy::statusValid},
        {"a second less", 28 * 86400 - 1, certificateProxy::statusExpiring},
        // At the expiry second itself the trust evaluation already refuses it.
        {"a second before expiry", 1, certificateProxy::statusExpiring},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clock lives for one round of the loop. It has to exist before the certificate is
        // fetched and the proxy made, because the status is worked out from the program's time.
        kx::ManualClock clock(expiry.msecsSinceEpoch() - c.secondsBeforeExpiry * 1000);
        const auto proxy = certificateProxy::createFromCert(offered(kProxyApplication), "Website");
        EXPECT_EQ(proxy->status(), c.status);
        if (c.status == certificateProxy::statusExpiring) {
            EXPECT_EQ(proxy->statusMessage, "Expires " + Tarnkit::abbreviatedDate(expiry));
        }
    }
    {
        // One second past the expiry. The status is then statusNoExpiryDate and not statusExpired,
        // so the message is what tells an expired certificate from one that lacks its key. The
        // block ends this clock before the key-less case.
        kx::ManualClock clock(expiry.msecsSinceEpoch() + 1000);
        const auto expired = certificateProxy::createFromCert(offered(kProxyApplication), "Website");
        EXPECT_EQ(expired->status(), certificateProxy::statusNoExpiryDate);
        EXPECT_EQ(expired->statusMessage, "Certificate Is Expired");
    }
    // Without its key in this keychain.
    importKit(m_login, {"apple-distribution"}, false);
    const auto keyless = certificateProxy::createFromCert(offered("Apple Distribution: Sample Dev Ltd (A1B2C3D4E5)"), "Store");
    EXPECT_EQ(keyless->status(), certificateProxy::statusNoExpiryDate);
    EXPECT_EQ(keyless->statusMessage, "Missing \"Private Key\", required for signing.");
    EXPECT_EQ(keyless->statusColor, certificateProxy::copyInvalidColor());
}

TEST_F(ProxyAndTeamTest, NotInstalledProxiesStatusesAndPurposes)
{
    const auto a = certificateProxy::notInstalled("Website");
    const auto b = certificateProxy::createFromCert(nullptr, "Website Installer");
    // The two proxies have different captions and still hash alike, so the caption plays no part
    // in the hash.
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_EQ(a->status(), certificateProxy::statusNotInstalled);
    EXPECT_EQ(a->onKeychain, "Not Installed");
    EXPECT_EQ(a->helpTag, "Website Not Installed");
    EXPECT_EQ(b->shortName, "Website Installer");
    EXPECT_EQ(b->serialNumber, "");

    // A lookup that finds nothing still returns a proxy, so callers can read its status without a
    // null check.
    EXPECT_EQ(certificateProxy::createFromSubjectSummary("Nothing of that name")->status(),
              certificateProxy::statusNotInstalled);

    // Icons come from the registered bundle; one holder per proxy.
    struct Bundle : SecurityInterfaceBundle {
        ImageHandle imageForResource(const QString& name) override
        {
            auto& image = images[name];
            if (!image)
                image = std::make_shared<QString>(name);
            return image;
        }
        QHash<QString, ImageHandle> images;
    };
    auto bundle = std::make_shared<Bundle>();
    setSecurityInterfaceBundleLoader([bundle] { return bundle; });
    certificateProxy proxy;
    proxy.setStatus(certificateProxy::statusExpiring);
    // The bare proxy has no expiry date, so the message stops after the word. For the same reason
    // the message of the valid status below is empty, since it would consist of the date alone.
    EXPECT_EQ(proxy.statusMessage, "Expires");
    EXPECT_EQ(*std::static_pointer_cast<QString>(proxy.statusIcon()), "CertSmallStd");
    proxy.setStatus(certificateProxy::statusValid);
    EXPECT_EQ(proxy.statusMessage, "");
    // The handle returned by statusIcon() above was a temporary and is gone, leaving the table and
    // the proxy. Going from expiring to valid did not add a second holder.
    EXPECT_EQ(bundle->images["CertSmallStd"].use_count(), 2);
    proxy.setStatus(certificateProxy::statusExpired);
    EXPECT_EQ(*std::static_pointer_cast<QString>(proxy.statusIcon()), "CertSmallStd_Invalid");
    // Taking the invalid icon released the previous one, which is back to the table's single
    // reference.
    EXPECT_EQ(bundle->images["CertSmallStd"].use_count(), 1);
    proxy.setStatus(7);
    EXPECT_EQ(proxy.status(), 7);
    EXPECT_EQ(proxy.statusMessage, "Expired");
    proxy.setStatusIcon(nullptr);
    // Setting a null icon makes the proxy let go of its image.
    EXPECT_EQ(bundle->images["CertSmallStd_Invalid"].use_count(), 1);
    // The loader's lambda keeps the bundle alive, so it is removed before later tests ask for
    // icons.
    setSecurityInterfaceBundleLoader({});

    // The kind at the start of the summary decides the purpose, and letter case does not matter.
    // Summaries of no known kind give "Unknown".
    EXPECT_EQ(certificateProxy::purposeFromSubjectSummary("apple development: Jane (X)"),
              "Development on this Mac and other certificate team members.");
    EXPECT_EQ(certificateProxy::purposeFromSubjectSummary("Apple Distribution: Acme (T)"),
              QString::fromUtf8("iOS and Mac signing for \uF8FF App Store submission"));
    EXPECT_EQ(certificateProxy::purposeFromSubjectSummary("Developer ID Certification Authority"),
              "Authority Intermediate certificate, required for Website Deployment");
    EXPECT_EQ(certificateProxy::purposeFromSubjectSummary("Something else"), "Unknown");
}

// Fills one keychain with two teams, a duplicate installer and two certificates that fit no role,
// then checks that a team picks out its own by ID.
TEST_F(ProxyAndTeamTest, TeamsFiledFromAKeychainWithSeveralTeams)
{
    importKit(m_login, {"developer-id-application", "developer-id-installer", "apple-distribution",
                        "apple-development", "mac-installer-distribution"}, true);
    const QString folder = sandbox().scratch();
    LeafSpec other;
    other.organisation = "Other Team Inc";
    other.team = "Z9Y8X7W6V5";
    importLeaf(m_login, makeLeaf(folder, "other", other), true);
    // A later App Store installer certificate of the first team.
    LeafSpec installer;
    installer.issuer = "wwdr-ca";
    installer.kind = "3rd Party Mac Developer Installer";
    installer.codeSigning = false;
    // Long enough to outlast the installer from the kit, which turns that one into the earlier
    // duplicate.
    installer.days = 500;
    importLeaf(m_login, makeLeaf(folder, "installer-late", installer), true);
    // Certificates that fill no role.
    LeafSpec personal;
    personal.userID = "P0000";   // Developer ID with a personal user ID
    importLeaf(m_login, makeLeaf(folder, "personal", personal), true);
    LeafSpec phone;
    phone.issuer = "wwdr-ca";
    phone.kind = "iPhone Distribution";
    importLeaf(m_login, makeLeaf(folder, "phone", phone), true);

    const auto team = codesigningTeam::create();
    team->name = "Sample Dev Ltd";
    team->ID = "a1b2c3d4e5";   // letter case ignored
    // The roles are filled here. Setting the name and the ID alone does not touch the keychain.
    team->update();
    EXPECT_EQ(team->developerIDApplication->subjectSummary, kProxyApplication);
    EXPECT_EQ(team->developerIDApplication->status(), certificateProxy::statusValid);
    EXPECT_EQ(team->developerIDApplication->displayName, "Website");
    EXPECT_EQ(team->developerIDInstaller->shortName, "Developer ID Installer");
    EXPECT_EQ(team->appStoreApplication->shortName, "Apple Distribution");
    EXPECT_EQ(team->appStoreDebugging->shortName, "Apple Development");
    // Two installers fit the role. The one that expires later fills it, and the earlier one goes
    // into the list of duplicates instead of being dropped.
    EXPECT_TRUE(team->appStoreInstallersHasDuplicates);
    ASSERT_EQ(team->appStoreInstallers.size(), 1);
    EXPECT_LT(*team->appStoreInstallers[0]->expiryDate, *team->appStoreInstaller->expiryDate);

    const auto second = codesigningTeam::create();
    // No name is set: the ID is enough to find the team's certificates.
    second->ID = "Z9Y8X7W6V5";
    second->update();
    EXPECT_EQ(second->developerIDApplication->teamID, "Z9Y8X7W6V5");
    // The first team's distribution certificate sits in the same keychain but must not leak into
    // this team. The empty role keeps its caption.
    EXPECT_EQ(second->appStoreApplication->status(), certificateProxy::statusNotInstalled);
    EXPECT_EQ(second->appStoreApplication->displayName, codesigningTeam::kCaptionStoreAppSigning());
    EXPECT_FALSE(second->appStoreInstallersHasDuplicates);
}

// Within a role a certificate that can sign wins over a later one that
// cannot, in the GUI's teams and the helper's alike, and the team names what
// it passed over and why; a key-less copy of the identity's own certificate
// is no news. Only when none can sign does the last one stay.
class ProxyAndTeamLaterTest : public ProxyAndTeamTest, public ::testing::WithParamInterface<int> {};

// The parameter is an index into laterCases(). A case adds one later certificate beside a working
// identity, and the identity must keep the role in both builds.
TEST_P(ProxyAndTeamLaterTest, TheIdentityThatSignsIsOneThatCan)
{
    importKit(m_login, {"developer-id-application"}, true);
    // Read from the certificate file and not from the keychain, so the expected serial does not
    // depend on the lookup under test.
    const QString identitySerial = SecCertificate(*kx::security::Certificate::fromFile(kitPem("developer-id-application"))).serialNumber();
    const LaterCase& c = laterCases()[GetParam()];
    SCOPED_TRACE(c.what);
    const QString laterPath = addLaterCertificate(c.later, m_login, sandbox().scratch());
    const QString laterSerial = SecCertificate(*kx::security::Certificate::fromFile(laterPath)).serialNumber();
    // Makes sure both certificates are really on offer. If the later one were missing from the
    // list, the identity would win without any contest.
    ASSERT_EQ(codesigningCertificatesSorted().size(), 2);
    for (const auto build : {certificateProxy::Build::Application, certificateProxy::Build::Helper}) {
        SCOPED_TRACE(build == certificateProxy::Build::Helper ? "helper" : "application");
        const auto team = codesigningTeam::create(build);
        team->ID = "A1B2C3D4E5";
        team->update();
        const auto& filed = team->developerIDApplication;
        EXPECT_EQ(filed->serialNumber, identitySerial);
        EXPECT_EQ(filed->status(), certificateProxy::statusValid) << filed->statusMessage.toStdString();
        EXPECT_TRUE(filed->canSign());
        // The helper's proxies leave the keychain name empty, so it is checked for the application
        // build alone.
        if (build == certificateProxy::Build::Application) {
            EXPECT_EQ(filed->onKeychain, "login-db");
        }
        const auto passed = team->passedOver(filed);
        // An assertion and not an expectation, because passed[0] is read next. A case that is no
        // news, such as a key-less copy of the same certificate, must leave the list empty.
        ASSERT_EQ(passed.size(), c.passedOver ? 1 : 0);
        if (c.passedOver) {
            EXPECT_EQ(passed[0]->serialNumber, laterSerial);
            EXPECT_EQ(passed[0]->statusMessage, c.reason);
            EXPECT_EQ(codesigningTeam::passedOverNote(*passed[0]),
                      "Passed over the later " + kProxyApplication + " (serial " + laterSerial + "): " + c.reason);
        }
        // A role with no candidates has nothing to report, so what was passed over in one role
        // does not show up in another.
        EXPECT_TRUE(team->passedOver(team->developerIDInstaller).isEmpty());
    }
}

// The range excludes its end and gives the indexes 0, 1 and 2. A case added to laterCases() runs
// only if the end is raised as well.
INSTANTIATE_TEST_SUITE_P(LaterCases, ProxyAndTeamLaterTest, ::testing::Range(0, 3));

TEST_F(ProxyAndTeamTest, ALaterIdentityStillWinsAndTheLastStaysWhenNoneCanSign)
{
    const QString folder = sandbox().scratch();
    LeafSpec spec;
    // The same spec is used twice, so the two certificates differ in lifetime but share their
    // subject: 500 days for the one without a key, 900 for the one that can sign.
    spec.days = 500;
    const QString keyless = makeLeaf(folder, "keyless", spec);
    spec.days = 900;
    const QString latest = makeLeaf(folder, "latest", spec);
    const auto serialOf = [](const QString& path) {
        return SecCertificate(*kx::security::Certificate::fromFile(path)).serialNumber();
    };
    // Makes a new team each time, so no role is carried over from before the last import.
    const auto filedTeam = [] {
        const auto team = codesigningTeam::create();
        team->ID = "A1B2C3D4E5";
        team->update();
        return team;
    };
    // Only certificates without keys: the one that expires last, saying why.
    importKit(m_login, {"developer-id-application"}, false);
    importLeaf(m_login, keyless, false);
    auto team = filedTeam();
    EXPECT_EQ(team->developerIDApplication->serialNumber, serialOf(keyless));
    EXPECT_EQ(team->developerIDApplication->statusMessage, "Missing \"Private Key\", required for signing.");
    // The certificate that expired earlier is not listed here. The list names later certificates
    // that lost the role, and the last one holds it.
    EXPECT_TRUE(team->passedOver(team->developerIDApplication).isEmpty());
    // A later identity after the key-less one takes the role; nothing is
    // passed over any more.
    importLeaf(m_login, latest, true);
    // The certificate with 900 days both expires last and has its key, so the two rules agree and
    // nothing later is left to pass over.
    team = filedTeam();
    EXPECT_EQ(team->developerIDApplication->serialNumber, serialOf(latest));
    EXPECT_TRUE(team->developerIDApplication->canSign());
    EXPECT_TRUE(team->passedOver(team->developerIDApplication).isEmpty());
}

TEST_F(ProxyAndTeamTest, UpdatePostsOnlyWhenTheRolesChange)
{
    importKit(m_login, {"developer-id-application"}, true);
    const kx::DateTime expiry = *offered(kProxyApplication)->expiryDate();
    // Optional, so that the test can end one clock and start another while the team lives on.
    std::optional<kx::ManualClock> clock;
    // 40 days lie well outside the 28-day limit, so the status starts as valid. The LL is needed
    // because 40 * 86400 * 1000 = 3456000000 exceeds a 32-bit int.
    clock.emplace(expiry.msecsSinceEpoch() - 40LL * 86400 * 1000);

    const auto team = codesigningTeam::create();
    // Creating the team registers the same notification name twice, hence the list of two equal
    // entries.
    EXPECT_EQ(m_bus->listened, QStringList(2, codesigningTeam::kNotificationUpdateIdentities));
    team->ID = "A1B2C3D4E5";
    team->update();
    ASSERT_EQ(m_bus->posts.size(), 1);
    EXPECT_EQ(m_bus->posts[0].name, "com.tarnwell.codesigningTeam.CertsUpdated.");
    // The sender is the very team that changed, so a listener can tell which one to refresh.
    EXPECT_EQ(m_bus->posts[0].sender.toObject<codesigningTeam>(), team);
    team->update();
    // Nothing has changed since the first update, so the count stays at 1.
    EXPECT_EQ(m_bus->posts.size(), 1);
    // Crossing the 28-day threshold changes the status text.
    clock.reset();
    // 10 days are left, which is below 28. The certificate is the same, but its status goes from
    // valid to expiring, and that alone is enough for a second post.
    clock.emplace(expiry.msecsSinceEpoch() - 10LL * 86400 * 1000);
    team->update();
    EXPECT_EQ(m_bus->posts.size(), 2);

    // A team with no certificates posts nothing, though its captions changed.
    auto empty = codesigningTeam::create();
    empty->ID = "NOBODY";
    empty->update();
    EXPECT_EQ(m_bus->posts.size(), 2);
    // Compared with the count just before, so the check covers this team's end alone.
    const int stopsBefore = m_bus->stops;
    // Drops the last reference, which destroys the team and makes it stop listening.
    empty.reset();
    EXPECT_EQ(m_bus->stops, stopsBefore + 1);
}

// The console helper's teams file the same roles but stay off the bus: they
// neither listen, post when their roles change, nor stop listening at the end.
TEST_F(ProxyAndTeamTest, TheHelpersTeamsStayOffTheBus)
{
    importKit(m_login, {"developer-id-application"}, true);
    QString error;
    // The roles are filled while the text is read, without a call to update().
    auto team = codesigningTeam::createFromString("{\"name\":\"S\",\"ID\":\"A1B2C3D4E5\"}", error,
                                                  codesigningTeam::Build::Helper);
    ASSERT_TRUE(team) << error.toStdString();
    EXPECT_EQ(team->developerIDApplication->subjectSummary, kProxyApplication);
    EXPECT_TRUE(team->developerIDApplication->statusMessage.startsWith("Valid until "));
    // In this build an unfilled role leaves the keychain name empty, where the application's proxy
    // says "Not Installed".
    EXPECT_EQ(team->appStoreApplication->onKeychain, "");
    // Moving to an ID that owns no certificate empties the role. An application team would post
    // this change, so the silence checked below means something.
    team->ID = "NOBODY";
    team->update(); // the roles change
    EXPECT_EQ(team->developerIDApplication->status(), certificateProxy::statusNotInstalled);
    team.reset();
    EXPECT_TRUE(m_bus->listened.isEmpty());
    EXPECT_TRUE(m_bus->posts.isEmpty());
    EXPECT_EQ(m_bus->stops, 0);
}

// A quiet team (a worker thread's document copy holds one) posts its changes
// like any other, but never listens, so no delivery changes it under the
// worker, and it has nothing to stop at its end.
TEST_F(ProxyAndTeamTest, AQuietTeamPostsButNeverListens)
{
    importKit(m_login, {"developer-id-application"}, true);
    QString error;
    auto team = codesigningTeam::createFromString("{\"name\":\"S\",\"ID\":\"A1B2C3D4E5\"}", error,
                                                  codesigningTeam::Build::Application,
                                                  codesigningTeam::Listening::quiet);
    ASSERT_TRUE(team) << error.toStdString();
    EXPECT_EQ(team->developerIDApplication->subjectSummary, kProxyApplication);
    // This post comes from createFromString() itself, since no update() has been called yet.
    EXPECT_EQ(m_bus->posts.size(), 1) << "the roles were filled";
    team->ID = "NOBODY";
    team->update();
    EXPECT_EQ(m_bus->posts.size(), 2);
    // Ending a team that never listened must not send a stop to the bus.
    team.reset();
    EXPECT_TRUE(m_bus->listened.isEmpty());
    EXPECT_EQ(m_bus->stops, 0);
}

// Checks the stored form and its reading back: the exact text with its escapes, then texts that
// must be refused, and last one that is accepted despite an unknown key.
TEST_F(ProxyAndTeamTest, StoredText)
{
    importKit(m_login, {"developer-id-application"}, true);
    const auto team = codesigningTeam::create();
    team->name = "Quote \" and \\ back";
    team->ID = "A1B2C3D4E5";
    // The whole text is compared, so the order of the keys, the missing spaces and the escapes for
    // quote and backslash are all part of the stored format.
    EXPECT_EQ(team->toString(), "{\"name\":\"Quote \\\" and \\\\ back\",\"ID\":\"A1B2C3D4E5\"}");
    QString error;
    // White space around the text is ignored, so stored text may have gained a line break.
    const auto back = codesigningTeam::createFromString("  " + team->toString() + "\n", error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(error, "");
    EXPECT_EQ(back->name, team->name);
    EXPECT_EQ(back->developerIDApplication->subjectSummary, kProxyApplication);

    // Empty and blank texts are errors and do not give an empty team. A name without an ID is
    // refused as well.
    for (const QString& bad : {QString("not json"), QString("[1,2]"), QString(""), QString("   "),
                               QString("{\"name\":\"x\"}")}) {
        SCOPED_TRACE(bad.toStdString());
        error.clear();
        EXPECT_FALSE(codesigningTeam::createFromString(bad, error));
        EXPECT_FALSE(error.isEmpty());
    }
    // The keys may come in either order and unknown ones are skipped. No certificate belongs to
    // the ID "X", and the team is still created.
    EXPECT_TRUE(codesigningTeam::createFromString("{\"ID\":\"X\",\"name\":\"Y\",\"extra\":1}", error));
}

} // namespace
} // namespace kxtest
