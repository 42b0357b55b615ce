// The row "codesigning" and its certificate tests, on keychains of the emulated
// Mac filled from the certificate kit. The clock stands one day after the
// kit's leaves were made, so their statuses do not depend on the day the
// tests run; dates in the expected lines are read from the kit's certificates.
#include "tests/app/document/preflight/SigningFixture.h"

#include "shared/kit/DateFormatting.h"
#include "shared/kit/NotificationBus.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/SecCertificate.h"
#include "shared/signing/certificateProxy.h"
#include "shared/signing/codesigningTeam.h"

#include "platform/core/ManualClock.h"
#include "platform/security/Certificate.h"
#include "platform/security/KeychainSearchList.h"

#include "tests/support/SigningKeychain.h"
#include "tests/shared/signing/SigningFixtures.h"

#include <optional>

namespace kxtest {

// The certificate tests made callable from a test.
class SigningThread : public CheckedThread {
public:
    using kx4CheckingThread::checkCertAuthorities;
    using kx4CheckingThread::checkCertProxy;
};

// Tests build on this fixture in a fixed order: keychain() lays out the certificates, setTeam()
// gives the document its team, and fresh() makes a thread for the document as it then stands. A
// change to the document therefore belongs before the last fresh(), and check() comes after it.
class SigningCheckTestBase : public SigningFixture {
protected:
    // The name and the ID must agree with those inside kWebLeaf: the run looks up the leaf for
    // this team, and the expected summary is spelled from the same two values.
    static constexpr const char* kTeam = "{\"name\":\"Sample Dev Ltd\",\"ID\":\"A1B2C3D4E5\"}";
    // The kit's expired leaf carries this same summary, so the text alone does not tell the two
    // certificates apart.
    static inline const QString kWebLeaf = QStringLiteral("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)");

    // Optional because its start time comes from a certificate that SetUp has to read first.
    std::optional<kx::ManualClock> clock;

    void SetUp() override
    {
        SigningFixture::SetUp();
        // setTeam() creates its team through these services, so they must be in place before a
        // test body starts. TearDown registers null in their stead.
        Security::installDocumentSigningServices();
        // One day into the life of the kit's leaves: the expiring-soon leaf
        // has nine days left, the others most of a year.
        const QDateTime made = kx::security::Certificate::fromFile(
                                   fixture(QStringLiteral("certs/developer-id-application.pem")))
                                   ->notBefore();
        // The start is the leaf's notBefore plus 24 * 3600 * 1000 = 86,400,000 ms, one day.
        // Without that day the clock would stand exactly on the first instant of validity.
        clock.emplace(made.toMSecsSinceEpoch() + 24LL * 3600 * 1000);
        fresh();
    }
    void TearDown() override
    {
        // The order is that of SetUp reversed. The fixture lets go of the thread while the
        // services and the clock still stand, and the base is torn down last.
        thread.reset();
        DocumentSigningServices::registerServices(nullptr);
        clock.reset();
        SigningFixture::TearDown();
    }

    // A thread on which the certificate tests can be called; the document
    // as it stands now.
    void fresh()
    {
        auto made = std::make_shared<SigningThread>();
        // The member holds the thread by a base type, and signing() casts it back unchecked. Any
        // other place that fills this member must also store a SigningThread if signing() is used
        // afterwards.
        thread = made;
        // A test may call fresh() several times. Emptying both collectors keeps the output of the
        // previous thread out of the next comparison.
        records.clear();
        raised.clear();
        // The thread is its own context object, so the connection ends when the thread is
        // destroyed. The lambda writes into the fixture, which has to outlive it.
        QObject::connect(thread.get(), &kx::Thread::userInterfaceUpdate, thread.get(),
                         [this](const kx::Dictionary& record) { records << record; });
        relink();
    }
    SigningThread& signing() { return static_cast<SigningThread&>(*thread); }

    // Identities come with their private keys, while the names in certificatesOnly are installed
    // without them. A later call replaces what an earlier one installed, so keychain({}) takes the
    // leaves away again.
    void keychain(const QStringList& identities, const QStringList& certificatesOnly = {})
    {
        // The helper returns an error text, and an empty one means success. ASSERT leaves just
        // this function on failure; the calling test goes on with the failure recorded.
        ASSERT_EQ(reinstallSigningKeychain(fixture(QStringLiteral("certs")), identities, certificatesOnly), QString());
    }
    void setTeam(const QString& text = QString::fromLatin1(kTeam))
    {
        QString error;
        // The text goes through the registered services rather than straight to codesigningTeam,
        // so the document gets the kind of team object that the services make. A text that cannot
        // be parsed shows up as a null team, with the reason in error.
        auto team = DocumentSigningServices::services()->createFromString(text, error);
        ASSERT_TRUE(team) << error.toStdString();
        document->codesigning()->setTeam(team);
    }
    // The team as the check sees it, filled from the keychain now.
    static std::shared_ptr<codesigningTeam> currentTeam()
    {
        QString error;
        // This is a separate object, neither the document's team nor the thread's, so the expected
        // values do not come from the objects under test.
        auto team = codesigningTeam::createFromString(QString::fromLatin1(kTeam), error,
                                                      codesigningTeam::Build::Application,
                                                      codesigningTeam::Listening::quiet);
        // The roles reflect the keychain at this moment. Call currentTeam() after the last change
        // to the keychain, or the expected summary and status will be out of date.
        team->update();
        return team;
    }

};

// ---- the row ------------------------------------------------------------

struct CodesigningCase {
    const char* name;
    // Selects the role under test: 1 takes developerIDApplication, 8 takes appStoreDebugging, and
    // 2 falls through to appStoreApplication.
    quint64 channel;
    // Its meaning depends on the channel. The value 1 reports the sandbox as enabled on channel 1
    // but as disabled on channel 2; the value 10 counts as enabled on channel 2 and draws no
    // remark on channel 1.
    quint64 appSandbox;
    // On channel 1 the value 1 logs the runtime as enabled and 0 reports it as disabled, while 1 |
    // 16 = 17 logs it as enabled and adds the line about entitlements. Channel 8 with 0 gets no
    // line at all.
    quint64 hardenRuntime;
    QStringList identities;
    QStringList certificatesOnly;
    // "no-team", "no-developer-id-ca" (the leaf's issuer missing from the
    // keychains), "later-without-key" (a later certificate of the identity's
    // subject without its key beside it), or empty.
    QString variant;
    // Lines with logs; {S} and {status} are the chosen role's subject summary
    // and status text, {later} the later certificate's serial number, {devid}, {wwdr} and {root} the authorities' passed lines.
    QStringList expected;
    // The level in the expected lines does not decide this. A disabled sandbox and a certificate
    // about to expire are @4 and stay true, whereas a missing team is also @4 and gives false.
    // Rows with an @5 line are false.
    bool okay;
};

class CodesigningRow : public SigningCheckTestBase, public ::testing::WithParamInterface<CodesigningCase> {};

// The keychain is settled first, then the document's settings, then the team, and the thread is
// made last. The expected lines are filled in after the run from a team read out of the same
// keychain.
TEST_P(CodesigningRow, ReportsTheChannelsSettingsAndIdentityInOrder)
{
    const CodesigningCase& c = GetParam();
    keychain(c.identities, c.certificatesOnly);
    if (c.variant == "no-developer-id-ca") {
        // The leaf and its key stay installed; just the link above them goes. The assertion
        // matters because, with the file still there, the chain would be complete and the row
        // would test the ordinary case.
        ASSERT_TRUE(QFile::remove(kx::security::KeychainSearchList::loginKeychainPath() + "/developer-id-ca.pem"));
    }
    QString laterSerial;
    if (c.variant == "later-without-key") {
        // The helper returns the path of the certificate it made. The serial number is read back
        // from that file, since the expected log line has to quote it.
        const QString later = addLaterCertificate(
            LaterCertificate::withoutKey, kx::security::Keychain(kx::security::KeychainSearchList::loginKeychainPath()),
            m_sandbox.scratch());
        laterSerial = Security::SecCertificate(*kx::security::Certificate::fromFile(later)).serialNumber();
    }
    document->setChannel(c.channel);
    document->codesigning()->setAppSandbox(c.appSandbox);
    document->codesigning()->setHardenRuntime(c.hardenRuntime);
    // In the row without a team the keychain still holds a usable leaf, so the error can come from
    // the missing selection alone.
    if (c.variant != "no-team")
        setTeam();
    fresh();
    // What an earlier row would have left: only a team replaces it.
    const auto before = certificateProxy::notInstalled("before");
    thread->appSigningIdentity = before;

    check([](CheckedThread& t) { t.checkCodesigning(); });
    ASSERT_EQ(raised, QString());

    std::shared_ptr<certificateProxy> role;
    if (c.variant != "no-team") {
        const auto team = currentTeam();
        // The role exists even if nothing is installed for it: TeamLackingTheChannelsRole gets an
        // object whose status is not installed. A null role therefore stands for the row without a
        // team.
        role = c.channel == 1 ? team->developerIDApplication
               : c.channel == 8 ? team->appStoreDebugging
                                : team->appStoreApplication;
    }
    QStringList expected;
    // The line is taken by value because QString::replace edits in place and the case itself is
    // const.
    for (QString line : c.expected) {
        if (role)
            line.replace("{S}", role->subjectSummary).replace("{status}", role->statusMessage).replace("{later}", laterSerial);
        // Text without a token passes through unchanged. "{devid}", for example, becomes the
        // passed line that begins with appendWithCheck: "Developer ID Certification Authority" and
        // ends with the expiry date, @6 and [checkCertAuthorities].
        line.replace("{devid}", authorityLine("developer-id-ca"))
            .replace("{wwdr}", authorityLine("wwdr-ca"))
            .replace("{root}", authorityLine("root-ca"));
        expected << line;
    }
    // With true, posted() includes the log lines; without it they are left out, as the certificate
    // tests below show. The whole list is compared, so an extra line or a changed order fails as
    // well.
    EXPECT_EQ(posted(true), expected);
    EXPECT_EQ(thread->codesignAppSeemsOkay, c.okay);
    if (role) {
        ASSERT_TRUE(thread->appSigningIdentity);
        // The role belongs to the team made for the expectations, so the two are compared by
        // serial number and name and not by pointer. This holds for failing rows too: the identity
        // is left on the thread even when it cannot sign.
        EXPECT_EQ(thread->appSigningIdentity->serialNumber, role->serialNumber);
        EXPECT_EQ(thread->appSigningIdentity->displayName, role->displayName);
    } else {
        // Comparing shared pointers compares addresses, so this demands the very object placed
        // there before the run.
        EXPECT_EQ(thread->appSigningIdentity, before);
    }
}

// A leaf that passes produces this log line and then the posted line below it. A leaf that fails
// produces neither, just its error.
const QString kProxyLog = "log: {S}; {status} [checkCertProxy]";
const QString kProxyPassed = "appendWithCheck: \"{S}\" - {status} @6 [checkCertProxy]";
const QString kHardenedOn = "log: Hardened Runtime is enabled [checkCodesigning]";

// Lines come in the order settings, leaf, authorities. When the leaf fails, the walk stops there,
// which is why the rows with an @5 line name no authority. The lambda turns each row's name into a
// test name, so names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Keychain, CodesigningRow,
    ::testing::Values(
        CodesigningCase{"WebValid", 1, 10, 1, {"developer-id-application"}, {}, "",
                        {kHardenedOn, kProxyLog, kProxyPassed, "{devid}", "{root}"}, true},
        CodesigningCase{"StoreValid", 2, 10, 1, {"apple-distribution"}, {}, "",
                        {"log: App Sandbox is enabled [checkCodesigning]", kProxyLog, kProxyPassed, "{wwdr}", "{root}"},
                        true},
        CodesigningCase{"InternalTestsTheDevelopmentIdentity", 8, 0, 0, {"apple-development"}, {}, "",
                        {kProxyLog, kProxyPassed, "{wwdr}", "{root}"}, true},
        CodesigningCase{"StoreWithoutSandbox", 2, 1, 1, {"apple-distribution"}, {}, "",
                        {"error: App Sandbox is disabled, please confirm. New apps and features updates to the "
                         "\uF8FF App Store requires the use of the App Sandbox security protocols @4 "
                         "[checkCodesigning]",
                         kProxyLog, kProxyPassed, "{wwdr}", "{root}"},
                        true},
        CodesigningCase{"WebSandboxOnHardenedOff", 1, 1, 0, {"developer-id-application"}, {}, "",
                        {"error: App Sandbox is enabled; Please confirm that this is intentional. @1 "
                         "[checkCodesigning]",
                         "error: Hardened Runtime is disabled; Please confirm that this is intentional, \"Hardened "
                         "Runtime\" is required for Notarization. @1 [checkCodesigning]",
                         kProxyLog, kProxyPassed, "{devid}", "{root}"},
                        true},
        CodesigningCase{"WebNeitherSandboxNorHardened", 1, 0, 0, {"developer-id-application"}, {}, "",
                        {"error: Hardened Runtime is disabled; Please confirm that this is intentional, \"Hardened "
                         "Runtime\" is required for Notarization. @1 [checkCodesigning]",
                         "error: Entitlements are disabled; Please confirm that this is intentional. @1 "
                         "[checkCodesigning]",
                         kProxyLog, kProxyPassed, "{devid}", "{root}"},
                        true},
        CodesigningCase{"WebHardenedWithoutEntitlements", 1, 0, 1 | 16, {"developer-id-application"}, {}, "",
                        {kHardenedOn,
                         "error: Entitlements are disabled; Please confirm that this is intentional. @1 "
                         "[checkCodesigning]",
                         kProxyLog, kProxyPassed, "{devid}", "{root}"},
                        true},
        CodesigningCase{"ALaterCertificateWithoutItsKeyIsPassedOver", 1, 10, 1, {"developer-id-application"}, {},
                        "later-without-key",
                        {kHardenedOn,
                         "log: Passed over the later {S} (serial {later}): Missing \"Private Key\", required for "
                         "signing. [checkCodesigning]",
                         kProxyLog, kProxyPassed, "{devid}", "{root}"},
                        true},
        CodesigningCase{"ExpiringSoonIsACaution", 1, 10, 1, {"expiring-soon"}, {}, "",
                        {kHardenedOn, "log: \u26A0\uFE0F {S}; {status} [checkCertProxy]",
                         "error: \"{S}\"; {status} @4 [checkCertProxy]", "{devid}", "{root}"},
                        true},
        CodesigningCase{"ExpiredCannotSign", 1, 10, 1, {"expired"}, {}, "",
                        {kHardenedOn, "error: Certificate error \"{S}\"; Certificate Is Expired @5 [checkCertProxy]"},
                        false},
        CodesigningCase{"CertificateWithoutItsKey", 1, 10, 1, {}, {"developer-id-application"}, "",
                        {kHardenedOn, "error: Certificate error \"{S}\"; Missing \"Private Key\", required for "
                                      "signing. @5 [checkCertProxy]"},
                        false},
        CodesigningCase{"IssuerMissingLeavesTheChainShort", 1, 10, 1, {"developer-id-application"}, {},
                        "no-developer-id-ca",
                        {kHardenedOn, "error: Certificate error \"{S}\"; Certificate has invalid \"Trust\" settings or "
                                      "is self-signed. @5 [checkCertProxy]"},
                        false},
        CodesigningCase{"TeamLackingTheChannelsRole", 1, 10, 1, {"apple-distribution"}, {}, "",
                        {kHardenedOn, "error: Invalid identity \"Website\"; Not Installed @5 [checkCertProxy]"}, false},
        CodesigningCase{"NoTeam", 1, 1, 0, {"developer-id-application"}, {}, "no-team",
                        {"error: No codesigning identity selected; Please select an identity before releasing your "
                         "application. @4 [checkCodesigning]"},
                        false}),
    [](const ::testing::TestParamInfo<CodesigningCase>& info) { return std::string(info.param.name); });

// TEST_F cannot run on a fixture that expects a parameter, so the plain tests get this class
// beside CodesigningRow, and the common part stays in the base.
class SigningCheckTest : public SigningCheckTestBase {};

TEST_F(SigningCheckTest, RefreshesTheRunsTeamNotTheWindows)
{
    keychain({});
    setTeam();
    // The cast unwraps the document's own team, which was filled while the keychain was empty.
    // Holding the pointer lets the end of the test look at that same object after the run.
    const auto windowTeam =
        std::dynamic_pointer_cast<Security::DocumentTeam>(document->codesigning()->team())->team();
    fresh();
    // The certificate arrives after the window filled its team.
    keychain({"developer-id-application"});
    document->setChannel(1);
    fresh();

    check([](CheckedThread& t) { t.checkCodesigning(); });
    ASSERT_EQ(raised, QString());
    EXPECT_TRUE(thread->codesignAppSeemsOkay);
    EXPECT_EQ(thread->appSigningIdentity->subjectSummary, kWebLeaf);
    // The leaf is in the keychain by now and the run has found it. That this team still says not
    // installed shows that the run refreshed a different object.
    EXPECT_EQ(windowTeam->developerIDApplication->status(), certificateProxy::statusNotInstalled);
}

// ---- the certificate test ------------------------------------------------

TEST_F(SigningCheckTest, TheSerialNumberChoosesAmongCertificatesOfOneSummary)
{
    // The expired leaf has the same summary and comes first in the lookup.
    keychain({"expired", "developer-id-application"});
    // Both proxies are built straight from the kit's files, so the test decides which serial
    // number is asked for, whatever the keychain lookup would return first.
    const auto valid = certificateProxy::createFromCert(kitCertificate("developer-id-application"), "Website");
    const auto expired = certificateProxy::createFromCert(kitCertificate("expired"), "Website");
    // This guards the premise: if the summaries differed, the right leaf could be found without
    // the serial number and the test would prove nothing.
    ASSERT_EQ(valid->subjectSummary, expired->subjectSummary);

    QList<Security::SecCertificateRef> authorities;
    bool answer = false;
    check([&](CheckedThread&) { answer = signing().checkCertProxy(valid, authorities); });
    EXPECT_TRUE(answer);
    EXPECT_EQ(posted(),
              QStringList{"appendWithCheck: \"" + kWebLeaf + "\" - " + valid->statusMessage + " @6 [checkCertProxy]"});
    // The leaf itself is not in the list. Its issuer comes first and the root second, the order
    // checkCertAuthorities expects.
    ASSERT_EQ(authorities.size(), 2);
    EXPECT_EQ(authorities[0]->subjectSummary(), "Developer ID Certification Authority");

    fresh();
    check([&](CheckedThread&) { answer = signing().checkCertProxy(expired, authorities); });
    EXPECT_FALSE(answer);
    EXPECT_EQ(posted(),
              QStringList{"error: Certificate error \"" + kWebLeaf + "\"; Certificate Is Expired @5 [checkCertProxy]"});
    // The list is a local that fresh() does not touch, so it went into this call with the two
    // entries of the first one. A failing leaf must empty it.
    EXPECT_TRUE(authorities.isEmpty());
}

// A null identity returns before the list is touched, whereas a proxy whose certificate has gone
// clears it. The one root put in beforehand makes the difference visible.
TEST_F(SigningCheckTest, NoIdentityAnswersFalseAndKeepsTheAuthorities)
{
    keychain({"developer-id-application"});
    QList<Security::SecCertificateRef> authorities{kitCertificate("root-ca")};
    bool answer = true;
    check([&](CheckedThread&) { answer = signing().checkCertProxy(nullptr, authorities); });
    EXPECT_FALSE(answer);
    // Even the log lines are asked for here, so a null identity has to pass in complete silence.
    EXPECT_EQ(posted(true), QStringList());
    EXPECT_EQ(authorities.size(), 1);

    // A certificate gone from the keychain since the team was filled.
    const auto gone = certificateProxy::createFromCert(kitCertificate("developer-id-application"), "Website");
    // The proxy was made before the keychain was emptied, so it names a certificate that the
    // lookup can no longer find.
    keychain({});
    fresh();
    check([&](CheckedThread&) { answer = signing().checkCertProxy(gone, authorities); });
    EXPECT_FALSE(answer);
    EXPECT_EQ(posted(), QStringList{"error: Invalid identity \"" + kWebLeaf + "\"; " + gone->statusMessage
                                    + " @5 [checkCertProxy]"});
    EXPECT_TRUE(authorities.isEmpty());
}

// ---- the authorities test --------------------------------------------------

TEST_F(SigningCheckTest, EveryAuthorityIsReportedAndTheIssuerNeedsOneAbove)
{
    keychain({});
    // The order carries meaning: the first entry must have an authority above it, while a later
    // one may be a root.
    const QList<Security::SecCertificateRef> kit{kitCertificate("developer-id-ca"), kitCertificate("root-ca")};
    bool answer = false;

    // An empty list counts as passed and writes nothing. The answer starts as false, so the true
    // comes from the call.
    check([&](CheckedThread&) { answer = signing().checkCertAuthorities({}); });
    EXPECT_TRUE(answer);
    EXPECT_EQ(posted(true), QStringList());

    fresh();
    check([&](CheckedThread&) { answer = signing().checkCertAuthorities(kit); });
    EXPECT_TRUE(answer);
    EXPECT_EQ(posted(true), (QStringList{authorityLine("developer-id-ca"), authorityLine("root-ca")}));

    // A root as the first certificate must have an authority above it.
    fresh();
    // This is the same certificate that has just passed as the second entry; its position alone
    // makes it fail.
    check([&](CheckedThread&) { answer = signing().checkCertAuthorities({kitCertificate("root-ca")}); });
    EXPECT_FALSE(answer);
    EXPECT_EQ(posted(), QStringList{"error: Certificate error \"Kestrix Test Root CA\"; Certificate has invalid "
                                    "\"Trust\" settings or is self-signed. @5 [checkCertAuthorities]"});

    // The root is no anchor: the issuer's chain holds itself alone, and the
    // root is still judged on its own.
    ASSERT_TRUE(QFile::remove(kx::security::KeychainSearchList::systemRootsPath() + "/root-ca.pem"));
    fresh();
    check([&](CheckedThread&) { answer = signing().checkCertAuthorities(kit); });
    EXPECT_FALSE(answer);
    const QStringList lines = posted();
    // Two lines are required because a failing issuer must not end the loop before the root is
    // judged. The size is asserted first since the indexing below relies on it.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "error: Certificate error \"Developer ID Certification Authority\"; Certificate has invalid "
                        "\"Trust\" settings or is self-signed. @5 [checkCertAuthorities]");
    // Just the two ends of the line are fixed; the reason between them is left open.
    EXPECT_TRUE(lines[1].startsWith("error: Certificate error \"Kestrix Test Root CA\"; ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" @5 [checkCertAuthorities]")) << lines[1].toStdString();
}

TEST_F(SigningCheckTest, AnExpiredIntermediateFails)
{
    keychain({});
    bool answer = true;
    // The leaves' issuer, judged on a day after its end.
    clock->advanceMilliseconds(kitCertificate("developer-id-ca")->expiryDate()->msecsSinceEpoch()
                               - clock->wallMilliseconds() + 24LL * 3600 * 1000);
    // The advance is relative, so the current wall time was taken off the expiry date before the
    // day was added. With the clock at 400 and an expiry at 1,000 it moves by 600 + 86,400,000 and
    // lands one day past the end.
    check([&](CheckedThread&) {
        answer = signing().checkCertAuthorities({kitCertificate("developer-id-ca"), kitCertificate("root-ca")});
    });
    EXPECT_FALSE(answer);
    const QStringList lines = posted();
    // The root gets its own line here as well, but the test fixes just the issuer's text.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "error: Certificate error \"Developer ID Certification Authority\"; Certificate Is Expired @5 "
                        "[checkCertAuthorities]");
}

} // namespace kxtest
