// The code-object wrappers over real signatures: ld64.lld's ad-hoc ones, an
// app signed with the kit's Developer ID certificate, and the running
// program, whose signature comes from the kit's provider.

#include "shared/signing/SecStaticCode.h"

#include "shared/kit/ApplicationInfo.h"

#include "tests/platform/security/StaticCodeFixtures.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Sandbox.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/String.h"
#include "platform/security/SecurityConstants.h"
#include "platform/security/StaticCodeCertificateObject.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Signs a small tool and an app inside the sandbox, reads them back through the static code
// wrapper, and then asks for the signature of the running program. createWithPath() gives an
// object whose readers report what the signature says, while validate() and checkValidity() test
// the file against it. For the running program a provider function supplies the signature
// information. That provider, the kit's remembered signature state and the log sink outlast a
// test, so TearDown() resets them.
class SecCodeTest : public kxtest::SandboxTest {
protected:
    void TearDown() override
    {
        Tarnkit::setSelfSignatureProvider({});
        // Zero makes the kit work its state out again, so the next test does not inherit this
        // one's answer.
        Tarnkit::misCodeSigned = 0;
        // A test's sink may write to a list local to that test, which is gone by now, so it is
        // removed before the base class cleans up.
        kx::SystemLog::setSink({});
        SandboxTest::TearDown();
    }
    // Signs a copy of the fixture program, ad hoc by default (flag 0x2) and without entitlements.
    // The path is the same on every call, so a second call replaces the first tool.
    QString signedTool(std::uint32_t flags = 0x2, const std::optional<QByteArray>& entitlements = std::nullopt)
    {
        const QString path = sandbox().path(QStringLiteral("tool"));
        cstest::SignOptions options;
        options.flags = flags;
        options.entitlementsXml = entitlements;
        cstest::writeFile(path, cstest::resignMachO(cstest::readFile(kxtest::fixture(QStringLiteral("macho/exe-arm64-macos11.0"))), options));
        return path;
    }
};

// An empty file item is a caller's error and throws, whereas a path with no file behind it only
// yields a null pointer.
TEST_F(SecCodeTest, CreateWithPath)
{
    EXPECT_THROW(Security::SecStaticCode::createWithPath(kx::FileItem()), kx::NilObjectException);
    EXPECT_EQ(Security::SecStaticCode::createWithPath(kx::FileItem(sandbox().path(QStringLiteral("missing")))), nullptr);
    EXPECT_NE(Security::SecStaticCode::createWithPath(kx::FileItem(kxtest::fixture(QStringLiteral("macho/exe-arm64-macos11.0")))), nullptr);
}

TEST_F(SecCodeTest, AdHocSignatureHasNoCertificatesAndValidates)
{
    const QString path = signedTool();
    auto code = Security::SecStaticCode::createWithPath(kx::FileItem(path));
    ASSERT_NE(code, nullptr);
    // An ad-hoc signature gives no list at all, as opposed to an empty one.
    EXPECT_FALSE(code->certificates().has_value());
    EXPECT_EQ(code->identifier(), QStringLiteral("com.example.tool"));
    EXPECT_EQ(code->format(), QStringLiteral("Mach-O thin (arm64)"));
    EXPECT_EQ(code->flags(), 0x2u);
    EXPECT_FALSE(code->isHardened());
    EXPECT_TRUE(code->teamIdentifier().isEmpty());
    EXPECT_FALSE(code->unsecureSignedTimeStamp());
    EXPECT_NE(code->iValues(), 0u);
    // Success leaves the error text alone, so callers must go by the returned value and not by an
    // empty message.
    QString error = QStringLiteral("untouched");
    EXPECT_TRUE(code->validate(true, true, error));
    EXPECT_EQ(error, QStringLiteral("untouched"));
    EXPECT_EQ(code->checkValidity(0), 0u);

    // The information is read once; validation looks at the file as it is now.
    QFile file(path);
    // ReadWrite keeps the content, so just one byte within the signed range changes. The signature
    // is still readable and its stored hash no longer matches.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(2000);
    file.putChar('\x7f');
    file.close();
    auto fresh = Security::SecStaticCode::createWithPath(kx::FileItem(path));
    EXPECT_FALSE(fresh->validate(false, false, error));
    EXPECT_EQ(error, QStringLiteral("invalid signature (code or signature have been modified)"));
    // The result is an unsigned number that carries a negative status code. Only after the cast
    // does 4294900235 read as -67061, the code for a failed signature.
    EXPECT_EQ(static_cast<std::int32_t>(fresh->checkValidity(0)), -67061);
    EXPECT_EQ(static_cast<std::int32_t>(fresh->checkValidityWithErrors(0)), -67061);
}

TEST_F(SecCodeTest, HardenedRuntimeFlagAndEntitlements)
{
    const QByteArray entitlements =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>com.apple.application-identifier</key>\n\t<string>A1B2C3D4E5.com.example.tool</string>\n"
        "\t<key>com.apple.security.get-task-allow</key>\n\t<true/>\n"
        "\t<key>com.apple.security.app-sandbox</key>\n\t<false/>\n"
        "\t<key>com.example.level</key>\n\t<integer>3</integer>\n"
        "\t<key>com.apple.security.application-groups</key>\n\t<array/>\n</dict>\n</plist>\n";
    // 0x10002 joins the hardened runtime flag 0x10000 with the ad-hoc flag 0x2, so isHardened()
    // has to test the single bit and not the whole value.
    auto code = Security::SecStaticCode::createWithPath(kx::FileItem(signedTool(0x10002, entitlements)));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->flags(), 0x10002u);
    EXPECT_TRUE(code->isHardened());
    const kx::Dictionary dictionary = code->entitlements();
    ASSERT_FALSE(dictionary.isNull());
    EXPECT_EQ(dictionary.value(QStringLiteral("com.apple.application-identifier")).toString(), QStringLiteral("A1B2C3D4E5.com.example.tool"));
    // Booleans stay Booleans and numbers numbers, even before the bridge has started; an empty list stays.
    const kx::Variant allowed = dictionary.value(QStringLiteral("com.apple.security.get-task-allow"));
    EXPECT_EQ(allowed.kind(), kx::Variant::Boolean);
    EXPECT_TRUE(allowed.toBool());
    const kx::Variant sandboxed = dictionary.value(QStringLiteral("com.apple.security.app-sandbox"));
    EXPECT_EQ(sandboxed.kind(), kx::Variant::Boolean);
    EXPECT_FALSE(sandboxed.toBool());
    EXPECT_EQ(dictionary.value(QStringLiteral("com.example.level")).toInt64(), 3);
    // An empty list must still count as present, so the key is looked for instead of a value.
    EXPECT_TRUE(dictionary.hasKey(QStringLiteral("com.apple.security.application-groups")));
    QString error;
    // Has to come before the next signedTool() call, which writes a different program over the
    // file this object checks.
    EXPECT_TRUE(code->validate(false, true, error)) << error.toStdString();
    // No entitlements: nil.
    EXPECT_TRUE(Security::SecStaticCode::createWithPath(kx::FileItem(signedTool()))->entitlements().isNull());
}

TEST_F(SecCodeTest, DeveloperIdSignature)
{
    // The leaf signs, and its issuers are listed from the nearest up to the root.
    cstest::CmsSigner signer;
    signer.certificate = QStringLiteral("developer-id-application");
    signer.issuers = {QStringLiteral("developer-id-ca"), QStringLiteral("root-ca")};
    signer.signingTime = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const QString app = sandbox().path(QStringLiteral("Sample.app"));
    cstest::makeSignedApp(app, {}, signer, QByteArray(kxtest::kFixtureTeamID), true);
    auto code = Security::SecStaticCode::createWithPath(kx::FileItem(app));
    ASSERT_NE(code, nullptr);
    const auto certificates = code->certificates();
    ASSERT_TRUE(certificates.has_value());
    ASSERT_FALSE(certificates->isEmpty());
    // The first certificate in the list is the signer's own.
    EXPECT_EQ(certificates->first().subjectSummary(), QStringLiteral("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)"));
    EXPECT_EQ(code->teamIdentifier(), QString::fromLatin1(kxtest::kFixtureTeamID));
    EXPECT_EQ(code->identifier(), QStringLiteral("com.example.app"));
    // The signing time is the signer's own statement, so it appears as the unsecured time. A
    // secure one would need a timestamp from an authority, which this signature does not have.
    ASSERT_TRUE(code->unsecureSignedTimeStamp());
    EXPECT_FALSE(code->secureSignedTimeStamp());
    // Only the beginning is compared, as the rest of the requirement describes the certificates.
    EXPECT_TRUE(code->requirements().startsWith(QStringLiteral("designated => identifier \"com.example.app\"")));
    QString error;
    EXPECT_TRUE(code->validate(false, true, error)) << error.toStdString();
}

// Asks twice, first with no provider and then with one, and expects copySelf() and
// infoIsCodeSigned() to agree each time.
TEST_F(SecCodeTest, CopySelfAgreesWithTheKitsSignatureState)
{
    QStringList logged;
    kx::SystemLog::setSink([&](const QString& line) { logged.append(line); });
    Tarnkit::misCodeSigned = 0;
    EXPECT_EQ(Security::SecCode::copySelf(), nullptr);
    EXPECT_FALSE(Tarnkit::infoIsCodeSigned());
    // Needed before last(), which must not be called on an empty list.
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_EQ(logged.last(), QStringLiteral("Security.SecCode.copySelf error: code object is not signed at all"));

    const auto leaf = kx::security::Certificate::fromFile(cstest::kitFile(QStringLiteral("developer-id-application.pem")));
    ASSERT_TRUE(leaf);
    // The provider captures its own copy, because it is called later and stays installed until
    // TearDown().
    const kx::security::Certificate certificate = *leaf;
    Tarnkit::setSelfSignatureProvider([certificate] {
        return kx::ns::Dictionary::make({
            {kx::security::keyID(QStringLiteral("kSecCodeInfoIdentifier")), kx::ns::String::make(QStringLiteral("com.example.kestrix"))},
            {kx::security::keyID(QStringLiteral("kSecCodeInfoCertificates")), kx::ns::Array::make({kx::codesign::CertificateObject::make(certificate)})},
        });
    });
    // The first half left a "not signed" answer behind; without this reset infoIsCodeSigned()
    // could repeat it.
    Tarnkit::misCodeSigned = 0;
    auto self = Security::SecCode::copySelf();
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(Tarnkit::infoIsCodeSigned());
    EXPECT_EQ(self->identifier(), QStringLiteral("com.example.kestrix"));
    ASSERT_TRUE(self->certificates().has_value());
    EXPECT_EQ(self->certificates()->size(), 1);
    EXPECT_EQ(self->checkValidity(0), 0u);
    // The provider's dictionary has an identifier and certificates but no flags entry, and absent
    // flags read as 0, hence not hardened.
    EXPECT_EQ(self->flags(), 0u);
    EXPECT_FALSE(self->isHardened());
}

} // namespace
