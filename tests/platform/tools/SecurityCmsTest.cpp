#include "tests/platform/tools/ToolTest.h"

namespace {

using kxtest::fixture;

class SecurityCms : public kxtest::ToolTest {
protected:
    // A profile-like CMS message signed with `signer` from the certificate kit, made by openssl.
    QString signedProfile(const QString& name, const QByteArray& content, const QString& signer)
    {
        const QString plist = writeFile(name + ".plist", content);
        const QString profile = sandbox().path(name + ".provisionprofile");
        const auto made = kxtest::runProgram(
            "openssl", {"cms", "-sign", "-nodetach", "-binary", "-outform", "DER", "-in", plist, "-signer",
                        fixture("certs/" + signer + ".pem"), "-inkey", fixture("certs/" + signer + ".key"), "-out", profile});
        EXPECT_TRUE(made.ok()) << made;
        return profile;
    }
};

const QByteArray kProfile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                            "\t<key>Name</key>\n\t<string>Sample Profile</string>\n</dict>\n</plist>\n";

TEST_F(SecurityCms, PrintsTheContentWhoeverSignedIt)
{
    for (const QString signer : {"apple-distribution", "expired", "root-ca"}) {
        const QString profile = signedProfile("Sample " + signer, kProfile, signer);
        const auto decoded = tool("/usr/bin/security", {"cms", "-D", "-i", profile});
        ASSERT_TRUE(decoded.ok()) << decoded;
        EXPECT_EQ(decoded.out, kProfile) << signer.toStdString();
    }
}

TEST_F(SecurityCms, FailsOnWhatIsNotACmsMessage)
{
    const QString plain = writeFile("plain.plist", kProfile);
    const auto notCms = tool("/usr/bin/security", {"cms", "-D", "-i", plain});
    EXPECT_EQ(notCms.exitCode, 1);
    EXPECT_TRUE(notCms.out.isEmpty());
    EXPECT_EQ(notCms.errText(), "security: failed to decode message\n");

    const auto missing = tool("/usr/bin/security", {"cms", "-D", "-i", sandbox().path("gone")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errText().contains(sandbox().path("gone")));

    EXPECT_EQ(tool("/usr/bin/security", {"cms", "-D"}).exitCode, 2);
    EXPECT_EQ(tool("/usr/bin/security", {"cms", "-E", "-i", plain}).exitCode, 2);
    EXPECT_EQ(tool("/usr/bin/security", {"find-identity"}).exitCode, 1);
}

} // namespace
