// The keychain walk, the offered signing certificates, the lookups by name and
// the Apple authority certificates, on emulated keychains.

#include "platform/security/KeychainSearchList.h"
#include "platform/security/SecurityStatus.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/SecurityLookups.h"
#include "tests/shared/signing/SigningFixtures.h"
#include "tests/support/Sandbox.h"

namespace kxtest {
namespace {

using namespace Security;

// Joins subject summary and keychain name, as in "X @login-db", for the failure text of the
// offered list. Without the keychain part, two copies of one certificate would read the same
// there.
QStringList summaries(const SecCertificateList& certificates)
{
    QStringList result;
    for (const SecCertificateRef& certificate : certificates)
        result.append(certificate->subjectSummary() + " @" + certificate->onKeychain);
    return result;
}

// The kit's application certificate is expected to have exactly this summary. makeLeaf builds the
// same text from LeafSpec's defaults: kind, organisation, then the team in parentheses.
const QString kKeychainApplication = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";

TEST(KeychainNames, LastFieldWithoutTheFirstKeychainSuffix)
{
    // Only the text ".keychain" is cut out, so the "-db" behind it stays: "login.keychain-db"
    // becomes "login-db". The tests below compare onKeychain with that form.
    EXPECT_EQ(keychainName("/Users/me/Library/Keychains/login.keychain-db"), "login-db");
    EXPECT_EQ(keychainName("/Library/Keychains/System.keychain"), "System");
    EXPECT_EQ(keychainName("/x/a.keychain.keychain"), "a.keychain");
    // The suffix is matched without regard to case, while the rest of the name keeps its own.
    EXPECT_EQ(keychainName("/x/Team.KEYCHAIN"), "Team");
    EXPECT_EQ(keychainName("/x/plain"), "plain");
    EXPECT_EQ(keyID("kSecOIDCommonName"), "2.5.4.3");
    // An unknown constant name gives an empty string rather than an error.
    EXPECT_EQ(keyID("kSecNoSuchThing"), "");
    EXPECT_FALSE(SecCopyErrorMessageString(kx::security::errSecItemNotFound).isEmpty());
}

class KeychainListingTest : public SandboxTest {
protected:
    // Creates both keychains but leaves the search list alone: each test sets its own, because the
    // order of that list is part of what is tested.
    void SetUp() override
    {
        SandboxTest::SetUp();
        makeSystemRoots();
        m_login = makeKeychain("login.keychain-db");
        m_team = makeKeychain("team.keychain");
    }
    kx::security::Keychain m_login;
    kx::security::Keychain m_team;
};

TEST_F(KeychainListingTest, IdentitiesComeKeychainByKeychainInSearchOrder)
{
    // Starting from a non-empty text proves that the call clears the error itself, even when it
    // finds nothing.
    QString error = "stale";
    setSearchList({});
    EXPECT_TRUE(codesigningIdentities(error).isEmpty());
    EXPECT_EQ(error, "");

    // Three identities result: two in login and one in team. The apple-distribution certificate
    // comes without its key, so it is no identity.
    importKit(m_login, {"developer-id-application", "expired"}, true);
    importKit(m_team, {"developer-id-application"}, true);
    importKit(m_team, {"apple-distribution"}, false);
    setSearchList({m_login, m_team});
    QStringList found;
    for (const SecIdentityRef& identity : codesigningIdentities(error))
        found.append(identity->certificate()->serialNumber() + "@" + identity->certificate()->onKeychain);
    EXPECT_EQ(found.size(), 3);
    // Only the two ends are checked, which pins the order of the keychains but not the order
    // inside login.
    EXPECT_TRUE(found.last().endsWith("@team"));
    EXPECT_TRUE(found.first().endsWith("@login-db"));

    setSearchList({m_team, m_login});
    const QList<SecIdentityRef> reordered = codesigningIdentities(error);
    ASSERT_EQ(reordered.size(), 3);
    EXPECT_EQ(reordered.first()->certificate()->onKeychain, "team");
    // Asking one identity twice for its certificate must give references that compare equal.
    EXPECT_EQ(reordered.first()->certificate(), reordered.first()->certificate());

    // Every certificate, of every kind, with its keychain's name.
    EXPECT_EQ(codesigningCertificates().size(), 4);
}

TEST_F(KeychainListingTest, OfferedCertificatesAreFilteredFlaggedAndSorted)
{
    // Of these eight, the two authorities, the root and "tsa" must drop out, which leaves four.
    // The copy in the team keychain makes the expected five.
    importKit(m_login, {"root-ca", "developer-id-ca", "wwdr-ca", "tsa", "developer-id-application",
                        "apple-distribution", "apple-development", "mac-installer-distribution"}, false);
    // A key imported on its own, after its certificate, must still be paired with it. This is the
    // only key among the offered certificates.
    ASSERT_EQ(m_login.importFile(kitKey("developer-id-application")), kx::security::errSecSuccess);
    // The same certificate without its key in a second keychain.
    importKit(m_team, {"developer-id-application"}, false);
    // A team leaf without an organisational unit is never offered.
    LeafSpec noTeam;
    // makeLeaf then writes no OU field. The leaf is imported with its key, so a missing key cannot
    // be what keeps it out.
    noTeam.team.clear();
    importLeaf(m_login, makeLeaf(sandbox().scratch(), "no-team", noTeam), true);
    setSearchList({m_login, m_team});

    const SecCertificateList offered = codesigningCertificatesSorted();
    ASSERT_EQ(offered.size(), 5) << summaries(offered).join(", ").toStdString();
    int applications = 0;
    for (const SecCertificateRef& certificate : offered) {
        EXPECT_NE(certificate->kind(), SecCertificate::intermediate);
        EXPECT_FALSE(certificate->subjectOrganizationalUnit().isEmpty());
        // Both parts are needed: the same certificate is also in the team keychain, where no key
        // belongs to it.
        const bool mine = certificate->subjectSummary() == kKeychainApplication && certificate->onKeychain == "login-db";
        EXPECT_EQ(certificate->hasPrivateKey(), mine) << certificate->subjectSummary().toStdString();
        if (!mine) {
            EXPECT_FALSE(certificate->usable());
        }
        applications += certificate->subjectSummary() == kKeychainApplication ? 1 : 0;
    }
    EXPECT_EQ(applications, 2);   // once per keychain

    setSearchList({});
    EXPECT_TRUE(codesigningCertificatesSorted().isEmpty());
}

// The leaves are imported in an order unlike the expected one, so import order cannot pass for
// sorting. Beta expires first of all (50 days) and still comes last, which shows that the
// organisation outranks the expiry date.
TEST_F(KeychainListingTest, SortedByOrganisationThenExpiry)
{
    const QString folder = sandbox().scratch();
    const auto leaf = [&](const QString& name, const QString& organisation, int days) {
        LeafSpec spec;
        spec.organisation = organisation;
        spec.days = days;
        importLeaf(m_login, makeLeaf(folder, name, spec), false);
    };
    leaf("acme-late", "Acme", 300);
    leaf("labs", "Acme Labs", 900);
    leaf("acme-early", "Acme", 100);
    leaf("beta", "Beta", 50);
    setSearchList({m_login});
    const SecCertificateList offered = codesigningCertificatesSorted();
    ASSERT_EQ(offered.size(), 4);
    // The longer name comes first here. A plain string comparison would put "Acme" before "Acme
    // Labs", so it cannot stand in for the order checked here.
    EXPECT_EQ(offered[0]->subjectOrganization(), "Acme Labs");
    EXPECT_EQ(offered[1]->subjectOrganization(), "Acme");
    EXPECT_EQ(offered[2]->subjectOrganization(), "Acme");
    // Within one organisation the earlier expiry leads: 100 days before 300, though the 300-day
    // leaf was imported first.
    EXPECT_LT(*offered[1]->expiryDate(), *offered[2]->expiryDate());
    EXPECT_EQ(offered[3]->subjectOrganization(), "Beta");
}

TEST_F(KeychainListingTest, LookupsByLabelAndSummary)
{
    importKit(m_login, {"developer-id-ca", "developer-id-application", "serial-2"}, true);
    importKit(m_team, {"developer-id-application"}, false);
    setSearchList({m_login, m_team});

    QString error = "stale";
    // Two keychains hold a match; the path check below expects the one from login, which is first
    // in the search list.
    const SecCertificateRef first = certificateNamed(kKeychainApplication, error);
    ASSERT_TRUE(first);
    EXPECT_EQ(error, "");
    EXPECT_EQ(first->getKeychainPath(), m_login.path());
    EXPECT_FALSE(certificateNamed("No Such Certificate", error));
    // A failed lookup reports the system's message for the status, not a text of its own.
    EXPECT_EQ(error, SecCopyErrorMessageString(kx::security::errSecItemNotFound));

    // developer-id-application twice, serial-2 carries the same label.
    EXPECT_EQ(certificatesbyName(kKeychainApplication, error).size(), 3);
    EXPECT_EQ(error, "");
    error = "kept";
    EXPECT_TRUE(certificatesbyName("No Such Certificate", error).isEmpty());
    EXPECT_FALSE(error.isEmpty());

    // The upper-case query must find the same three certificates, so this lookup ignores case.
    const SecCertificateList named = certificatesNamed(kKeychainApplication.toUpper());
    ASSERT_EQ(named.size(), 3);
    // Neighbours may be equal: two of the three are the same certificate from different keychains,
    // so a strict comparison would fail.
    for (qsizetype i = 1; i < named.size(); ++i)
        EXPECT_LE(named[i - 1]->expiryDate()->msecsSinceEpoch(), named[i]->expiryDate()->msecsSinceEpoch());
    EXPECT_TRUE(certificatesNamed("Nothing").isEmpty());
}

TEST_F(KeychainListingTest, AuthorityCertificates)
{
    // The login keychain is still empty, and the root among the system's anchors must not count as
    // an authority by itself.
    setSearchList({m_login});
    EXPECT_TRUE(obtainAuthorityCertificates().isEmpty());

    // Found by name, and again as the issuer of two team certificates: once.
    importKit(m_login, {"developer-id-ca", "developer-id-application", "expiring-soon"}, false);
    SecCertificateList authorities = obtainAuthorityCertificates();
    ASSERT_EQ(authorities.size(), 1);
    EXPECT_EQ(authorities[0]->subjectSummary(), "Developer ID Certification Authority");

    // An authority that only the system's anchors hold is found through the
    // chain of a team certificate it issued.
    Sandbox other;
    // Here the intermediate is put among the anchors and not into login, so a search of the listed
    // keychains alone would miss it.
    makeSystemRoots({"root-ca", "wwdr-ca"});
    auto login = makeKeychain("login.keychain-db");
    importKit(login, {"apple-distribution", "tsa"}, false);
    LeafSpec noTeam;
    noTeam.issuer = "wwdr-ca";
    noTeam.team.clear();
    importLeaf(login, makeLeaf(other.scratch(), "no-team", noTeam), false);
    setSearchList({login});
    authorities = obtainAuthorityCertificates();
    // One entry only: the root at the end of the chain is not reported, and neither "tsa" nor the
    // leaf without a team adds another.
    ASSERT_EQ(authorities.size(), 1);
    EXPECT_EQ(authorities[0]->subjectSummary(), "Apple Worldwide Developer Relations Certification Authority");
}

TEST(SecurityInterfaceBundleTest, LoadedOnceAndRetriedAfterAFailure)
{
    // The smallest bundle that can be created; the test looks only at the pointer and never asks
    // for an image.
    struct Bundle : SecurityInterfaceBundle {
        ImageHandle imageForResource(const QString&) override { return nullptr; }
    };
    int loads = 0;
    bool fail = true;
    // The lambda holds references to the two locals above, so it must be replaced before this test
    // returns.
    setSecurityInterfaceBundleLoader([&]() -> std::shared_ptr<SecurityInterfaceBundle> {
        ++loads;
        return fail ? nullptr : std::make_shared<Bundle>();
    });
    // The loader gives null here, and that result must not be remembered, or the next request
    // could not succeed.
    EXPECT_FALSE(securityInterfaceBundle());
    fail = false;
    const auto bundle = securityInterfaceBundle();
    EXPECT_TRUE(bundle);
    EXPECT_EQ(securityInterfaceBundle(), bundle);
    // One failed load and one that worked. The repeated request above is answered from the kept
    // bundle without a third.
    EXPECT_EQ(loads, 2);
    // Removes the loader with its references to locals. The check below shows that the kept bundle
    // goes as well, so nothing leaks into later tests.
    setSecurityInterfaceBundleLoader({});
    EXPECT_FALSE(securityInterfaceBundle());
}

} // namespace
} // namespace kxtest
