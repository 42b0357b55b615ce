// The document's signing services as the keychain layer fills them: teams
// made and rebuilt from their stored text, and certificates found by label.

#include "helper/HelperKeychain.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/codesigningTeam.h"
#include "tests/shared/signing/SigningFixtures.h"
#include "tests/support/Sandbox.h"

namespace kxtest {
namespace {

// Serves both as the label to search for and as the subject summary expected back.
const QString kApplication = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";

class DocumentSigningAdapterTest : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        makeSystemRoots();
        m_login = makeKeychain("login.keychain-db");
        importKit(m_login, {"developer-id-ca", "developer-id-application"}, true);
        setSearchList({m_login});
    }
    void TearDown() override
    {
        // The registered services are reached through static calls, so they are cleared here to
        // keep this test's adapter from serving later ones.
        DocumentSigningServices::registerServices(nullptr);
        SandboxTest::TearDown();
    }
    kx::security::Keychain m_login;
};

TEST_F(DocumentSigningAdapterTest, BothProgramsRebuildTeamsFromTheirText)
{
    // Both variants are installed in the same process, and the helper's has to take over from the
    // GUI's in the second round.
    for (const bool helper : {false, true}) {
        SCOPED_TRACE(helper ? "helper" : "GUI");
        if (helper)
            kxhelper::installKeychainVariants();
        else
            Security::installDocumentSigningServices();
        DocumentSigningServices* services = DocumentSigningServices::services();
        ASSERT_TRUE(services);

        const std::shared_ptr<DocumentSigningTeam> made = services->newTeam();
        ASSERT_TRUE(made);
        // The quotes in the name must survive being escaped in toString() and read back by
        // createFromString().
        made->setName("Sample \"Dev\" Ltd");
        made->setID("A1B2C3D4E5");
        QString error;
        const std::shared_ptr<DocumentSigningTeam> rebuilt = services->createFromString(made->toString(), error);
        ASSERT_TRUE(rebuilt) << error.toStdString();
        EXPECT_EQ(rebuilt->name(), "Sample \"Dev\" Ltd");
        EXPECT_EQ(rebuilt->ID(), "A1B2C3D4E5");
        // The rebuilt team's roles come from the keychain, in the program's
        // build: the helper's proxies are text only.
        auto* team = dynamic_cast<Security::DocumentTeam*>(rebuilt.get());
        ASSERT_TRUE(team);
        // Nothing here calls for an update: createFromString() has already filled the role from
        // the keychain.
        const certificateProxy& role = *team->team()->developerIDApplication;
        EXPECT_EQ(role.subjectSummary, kApplication);
        EXPECT_EQ(role.onKeychain, helper ? "" : "login-db");
        EXPECT_EQ(role.statusMessage.startsWith("Valid until "), helper);

        // Text that is not JSON, JSON that is not an object, and an object without an ID.
        for (const QString& text : {QString("not json"), QString("[]"), QString("{\"name\":\"x\"}")}) {
            // Cleared first, so that a message left from the previous text cannot pass for a new
            // one.
            error.clear();
            EXPECT_FALSE(services->createFromString(text, error)) << text.toStdString();
            EXPECT_FALSE(error.isEmpty()) << text.toStdString();
        }
    }
}

// Looks a certificate up by its full label and reads it through the document's own interface. An
// unknown label gives null together with an error text.
TEST_F(DocumentSigningAdapterTest, CertificatesByLabelGiveTheFourFields)
{
    Security::installDocumentSigningServices();
    QString error;
    const auto certificate = DocumentSigningServices::services()->certificateNamed(kApplication, error);
    ASSERT_TRUE(certificate) << error.toStdString();
    EXPECT_EQ(certificate->subjectOrganization(), "Sample Dev Ltd");
    EXPECT_EQ(certificate->subjectOrganizationalUnit(), "A1B2C3D4E5");
    EXPECT_FALSE(certificate->issuedBy().isEmpty());
    // A lower bound and not an exact value, so a higher status passes too.
    EXPECT_GE(certificate->codesignStatus(), 2);
    EXPECT_FALSE(DocumentSigningServices::services()->certificateNamed("No Such Certificate", error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace kxtest
