// Trust answers of the certificate wrapper on emulated machines: the verdict
// agrees with `openssl verify`, and the reasons are the short texts users see.

#include "platform/core/ManualClock.h"
#include "platform/security/KeychainSearchList.h"
#include "platform/security/TrustSettings.h"
#include "shared/signing/SecCertificate.h"
#include "tests/shared/signing/SigningFixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

namespace kxtest {
namespace {

using Security::SecCertificate;
using namespace kx::security;

// Sets up small machines from system anchors and a login keychain, then puts the wrapper's trust
// questions to them. A test calls machine() before it asks, because the missing links of a chain
// come from that keychain and the chain has to end at an anchor. loadTrusted() supplies the
// certificate in question from its PEM file, outside the keychain. The answers come in two parts,
// a returned verdict and a reason written through a reference, and the tests check both.
std::shared_ptr<SecCertificate> loadTrusted(const QString& name)
{
    auto certificate = Certificate::fromFile(kitPem(name));
    EXPECT_TRUE(certificate) << name.toStdString();
    return std::make_shared<SecCertificate>(certificate ? *certificate : Certificate());
}

class TrustEvaluationTest : public SandboxTest {
protected:
    // The login keychain with the given kit certificates; the root anchored.
    void machine(const QStringList& login, const QStringList& anchors = {"root-ca"})
    {
        makeSystemRoots(anchors);
        m_login = makeKeychain("login.keychain-db");
        importKit(m_login, login, false);
    }
    Keychain m_login;
};

// Only the root is given as trusted. Certificates passed with -untrusted may help to build the
// chain but cannot end it, and the exit status alone is the verdict.
bool opensslTrusts(const QString& leaf, const QStringList& intermediates)
{
    QStringList arguments = {"verify", "-CAfile", kitPem("root-ca")};
    for (const QString& name : intermediates)
        arguments += {"-untrusted", kitPem(name)};
    return runProgram("openssl", arguments + QStringList{kitPem(leaf)}).ok();
}

// The same list of intermediates goes into the login keychain and to openssl, so both judge from
// the same material.
TEST_F(TrustEvaluationTest, VerdictsAndReasons)
{
    struct Case {
        const char* leaf;
        QStringList login;
        bool trusted;
        const char* reason;
    };
    const QList<Case> cases = {
        {"developer-id-application", {"developer-id-ca"}, true, ""},
        {"expired", {"developer-id-ca"}, false, "Certificate Is Expired"},
        {"developer-id-application", {}, false, "Missing Authority Certificate: \"Developer ID Certification Authority\"."},
        {"apple-distribution", {"wwdr-ca"}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        // A new sandbox for each case keeps the intermediate stored for the first two from
        // completing the chain in the third, which expects it to be missing.
        Sandbox fresh;
        machine(c.login);
        EXPECT_EQ(opensslTrusts(c.leaf, c.login), c.trusted);
        // The preset text shows that a positive verdict empties the reason instead of leaving it
        // as it was.
        QString reason = "stale";
        EXPECT_EQ(loadTrusted(c.leaf)->evalulateTrust(reason), c.trusted);
        EXPECT_EQ(reason, c.reason);
    }
}

// The number is how many certificates must stand above the one asked about. The leaf has its
// intermediate and the root, so 2 passes and 3 fails; the root has none, so 0 passes and 1 fails.
TEST_F(TrustEvaluationTest, ChainLengthTests)
{
    machine({"developer-id-ca"});
    QString reason;
    const auto root = loadTrusted("root-ca");
    EXPECT_TRUE(root->evalulateTrust(reason));
    EXPECT_FALSE(root->evalulateTrustAndAuthority(reason, 1));
    EXPECT_EQ(reason, "Certificate has invalid \"Trust\" settings or is self-signed.");
    EXPECT_TRUE(root->evalulateTrustAndAuthority(reason, 0));
    EXPECT_TRUE(root->authorityCertificates().isEmpty());

    const auto leaf = loadTrusted("developer-id-application");
    EXPECT_TRUE(leaf->evalulateTrustAndAuthority(reason, 2));
    EXPECT_FALSE(leaf->evalulateTrustAndAuthority(reason, 3));
    EXPECT_EQ(reason, "Authority Certificate has invalid \"Trust\" setting.");
    EXPECT_TRUE(leaf->evalulateCodesigningUsability(reason)) << reason.toStdString();
    EXPECT_EQ(reason, "");
    // The list leaves out the certificate itself and runs from its direct issuer up to the root.
    const auto above = leaf->authorityCertificates();
    ASSERT_EQ(above.size(), 2);
    EXPECT_EQ(above[0]->subjectSummary(), "Developer ID Certification Authority");
    EXPECT_EQ(above[1]->subjectSummary(), "Kestrix Test Root CA");
}

// With the intermediate as anchor the chain ends there, one certificate above the leaf. That is
// enough for plain trust and for a count of 1, but signing is refused although the chain is
// trusted.
TEST_F(TrustEvaluationTest, AnIntermediateAnchorMakesTooShortAChainForSigning)
{
    machine({}, {"developer-id-ca"});
    const auto leaf = loadTrusted("developer-id-application");
    QString reason;
    EXPECT_TRUE(leaf->evalulateTrustAndAuthority(reason, 1));
    EXPECT_FALSE(leaf->evalulateCodesigningUsability(reason));
    EXPECT_EQ(reason, "Authority Certificate has invalid \"Trust\" setting.");
}

TEST_F(TrustEvaluationTest, DenySettingAndMissingKeyOrCertificate)
{
    machine({"developer-id-ca"});
    const auto leaf = loadTrusted("developer-id-application");
    // The setting is on the leaf itself, so it overrides a chain that is otherwise complete.
    ASSERT_EQ(TrustSettings::set(leaf->handle(), TrustSettings::Setting::Deny), errSecSuccess);
    QString reason;
    EXPECT_FALSE(leaf->evalulateTrust(reason));
    EXPECT_EQ(reason, "Certificate Is Not Trusted");

    // This certificate has expired as well, yet the missing key is the reason given, so the key is
    // looked at first.
    const auto keyless = loadTrusted("expired");
    keyless->setHasPrivateKey(false);
    EXPECT_FALSE(keyless->evalulateCodesigningUsability(reason));
    EXPECT_EQ(reason, "Missing \"Private Key\", required for signing.");

    const auto none = std::make_shared<SecCertificate>();
    for (int which = 0; which < 3; ++which) {
        // Emptied each time, so that every question has to write the reason itself.
        reason.clear();
        const bool answer = which == 0 ? none->evalulateTrust(reason)
                          : which == 1 ? none->evalulateTrustAndAuthority(reason, 1)
                                       : none->evalulateCodesigningUsability(reason);
        EXPECT_FALSE(answer);
        EXPECT_EQ(reason, "Invalid certificate");
    }
    EXPECT_TRUE(none->authorityCertificates().isEmpty());
    EXPECT_FALSE(none->isTrusted());
}

// The same situations as above get other wordings under 10.13: "Certificate has expired" for
// "Certificate Is Expired", and a message about the chain for a denied leaf. The version is set
// before anything is loaded or asked.
TEST_F(TrustEvaluationTest, SystemsBefore1014ReadTheResultType)
{
    sandbox().setMacOSVersion("10.13.6");
    machine({"developer-id-ca"});
    QString reason;
    EXPECT_FALSE(loadTrusted("expired")->evalulateCodesigningUsability(reason));
    EXPECT_EQ(reason, "Certificate has expired");
    // No chain is counted on these systems.
    EXPECT_TRUE(loadTrusted("root-ca")->evalulateTrustAndAuthority(reason, 1));
    const auto denied = loadTrusted("developer-id-application");
    ASSERT_EQ(TrustSettings::set(denied->handle(), TrustSettings::Setting::Deny), errSecSuccess);
    EXPECT_FALSE(denied->evalulateTrust(reason));
    EXPECT_EQ(reason, "Untrusted certificate in the chain");
}

} // namespace
} // namespace kxtest
