// The helper's build of certificate proxies and teams, and its report of a
// keychain without identities, on emulated keychains.

#include "helper/HelperKeychain.h"
#include "helper/run/MessageLog.h"
#include "platform/core/ManualClock.h"
#include "shared/kit/DateFormatting.h"
#include "shared/signing/SecurityKeychain.h"
#include "shared/signing/codesigningTeam.h"
#include "tests/shared/signing/SigningFixtures.h"
#include "tests/support/Sandbox.h"

namespace kxtest {
namespace {

// Fills an emulated login keychain for each test and checks what the helper's build of proxies and
// teams makes of the certificates in it. The fixture imports only authorities; a test adds the
// signing certificates it needs, with or without private keys, and finds them again through the
// sorted signing list. Lines that the listing sends to the print handler gather in the fixture,
// where the last test counts them. Handler and listing reporter are shared by the process, so they
// are put in place before a test and cleared after it.
const QString kApplication = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";
constexpr certificateProxy::Build kHelper = certificateProxy::Build::Helper;

class HelperSigningTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        makeSystemRoots();
        m_login = makeKeychain("login.keychain-db");
        // The last argument says whether private keys come along; authorities need none, as
        // nothing is signed with them.
        importKit(m_login, {"developer-id-ca", "wwdr-ca"}, false);
        setSearchList({m_login});
        kxhelper::installKeychainVariants();
        kxhelper::setPrintMessageHandler([this](const QString& key, const QString& text) {
            m_lines.append(kxhelper::messageLine(key, text));
        });
    }
    // The print handler captures this fixture, so it has to go before the fixture does; a message
    // arriving later would append to a destroyed list.
    void TearDown() override
    {
        kxhelper::setPrintMessageHandler({});
        Security::setListingReporter({});
        SandboxTest::TearDown();
    }
    // Each call lists the keychain again and so sees certificates imported since the last one.
    // Without a match it returns null, which a caller that dereferences the result at once must
    // rule out by importing first.
    Security::SecCertificateRef offered(const QString& summary)
    {
        for (const Security::SecCertificateRef& certificate : Security::codesigningCertificatesSorted())
            if (certificate->subjectSummary() == summary)
                return certificate;
        return nullptr;
    }
    kx::security::Keychain m_login;
    QStringList m_lines;
};

TEST_F(HelperSigningTest, ProxyStatusTexts)
{
    importKit(m_login, {"developer-id-application"}, true);
    // Both clocks below are set relative to the certificate's own expiry, so the checks hold
    // whatever dates the kit was made with.
    const kx::DateTime expiry = *offered(kApplication)->expiryDate();
    {
        // The LL is needed: 40 days are 3,456,000,000 ms, more than a 32-bit int holds. The block
        // ends this clock's life before the next one is made.
        kx::ManualClock clock(expiry.msecsSinceEpoch() - 40LL * 86400 * 1000);
        const auto valid = certificateProxy::createFromCert(offered(kApplication), "Website", kHelper);
        EXPECT_EQ(valid->status(), certificateProxy::statusValid);
        EXPECT_EQ(valid->statusMessage, "Valid until " + Tarnkit::abbreviatedDate(expiry));
        EXPECT_EQ(valid->shortName, "Developer ID Application");
        EXPECT_EQ(valid->onKeychain, "");
        EXPECT_EQ(valid->teamID, "A1B2C3D4E5");
        EXPECT_FALSE(valid->sha1FingerPrint().isEmpty());
        // Text only: no expiry date, tool tip, colour or icon.
        EXPECT_FALSE(valid->expiryDate);
        EXPECT_EQ(valid->helpTag, "");
        EXPECT_EQ(valid->statusColor, kx::Color{});
        EXPECT_FALSE(valid->statusIcon());
        // The status text is part of the hash, so the same certificate hashes differently once
        // "Valid until" turns into "Expires".
        EXPECT_EQ(valid->hash(), valid->serialNumber + valid->subjectSummary + valid->statusMessage);
    }
    {
        // With 10 days left the proxy warns, with 40 it does not; the limit lies somewhere between
        // and is not pinned here.
        kx::ManualClock clock(expiry.msecsSinceEpoch() - 10LL * 86400 * 1000);
        const auto soon = certificateProxy::createFromCert(offered(kApplication), "Website", kHelper);
        EXPECT_EQ(soon->status(), certificateProxy::statusExpiring);
        EXPECT_EQ(soon->statusMessage, "Expires " + Tarnkit::abbreviatedDate(expiry));
    }
    importKit(m_login, {"apple-distribution"}, false);
    // Without its private key a certificate cannot sign, so the proxy names the missing key in
    // place of a date.
    const auto keyless = certificateProxy::createFromCert(
        offered("Apple Distribution: Sample Dev Ltd (A1B2C3D4E5)"), "Store", kHelper);
    EXPECT_EQ(keyless->status(), certificateProxy::statusNoExpiryDate);
    EXPECT_EQ(keyless->statusMessage, "Missing \"Private Key\", required for signing.");

    const auto none = certificateProxy::createFromCert(nullptr, "Website", kHelper);
    EXPECT_EQ(none->status(), certificateProxy::statusNotInstalled);
    EXPECT_EQ(none->statusMessage, "Not Installed");
    EXPECT_EQ(none->displayName, "Website");
    EXPECT_EQ(none->shortName, "Website");
    // Joining the four fields checks them at once, as the sum is empty only when each part is.
    EXPECT_EQ(none->subjectSummary + none->serialNumber + none->teamID + none->onKeychain, "");
    const auto role = certificateProxy::notInstalled("Website", kHelper);
    EXPECT_EQ(role->statusMessage, "Not Installed");
    EXPECT_EQ(role->onKeychain + role->helpTag, "");
    // A null certificate and an explicit "not installed" must be interchangeable, so that
    // comparing hashes shows no change between them.
    EXPECT_EQ(role->hash(), none->hash());
    none->setStatus(9);
    EXPECT_EQ(none->statusMessage, "Not Installed");
}

TEST_F(HelperSigningTest, TeamsFromTheStoredText)
{
    importKit(m_login, {"developer-id-application", "apple-development"}, true);
    LeafSpec later;
    // The 600 days have to outlast the kit's certificate for the same role, or the serial number
    // check below would meet the other one.
    later.days = 600;
    const QString laterPath = makeLeaf(sandbox().scratch(), "later", later);
    importLeaf(m_login, laterPath, true);

    // A team made without stored text names its roles by certificate type; one read from text uses
    // other names, such as the App Store one below.
    const auto fresh = codesigningTeam::create(kHelper);
    EXPECT_EQ(fresh->appStoreApplication->displayName, "Apple Distribution");
    EXPECT_EQ(fresh->developerIDInstaller->displayName, "Developer ID Installer");

    QString error;
    // The stored ID is in lower case while the certificates carry A1B2C3D4E5: matching ignores
    // case, yet toString gives the ID back as it was stored.
    const auto team = codesigningTeam::createFromString("{\"name\":\"Sample Dev Ltd\",\"ID\":\"a1b2c3d4e5\"}", error, kHelper);
    ASSERT_TRUE(team) << error.toStdString();
    EXPECT_EQ(team->toString(), "{\"name\":\"Sample Dev Ltd\",\"ID\":\"a1b2c3d4e5\"}");
    EXPECT_EQ(team->appStoreDebugging->shortName, "Apple Development");
    // Of two Developer ID application certificates the later one fills the role.
    Security::SecCertificate laterCertificate(*kx::security::Certificate::fromFile(laterPath));
    EXPECT_EQ(team->developerIDApplication->serialNumber, laterCertificate.serialNumber());
    EXPECT_EQ(team->appStoreApplication->status(), certificateProxy::statusNotInstalled);
    EXPECT_EQ(team->appStoreApplication->displayName, QString::fromUtf8("\uF8FF App Store"));

    // An ID that no certificate carries is no error: the team is made and its roles stay empty.
    // Only text that cannot be parsed gives null and a reason.
    const auto nobody = codesigningTeam::createFromString("{\"name\":\"N\",\"ID\":\"NOBODY\"}", error, kHelper);
    ASSERT_TRUE(nobody);
    for (const auto& role : {nobody->developerIDApplication, nobody->developerIDInstaller, nobody->appStoreApplication,
                             nobody->appStoreInstaller, nobody->appStoreDebugging}) {
        EXPECT_EQ(role->status(), certificateProxy::statusNotInstalled);
        EXPECT_EQ(role->statusMessage, "Not Installed");
    }
    EXPECT_EQ(nobody->appStoreDebugging->displayName, "Mac Developer or Apple Development Certificate");
    EXPECT_FALSE(codesigningTeam::createFromString("{", error, kHelper));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(HelperSigningTest, NoIdentitiesIsReportedInTheRunLog)
{
    importKit(m_login, {"developer-id-application"}, false);
    // The list is fetched once and kept, because a further listing would report again and spoil
    // the count of one line.
    const Security::SecCertificateList offered = Security::codesigningCertificatesSorted();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_FALSE(offered[0]->hasPrivateKey());
    ASSERT_EQ(m_lines.size(), 1);
    // The key and its colon take 9 columns and are padded to 20; a space follows, so the text
    // starts at index 21.
    EXPECT_EQ(m_lines[0], "certSort:            Unable to obtain Private Keys from the OS, error: \"\".");

    m_lines.clear();
    // One identity is enough to silence the report, although the first certificate still lacks its
    // key.
    importKit(m_login, {"apple-distribution"}, true);
    Security::codesigningCertificatesSorted();
    EXPECT_TRUE(m_lines.isEmpty());

    EXPECT_EQ(kxhelper::messageLine("", "text"), QString(20, ' ') + " text");
    // A key longer than 20 characters is cut there and loses its colon, so the text keeps its
    // column.
    EXPECT_EQ(kxhelper::messageLine("a-very-long-key-of-more-than-twenty", "x"), "a-very-long-key-of-m x");
}

} // namespace
} // namespace kxtest
