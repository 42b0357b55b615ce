// Which identity a whole wrap run of the built kxhelper signs with when the
// keychain holds, beside the team's identity, a certificate of the same
// subject that expires later but cannot sign: the run signs with the
// identity, its log says so, and names the certificate it passed over and why.
// And what a build script learns when the team's identity cannot sign at all.

#include "tests/helper/WrapKit.h"
#include "tests/shared/signing/SigningFixtures.h"

#include "shared/bridge/Foundation.h"

#include "platform/security/KeychainSearchList.h"
#include "platform/security/TrustSettings.h"

#include "tests/support/Fixtures.h"
#include "tests/support/HelperRunFixture.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

namespace kxtest {
namespace {

const QString kIdentity = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";

class SigningIdentityChoiceTest : public SampleWrapTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        SampleWrapTest::SetUp();
        ASSERT_EQ(wrapkit::installSigningKeychain(fixturesDir() + "/certs", {"developer-id-application"}), QString());
    }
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
    const ProgramResult run = runHelper({m_app, "-doc", document, "-v", "-deploy"});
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

// A build script (no -v, no -IDE) whose team's identity cannot sign is told
// so on standard error in one line that names the identity, the team and the
// identity's status, and gets a failing exit; codesign never runs, so no
// word of its (an empty -s shifts its arguments) reaches the script. The
// first row signs, so the table proves the keychains are made right.
TEST(SigningIdentityStateTest, AnIdentityThatCannotSignIsNamedWithItsStatusAndCodesignNeverRuns)
{
    struct Case {
        const char* what;
        QStringList identities;        // kit identities, with their keys
        QStringList certificatesOnly;  // kit certificates without their keys
        bool distrust;                 // the user denies trust to the kit's Developer ID identity
        quint64 generalOptions;        // 1: codesign is given the name, not the fingerprint
        const char* identity;          // as the message names it
        const char* status;            // empty: the identity signs
        bool goneDuringTheRun = false; // its certificate leaves the keychain after the run chose it
    };
    const QList<Case> cases = {
        {"valid", {"developer-id-application"}, {}, false, 0, "", ""},
        {"not installed", {"apple-distribution"}, {}, false, 0, "Website", "Not Installed"},
        {"not installed, by name", {"apple-distribution"}, {}, false, 1, "Website", "Not Installed"},
        {"expired", {"expired"}, {}, false, 0, "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)",
         "Certificate Is Expired"},
        {"distrusted", {"developer-id-application"}, {}, true, 0, "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)",
         "Certificate Is Not Trusted"},
        {"without its private key", {}, {"developer-id-application"}, false, 0,
         "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)", "Missing \"Private Key\", required for signing."},
        // Valid when chosen, it has no fingerprint by the signing: the
        // deploy copy's ditto takes the keychain away first.
        {"gone from the keychain during the run", {"developer-id-application"}, {}, false, 0,
         "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)", "Not Installed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        Foundation::init();
        prepareHelperRuns(box);
        const auto [app, out] = placeSampleWrap(box);
        ASSERT_EQ(wrapkit::installSigningKeychain(fixturesDir() + "/certs", c.identities, c.certificatesOnly), QString());
        if (c.distrust) {
            const auto certificate = kx::security::Certificate::fromFile(kitPem("developer-id-application"));
            ASSERT_TRUE(certificate);
            ASSERT_EQ(kx::security::TrustSettings::set(*certificate, kx::security::TrustSettings::Setting::Deny),
                      kx::security::errSecSuccess);
        }
        if (c.goneDuringTheRun) {
            box.replaceTool("/usr/bin/ditto", "#!/bin/sh\nrm -rf '"
                                                  + kx::security::KeychainSearchList::loginKeychainPath().toUtf8()
                                                  + "'\nexec '" + (toolboxSourceDir() + "/usr/bin/ditto").toUtf8()
                                                  + "' \"$@\"\n");
        }
        wrapkit::WrapDocument spec;
        spec.destination = out;
        spec.generalOptions = c.generalOptions;
        const QString document = box.path("Sample.kx4");
        ASSERT_EQ(wrapkit::saveWrapDocument(document, spec), QString());

        const ProgramResult run = runProgram(builtProgram("kxhelper"), {app, "-doc", document, "-deploy"});
        const QString status = QString::fromUtf8(c.status);
        QStringList errLines;
        for (const QString& line : run.errText().split('\n', Qt::SkipEmptyParts))
            if (!line.startsWith("kxhelper: "))   // the system log's lines
                errLines << line;
        if (status.isEmpty()) {
            EXPECT_EQ(run.exitCode, 0) << run;
            EXPECT_EQ(errLines, QStringList()) << run;
            EXPECT_TRUE(runProgram(box.toolbox() + "/usr/bin/codesign", {"--verify", "--deep", "--strict", out + "/Sample.app"})
                            .ok());
            continue;
        }
        EXPECT_EQ(run.exitCode, 2) << run;
        ASSERT_FALSE(errLines.isEmpty()) << run;
        EXPECT_EQ(errLines.first(), "Unable to code sign \"Sample.app\" with the identity \"" + QString::fromUtf8(c.identity)
                                        + "\" of the team \"Sample Dev Ltd\" (A1B2C3D4E5): " + status)
            << run;
        // The one other line says where the unsigned copy stays.
        EXPECT_EQ(errLines.size(), 2) << run;
        EXPECT_FALSE(run.errText().contains("no identity found")) << run;
        EXPECT_FALSE(QFileInfo::exists(out + "/Sample.app")) << run;

        // The log shows codesign was never started, and the record is one of
        // the signing's, for the help page.
        if (c.goneDuringTheRun) {
            ASSERT_EQ(wrapkit::installSigningKeychain(fixturesDir() + "/certs", c.identities, c.certificatesOnly), QString());
        }
        const ProgramResult logged = runProgram(builtProgram("kxhelper"), {app, "-doc", document, "-deploy", "-v", "-LSC"});
        EXPECT_EQ(logged.exitCode, 2) << logged;
        EXPECT_FALSE(logged.outText().contains("hv.codesign")) << logged;
        EXPECT_FALSE(logged.outText().contains("/usr/bin/codesign")) << logged;
        const QList<QJsonObject> records = wrapkit::errorRecords(logged.outLines());
        ASSERT_FALSE(records.isEmpty()) << logged;
        EXPECT_EQ(records.first().value("message").toString(), errLines.first()) << logged;
        EXPECT_EQ(records.first().value("type").toString(), "troubleshooting/issuesCodeSigning.html") << logged;
        EXPECT_EQ(records.size(), 1) << logged;
    }
}

} // namespace
} // namespace kxtest
