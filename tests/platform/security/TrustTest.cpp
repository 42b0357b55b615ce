// Trust evaluation of the fixture kit's chains: verdicts compared with
// `openssl verify`, then what openssl has no notion of (Deny settings, user
// anchors, the moment judged, the older result-type reading).

#include "platform/core/ManualClock.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/security/Trust.h"
#include "platform/security/TrustSettings.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QRegularExpression>

namespace kxtest {
namespace {

using namespace kx;
using namespace kx::security;

// Takes the bare name of a certificate in the kit: "root-ca" becomes the fixture
// certs/root-ca.pem.
QString trustKit(const QString& name) { return fixture(QStringLiteral("certs/") + name + QStringLiteral(".pem")); }

// Reads one certificate of the kit. A file that does not load is recorded as a failure under its
// name and a null Certificate is returned. EXPECT is used because gtest's ASSERT macros work only
// in functions that return void.
Certificate load(const QString& name)
{
    auto certificate = Certificate::fromFile(trustKit(name));
    EXPECT_TRUE(certificate) << name.toStdString();
    return certificate ? *certificate : Certificate();
}

// Gives each test a machine of its own in the sandbox: setUpMachine fills the two keychains, then
// trustFor builds the Trust to be judged against them.
class TrustTest : public SandboxTest {
protected:
    // The test root as a system anchor (or not), and the given certificates in
    // the login keychain.
    void setUpMachine(const QStringList& loginItems, bool anchorRoot = true)
    {
        // The roots keychain is made even when anchorRoot is false, so such a machine has a system
        // store without the test root in it.
        Keychain roots;
        ASSERT_EQ(Keychain::create(KeychainSearchList::systemRootsPath(), roots), errSecSuccess);
        if (anchorRoot) {
            ASSERT_EQ(roots.importFile(trustKit("root-ca")), errSecSuccess);
        }
        ASSERT_EQ(Keychain::create(KeychainSearchList::loginKeychainPath(), m_login), errSecSuccess);
        for (const QString& item : loginItems)
            ASSERT_EQ(m_login.importFile(trustKit(item)), errSecSuccess);
    }

    // Each call builds a new Trust, so a test that changes a setting or the clock calls this again
    // to judge under the new conditions.
    static Trust trustFor(const Certificate& certificate)
    {
        Trust trust;
        EXPECT_EQ(Trust::create(certificate, TrustPolicy::BasicX509, trust), errSecSuccess);
        return trust;
    }

    Keychain m_login;
};

// openssl's verdict as our status: 0 for OK.
OSStatus opensslVerdict(const QStringList& arguments)
{
    // The exit status alone decides success; the output is read only after a failure, to learn
    // which one.
    const ProgramResult run = runProgram("openssl", QStringList{"verify"} + arguments);
    if (run.ok())
        return errSecSuccess;
    // The number is looked for in both output streams together. Without a match the captured text
    // is empty, toInt gives 0 and the switch falls to errSecParam, which no case expects.
    const auto match = QRegularExpression("error (\\d+) at").match(run.outText() + run.errText());
    EXPECT_TRUE(match.hasMatch()) << run;
    // openssl's numbers: 10 is an expired certificate, 20 an issuer that cannot be found, 18 a
    // self-signed leaf and 19 a self-signed certificate further up the chain. The last two both
    // mean that the chain ends at a root nobody trusts.
    switch (match.captured(1).toInt()) {
    case 10: return errSecCertificateExpired;
    case 20: return errSecCreateChainFailed;
    case 18:
    case 19: return errSecNotTrusted;
    default: return errSecParam;
    }
}

// The moment the verdicts are judged at, taken from the kit itself so they do
// not change as the build tree ages: a day before the short-lived leaf ends,
// when every certificate the kit made for now is valid.
qint64 kitMoment()
{
    // notAfter in milliseconds, less 86,400,000 ms, which is one day.
    return load("expiring-soon").notAfter().toMSecsSinceEpoch() - 86'400'000;
}

TEST_F(TrustTest, VerdictsAgreeWithOpensslVerify)
{
    // One machine and the verdict on one leaf. The same expected status is held against openssl
    // and against Trust, so the two cannot drift apart unnoticed.
    struct Case {
        const char* leaf;
        QStringList intermediates;   // in the login keychain
        bool anchorRoot;
        OSStatus expected;
        // Counted from the leaf to the last certificate found, both included, whether or not the
        // chain is trusted.
        int chainLength;
    };
    // The failing rows differ in where the chain stops. With only wwdr-ca at hand the leaf's
    // issuer is missing, so the length is 1. With the root in the login keychain but not an
    // anchor, the chain is complete at 3 and still refused. The root judged by itself is its own
    // anchor, so its length is 1.
    const QList<Case> cases = {
        {"developer-id-application", {"developer-id-ca"}, true, errSecSuccess, 3},
        {"apple-distribution", {"wwdr-ca"}, true, errSecSuccess, 3},
        {"mac-installer-distribution", {"wwdr-ca", "developer-id-ca"}, true, errSecSuccess, 3},
        {"expiring-soon", {"developer-id-ca"}, true, errSecSuccess, 3},
        {"serial-9", {"developer-id-ca"}, true, errSecSuccess, 3},
        {"expired", {"developer-id-ca"}, true, errSecCertificateExpired, 3},
        {"developer-id-application", {"wwdr-ca"}, true, errSecCreateChainFailed, 1},
        {"developer-id-application", {"developer-id-ca", "root-ca"}, false, errSecNotTrusted, 3},
        {"root-ca", {}, true, errSecSuccess, 1},
    };
    const qint64 moment = kitMoment();
    ManualClock clock(moment);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        // Without it, certificates imported for an earlier row would still be found: a leftover
        // developer-id-ca would complete the chain that the seventh row expects to break.
        Sandbox machine;   // a fresh machine per case
        setUpMachine(c.intermediates, c.anchorRoot);
        // openssl is given the moment that ManualClock holds for Trust, in seconds where the clock
        // counts milliseconds.
        QStringList arguments = {"-attime", QString::number(moment / 1000)};
        // Without an anchor, openssl is also kept from its default certificate file and folder, so
        // the host's own roots play no part. The root then reaches it only as an untrusted
        // certificate.
        arguments += c.anchorRoot ? QStringList{"-CAfile", trustKit("root-ca")} : QStringList{"-no-CAfile", "-no-CApath"};
        for (const QString& intermediate : c.intermediates)
            arguments += {"-untrusted", trustKit(intermediate)};
        EXPECT_EQ(opensslVerdict(arguments + QStringList{trustKit(c.leaf)}), c.expected);

        const Trust trust = trustFor(load(c.leaf));
        TrustError error;
        const bool trusted = trust.evaluateWithError(&error);
        EXPECT_EQ(trusted, c.expected == errSecSuccess);
        // The error's code is read only after a refusal; a trusted chain counts as errSecSuccess.
        EXPECT_EQ(trusted ? errSecSuccess : error.code, c.expected) << error.localizedDescription.toStdString();
        EXPECT_EQ(trust.certificateCount(), c.chainLength);
    }
}

TEST_F(TrustTest, ChainRunsFromTheCertificateToItsAnchor)
{
    // The leaf lies in the login keychain as well, and must still appear only once, at the start
    // of the chain.
    setUpMachine({"developer-id-ca", "developer-id-application"});
    const Trust trust = trustFor(load("developer-id-application"));
    ASSERT_EQ(trust.certificateCount(), 3);
    EXPECT_EQ(trust.certificateAtIndex(0).subjectSummary(), "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)");
    EXPECT_EQ(trust.certificateAtIndex(1).subjectSummary(), "Developer ID Certification Authority");
    // Shows that the intermediate was found in the login keychain, since the test hands Trust
    // nothing but the leaf.
    EXPECT_EQ(trust.certificateAtIndex(1).keychainPath(), KeychainSearchList::loginKeychainPath());
    EXPECT_EQ(trust.certificateAtIndex(2).subjectSummary(), "Kestrix Test Root CA");
    // Index 3 is one past the end of a chain of three and gives a null certificate.
    EXPECT_TRUE(trust.certificateAtIndex(3).isNull());
    TrustResultType type{};
    // The returned status says that the evaluation ran; the verdict itself is in the type.
    // Unspecified here is a chain trusted through a system anchor with no user setting involved.
    ASSERT_EQ(trust.evaluate(type), errSecSuccess);
    EXPECT_EQ(type, TrustResultType::Unspecified);

    Trust none;
    EXPECT_EQ(Trust::create(Certificate(), TrustPolicy::BasicX509, none), errSecParam);
}

TEST_F(TrustTest, DenySettingRefusesTheChainWithItsOwnCode)
{
    setUpMachine({"developer-id-ca"});
    const Certificate leaf = load("developer-id-application");
    // Denying the leaf or its issuer must refuse the same chain in the same way.
    for (const char* denied : {"developer-id-application", "developer-id-ca"}) {
        SCOPED_TRACE(denied);
        ASSERT_EQ(TrustSettings::set(load(denied), TrustSettings::Setting::Deny), errSecSuccess);
        const Trust trust = trustFor(leaf);
        TrustError error;
        EXPECT_FALSE(trust.evaluateWithError(&error));
        EXPECT_EQ(error.code, errSecTrustSettingDeny);
        TrustResultType type{};
        ASSERT_EQ(trust.evaluate(type), errSecSuccess);
        EXPECT_EQ(type, TrustResultType::Deny);
        // Taken back before the next round, so that the second refusal comes from the
        // intermediate's setting alone.
        ASSERT_EQ(TrustSettings::set(load(denied), TrustSettings::Setting::Unspecified), errSecSuccess);
    }
    EXPECT_EQ(TrustSettings::settingFor(leaf), TrustSettings::Setting::Unspecified);
    const QString summary = leaf.subjectSummary();
    ASSERT_EQ(TrustSettings::set(leaf, TrustSettings::Setting::Deny), errSecSuccess);
    TrustError error;
    EXPECT_FALSE(trustFor(leaf).evaluateWithError(&error));
    EXPECT_EQ(error.localizedDescription, QStringLiteral("\u201C%1\u201D certificate is not trusted").arg(summary));
}

TEST_F(TrustTest, MissingIntermediateQuotesTheCertificateMissingItsIssuer)
{
    // The root is an anchor, but the intermediate between it and the leaf is nowhere, so the chain
    // stops at the leaf.
    setUpMachine({});
    const Certificate leaf = load("apple-development");
    const Trust trust = trustFor(leaf);
    TrustError error;
    EXPECT_FALSE(trust.evaluateWithError(&error));
    EXPECT_EQ(error.code, errSecCreateChainFailed);
    EXPECT_EQ(error.localizedDescription,
              QStringLiteral("\u201C%1\u201D certificate is not trusted").arg(leaf.subjectSummary()));
    EXPECT_EQ(trust.certificateCount(), 1);
    TrustResultType type{};
    ASSERT_EQ(trust.evaluate(type), errSecSuccess);
    EXPECT_EQ(type, TrustResultType::RecoverableTrustFailure);
}

TEST_F(TrustTest, ExpiryIsJudgedAtTheProgramsClock)
{
    setUpMachine({"developer-id-ca"});
    const Certificate soon = load("expiring-soon");
    const qint64 end = soon.notAfter().toMSecsSinceEpoch();
    {
        // One second inside the validity period, then one second past it below. Each clock has a
        // block of its own, so it is gone before the next one is set.
        ManualClock clock(end - 1000);
        TrustError error;
        EXPECT_TRUE(trustFor(soon).evaluateWithError(&error));
    }
    {
        ManualClock clock(end + 1000);
        TrustError error;
        EXPECT_FALSE(trustFor(soon).evaluateWithError(&error));
        EXPECT_EQ(error.code, errSecCertificateExpired);
        EXPECT_EQ(error.localizedDescription,
                  QStringLiteral("\u201C%1\u201D certificate is expired").arg(soon.subjectSummary()));
        TrustResultType type{};
        ASSERT_EQ(trustFor(soon).evaluate(type), errSecSuccess);
        EXPECT_EQ(type, TrustResultType::RecoverableTrustFailure);
    }
    {
        // In the expired certificate's own time the kit's root was not yet
        // made: the finding is the root's, and its summary is the one quoted.
        ManualClock clock(QDateTime(QDate(2020, 6, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        TrustError error;
        EXPECT_FALSE(trustFor(load("expired")).evaluateWithError(&error));
        EXPECT_EQ(error.code, errSecCertificateNotValidYet);
        EXPECT_EQ(error.localizedDescription, QStringLiteral("\u201CKestrix Test Root CA\u201D certificate is not yet valid"));
    }
}

TEST_F(TrustTest, UserTrustedRootIsAnAnchorAndProceeds)
{
    // The root can be found, so the chain is complete, but it is not a system anchor: the first
    // verdict is errSecNotTrusted rather than a missing issuer.
    setUpMachine({"wwdr-ca", "root-ca"}, false);
    const Certificate root = load("root-ca");
    TrustError error;
    EXPECT_FALSE(trustFor(load("apple-distribution")).evaluateWithError(&error));
    EXPECT_EQ(error.code, errSecNotTrusted);

    // The setting is the only thing that changes between the two verdicts.
    ASSERT_EQ(TrustSettings::set(root, TrustSettings::Setting::TrustRoot), errSecSuccess);
    EXPECT_EQ(TrustSettings::settingFor(root), TrustSettings::Setting::TrustRoot);
    const Trust trust = trustFor(load("apple-distribution"));
    EXPECT_TRUE(trust.evaluateWithError(&error));
    TrustResultType type{};
    ASSERT_EQ(trust.evaluate(type), errSecSuccess);
    // Proceed marks trust that rests on the user's setting, where a system anchor gives
    // Unspecified.
    EXPECT_EQ(type, TrustResultType::Proceed);
    EXPECT_EQ(trust.certificateCount(), 3);
}

} // namespace
} // namespace kxtest
