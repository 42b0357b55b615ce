// Which identity a whole wrap run of the built kxhelper signs with when the
// keychain holds, beside the team's identity, a certificate of the same
// subject that expires later but cannot sign: the run signs with the
// identity, its log says so, and names the certificate it passed over and why.

#include "tests/helper/WrapKit.h"
#include "tests/shared/signing/SigningFixtures.h"

#include "shared/bridge/Foundation.h"

#include "platform/security/KeychainSearchList.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>

namespace kxtest {
namespace {

const QString kIdentity = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";

class SigningIdentityChoiceTest : public SandboxTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
        sandbox().setEnv("KX_WORKSPACE_RECORD", sandbox().path("workspace.jsonl").toUtf8());
        m_app = sandbox().path("In/Sample.app");
        makeSampleApp(m_app);
        m_out = sandbox().path("Out");
        QDir().mkpath(m_out);
        ASSERT_EQ(wrapkit::installSigningKeychain(fixturesDir() + "/certs", {"developer-id-application"}), QString());
    }

    QString m_app;
    QString m_out;
};

TEST_P(SigningIdentityChoiceTest, TheRunSignsWithTheIdentityThatCanAndNamesWhatItPassedOver)
{
    const LaterCase& c = laterCases()[GetParam()];
    SCOPED_TRACE(c.what);
    const kx::security::Keychain login(kx::security::KeychainSearchList::loginKeychainPath());
    const QString laterPath = addLaterCertificate(c.later, login, sandbox().scratch());
    const auto later = kx::security::Certificate::fromFile(laterPath);
    ASSERT_TRUE(later);

    wrapkit::WrapDocument spec;
    spec.destination = m_out;
    const QString document = sandbox().path("Sample.kx4");
    ASSERT_EQ(wrapkit::saveWrapDocument(document, spec), QString());
    const ProgramResult run = runProgram(builtProgram("kxhelper"), {m_app, "-doc", document, "-v", "-deploy"});
    EXPECT_EQ(run.exitCode, 0) << run;

    QStringList identityLines;
    for (const QString& line : run.outLines())
        if (line.startsWith("signing identity:"))
            identityLines << line.mid(20).trimmed();
    ASSERT_FALSE(identityLines.isEmpty()) << run;
    EXPECT_TRUE(identityLines[0].startsWith(kIdentity + "; status: Valid until ")) << run;
    const QString note = "Passed over the later " + kIdentity + " (serial "
                       + kx::security::Certificate::serialNumberText(later->serialNumberData()) + "): " + c.reason;
    EXPECT_EQ(identityLines.mid(1), c.passedOver ? QStringList{note} : QStringList{}) << run;

    const ProgramResult verify =
        runProgram(sandbox().toolbox() + "/usr/bin/codesign", {"--verify", "--deep", "--strict", "-v", m_out + "/Sample.app"});
    EXPECT_TRUE(verify.ok()) << verify;
}

INSTANTIATE_TEST_SUITE_P(LaterCases, SigningIdentityChoiceTest, ::testing::Range(0, 3));

} // namespace
} // namespace kxtest
