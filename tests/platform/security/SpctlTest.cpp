// The spctl stand-in's assessments: a notarized Developer ID app is accepted,
// one without a ticket is rejected as unnotarized, a bare Mach-O is no app for
// --type exec but is assessed with --type install, and a disk image is
// assessed only with the primary-signature context.

#include "platform/security/NotarizationTicket.h"
#include "platform/security/StaticCode.h"

#include "tests/platform/security/StaticCodeFixtures.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QFile>

#include <gtest/gtest.h>

#include <openssl/pem.h>

namespace {

using namespace kx::codesign;

class SpctlTest : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        cstest::installKitRoot();
    }
    static kxtest::ProgramResult spctl(const QStringList& arguments)
    {
        return kxtest::runProgram(kxtest::toolboxSourceDir() + QStringLiteral("/usr/sbin/spctl"), arguments);
    }
    static cstest::CmsSigner developerId()
    {
        cstest::CmsSigner signer;
        signer.certificate = QStringLiteral("developer-id-application");
        signer.issuers = {QStringLiteral("developer-id-ca"), QStringLiteral("root-ca")};
        signer.signingTime = QDateTime::currentDateTimeUtc();
        return signer;
    }
    // The ticket a notary would issue for the code at `path`, stapled to it.
    static void notarize(const QString& path)
    {
        auto code = StaticCode::createWithPath(path);
        ASSERT_TRUE(code);
        auto certificate = kx::security::Certificate::fromFile(cstest::kitFile(QStringLiteral("notary.pem")));
        ASSERT_TRUE(certificate);
        const QByteArray pem = cstest::readFile(cstest::kitFile(QStringLiteral("notary.key")));
        BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        const kx::security::Identity notary(*certificate, key);
        EVP_PKEY_free(key);
        auto ticket = NotarizationTicket::sign(code->allCdhashes(), QDateTime::currentDateTimeUtc(), notary);
        ASSERT_TRUE(ticket) << ticket.error().toStdString();
        auto stapled = NotarizationTicket::staple(path, *ticket);
        ASSERT_TRUE(stapled) << stapled.error().toStdString();
    }
    static const QString kOrigin;
};

const QString SpctlTest::kOrigin = QStringLiteral("origin=Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)");

TEST_F(SpctlTest, DeveloperIdAppIsAcceptedOnlyWithItsTicket)
{
    const QString app = sandbox().path(QStringLiteral("Sample.app"));
    cstest::makeSignedApp(app, {}, developerId(), QByteArray(kxtest::kFixtureTeamID), true);

    kxtest::ProgramResult result = spctl({QStringLiteral("--assess"), QStringLiteral("--type"), QStringLiteral("exec"), QStringLiteral("-vvv"), app});
    EXPECT_EQ(result.exitCode, 3) << result;
    EXPECT_EQ(result.errText(), app + QStringLiteral(": rejected\nsource=Unnotarized Developer ID\n") + kOrigin + QLatin1Char('\n'));

    notarize(app);
    result = spctl({QStringLiteral("--assess"), QStringLiteral("--type"), QStringLiteral("exec"), QStringLiteral("-vvv"), app});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.errText(), app + QStringLiteral(": accepted\nsource=Notarized Developer ID\n") + kOrigin + QLatin1Char('\n'));
    result = spctl({QStringLiteral("-a"), app});
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_TRUE(result.err.isEmpty());

    // A changed resource: the ticket no longer helps.
    cstest::writeFile(app + QStringLiteral("/Contents/Resources/a.txt"), "changed");
    result = spctl({QStringLiteral("--assess"), QStringLiteral("-v"), app});
    EXPECT_EQ(result.exitCode, 3) << result;
    EXPECT_EQ(result.errText(), app + QStringLiteral(": a sealed resource is missing or invalid\n"));
}

TEST_F(SpctlTest, AdHocAndUnsignedAppsHaveNoUsableSignature)
{
    const QString app = sandbox().path(QStringLiteral("AdHoc.app"));
    cstest::makeSignedApp(app);
    const kxtest::ProgramResult result = spctl({QStringLiteral("--assess"), QStringLiteral("-vv"), app});
    EXPECT_EQ(result.exitCode, 3) << result;
    EXPECT_EQ(result.errText(), app + QStringLiteral(": rejected\nsource=no usable signature\n"));
}

TEST_F(SpctlTest, BareMachOIsNoAppButCanBeInstalled)
{
    const QString tool = sandbox().path(QStringLiteral("tool"));
    cstest::SignOptions options;
    options.cms = developerId();
    options.team = QByteArray(kxtest::kFixtureTeamID);
    cstest::writeFile(tool, cstest::resignMachO(cstest::readFile(kxtest::fixture(QStringLiteral("macho/exe-arm64-macos11.0"))), options));

    kxtest::ProgramResult result = spctl({QStringLiteral("--assess"), QStringLiteral("--type"), QStringLiteral("exec"), QStringLiteral("-vvv"), tool});
    EXPECT_EQ(result.exitCode, 3) << result;
    EXPECT_EQ(result.errText(), tool + QStringLiteral(": rejected (the code is valid but does not seem to be an app)\n") + kOrigin + QLatin1Char('\n'));

    result = spctl({QStringLiteral("--assess"), QStringLiteral("--type"), QStringLiteral("install"), QStringLiteral("-vvv"), tool});
    EXPECT_EQ(result.exitCode, 3) << result;
    EXPECT_EQ(result.errText(), tool + QStringLiteral(": rejected\nsource=Unnotarized Developer ID\n") + kOrigin + QLatin1Char('\n'));
}

TEST_F(SpctlTest, DiskImageNeedsThePrimarySignatureContext)
{
    const QString image = sandbox().path(QStringLiteral("Sample.dmg"));
    cstest::writeFile(image, cstest::makeSignedDiskImage(developerId(), QByteArray(kxtest::kFixtureTeamID)));
    const QStringList open{QStringLiteral("--assess"), QStringLiteral("--type"), QStringLiteral("open"),
                           QStringLiteral("--context"), QStringLiteral("context:primary-signature"), QStringLiteral("-v"), image};
    kxtest::ProgramResult result = spctl(open);
    EXPECT_EQ(result.exitCode, 3) << result;
    EXPECT_EQ(result.errText(), image + QStringLiteral(": rejected\nsource=Unnotarized Developer ID\n"));

    notarize(image);
    result = spctl(open);
    EXPECT_EQ(result.exitCode, 0) << result;
    EXPECT_EQ(result.errText(), image + QStringLiteral(": accepted\nsource=Notarized Developer ID\n"));

    result = spctl({QStringLiteral("--assess"), QStringLiteral("--type"), QStringLiteral("open"), QStringLiteral("-v"), image});
    EXPECT_EQ(result.exitCode, 3) << result;
    EXPECT_EQ(result.errText(), image + QStringLiteral(": rejected\nsource=Insufficient Context\n"));
}

TEST_F(SpctlTest, UsageAndMissingItems)
{
    EXPECT_EQ(spctl({QStringLiteral("--frobnicate")}).exitCode, 2);
    EXPECT_EQ(spctl({QStringLiteral("--assess")}).exitCode, 2);
    const QString missing = sandbox().path(QStringLiteral("missing.app"));
    const kxtest::ProgramResult result = spctl({QStringLiteral("--assess"), missing});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errText(), missing + QStringLiteral(": No such file or directory\n"));
}

} // namespace
