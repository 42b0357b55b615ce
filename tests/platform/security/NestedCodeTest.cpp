// Shapes in a bundle's nested-code places, each signed by the signer and then
// validated strictly and deeply: what the seal records as nested code the
// validator checks as nested code, what it seals file by file the validator
// checks file by file, and what the signer refuses the validator refuses too.

#include "platform/security/CodeOnDisk.h"
#include "platform/security/CodeResources.h"
#include "platform/security/CodeSigner.h"
#include "platform/security/StaticCode.h"
#include "platform/security/StaticCodeStatus.h"
#include "tests/platform/security/SignerTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace kx::codesign;
using namespace signertest;

// The sample application's own nested code, innermost first.
const QStringList kSampleNested = {
    "Contents/Frameworks/Demo.framework",
    "Contents/PlugIns/Widget.appex",
    "Contents/Helpers/sample-tool",
};

// Picks the block of checks a shape goes through once the application around it is signed. Refused
// is handled before the switch, because there is then no signed application to read a seal from.
enum class Sealed {
    AsNested,   // the seal records the shape's cdhash; deep validation checks it
    AsFiles,    // the seal records what the folder holds, not the folder
    AsLink,     // the seal records the link's target text
    Refused,    // the signer names the shape; added after signing, the validator does too
};

// One row of the table. The same path gives the place on disk and, without its leading
// "Contents/", the key looked up in the seal, so a new row must start with that folder.
struct Shape {
    const char* name;
    const char* path;   // relative to the application
    // Lays the shape out at its absolute path, signing what must be signed first.
    std::function<void(const QString& at, const CodeSigningSettings& settings)> build;
    Sealed sealed;
    // An AsFiles row has to set this: that branch appends it to the key and to the path without
    // testing for null.
    const char* inner = nullptr;   // AsFiles: the nested code inside, relative to the shape
    // What CodeOnDisk::nestedCode must answer once the shape is built and before the application
    // is signed. It does not follow from the sealed outcome: the unsigned script is None and still
    // Refused.
    NestedCode decision = NestedCode::None;
};

// The two-argument arg() fills %1 and %2 in one pass, so a "%2" inside the identifier would stay
// as it is. Both values go in without XML escaping and must not contain "&" or "<".
QByteArray infoPlist(const QString& identifier, const QString& executable)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>CFBundleIdentifier</key><string>%1</string>"
                          "<key>CFBundleExecutable</key><string>%2</string>"
                          "<key>CFBundlePackageType</key><string>APPL</string></dict></plist>\n")
        .arg(identifier, executable)
        .toUtf8();
}

void copyMachO(const QString& fixture, const QString& to)
{
    writeBytes(to, readBytes(kxtest::fixture("macho/" + fixture)));
}

// Throws instead of asserting, because a fatal gtest assertion leaves only the function it stands
// in. From here or from a build callback the exception ends the whole test, with the path and the
// signer's message in it.
void signOrFail(const QString& path, const CodeSigningSettings& settings)
{
    auto result = CodeSigner(settings).sign(path);
    if (!result)
        throw std::runtime_error(path.toStdString() + ": " + result.error().message.toStdString());
}

class NestedCodeTest : public kxtest::SandboxTest {
protected:
    // The Developer ID signatures chain to an anchor of the emulated Mac, so
    // the requirements the seals record for them hold.
    void SetUp() override
    {
        SandboxTest::SetUp();
        installKitRoot();
    }

    static CodeSigningSettings adhoc()
    {
        CodeSigningSettings settings;
        settings.force = true;
        return settings;
    }

    static CodeSigningSettings developerId()
    {
        CodeSigningSettings settings = adhoc();
        settings.identity = kitIdentity(QStringLiteral("developer-id-application"));
        settings.chain = {kitCertificate(QStringLiteral("developer-id-ca")), kitCertificate(QStringLiteral("root-ca"))};
        settings.timestamp = TimestampChoice::None;
        return settings;
    }

    static constexpr std::uint32_t kStrictDeep = csflags::kStrictValidate | csflags::kCheckNestedCode;
};

// Runs nine shapes under two identities, eighteen cases, each in its own copy of the sample
// application. The order inside a case matters: sign the sample's nested code, build the shape,
// ask for the decision, then sign the application, whose seal records cdhashes that must exist by
// then.
TEST_F(NestedCodeTest, SignerAndValidatorAgreeOnEveryShapeInANestedPlace)
{
    const Shape shapes[] = {
        {"a plain folder named like a bundle", "Contents/PlugIns/Data.bundle",
         [](const QString& at, const CodeSigningSettings& s) {
             // Only the library gets a signature; the folder has no Info.plist and no Contents,
             // and its .bundle suffix alone does not make it nested code.
             copyMachO("dylib-x86_64-macos10.14", at + "/libdata.dylib");
             signOrFail(at + "/libdata.dylib", s);
         },
         Sealed::AsFiles, "libdata.dylib", NestedCode::None},
        {"a nested framework", "Contents/Frameworks/Kit.framework",
         [](const QString& at, const CodeSigningSettings& s) {
             copyTree(kxtest::fixture("bundle/Sample.app/Contents/Frameworks/Demo.framework"), at);
             signOrFail(at, s);
         },
         Sealed::AsNested, nullptr, NestedCode::Bundle},
        {"a nested application", "Contents/Library/LoginItems/Helper.app",
         [](const QString& at, const CodeSigningSettings& s) {
             writeBytes(at + "/Contents/Info.plist", infoPlist("com.example.sample.helper", "Helper"));
             copyMachO("exe-x86_64-macos10.13", at + "/Contents/MacOS/Helper");
             signOrFail(at, s);
         },
         Sealed::AsNested, nullptr, NestedCode::Bundle},
        {"a Mach-O helper in a sub-folder of MacOS", "Contents/MacOS/tools/helper",
         [](const QString& at, const CodeSigningSettings& s) {
             copyMachO("exe-universal", at);
             signOrFail(at, s);
         },
         Sealed::AsNested, nullptr, NestedCode::File},
        {"a script signed in its attributes", "Contents/Helpers/run.sh",
         [](const QString& at, const CodeSigningSettings& s) {
             // A script has no room for an embedded signature, so signing puts it in the file's
             // extended attributes. Copying the bytes alone would lose it.
             writeBytes(at, "#!/bin/sh\nexec \"$(dirname \"$0\")/sample-tool\"\n");
             signOrFail(at, s);
         },
         Sealed::AsNested, nullptr, NestedCode::File},
        {"a link to a nested framework", "Contents/Frameworks/Current.framework",
         [](const QString& at, const CodeSigningSettings&) {
             // The target is relative, so it resolves to the sample's own Demo.framework beside
             // the link, already signed by then. The seal has to repeat this exact text.
             if (!QFile::link(QStringLiteral("Demo.framework"), at))
                 throw std::runtime_error("cannot link " + at.toStdString());
         },
         Sealed::AsLink, nullptr, NestedCode::None},
        {"an unsigned Mach-O", "Contents/Helpers/unsigned-tool",
         [](const QString& at, const CodeSigningSettings&) { copyMachO("exe-x86_64-macos10.13", at); },
         Sealed::Refused, nullptr, NestedCode::File},
        {"an unsigned script", "Contents/MacOS/launch.sh",
         [](const QString& at, const CodeSigningSettings&) { writeBytes(at, "#!/bin/sh\n"); },
         Sealed::Refused, nullptr, NestedCode::None},
        {"a bundle-shaped folder without Info.plist", "Contents/PlugIns/Broken",
         [](const QString& at, const CodeSigningSettings&) { writeBytes(at + "/Contents/Resources/a.txt", "x\n"); },
         Sealed::Refused, nullptr, NestedCode::Bundle},
    };

    const std::pair<const char*, CodeSigningSettings> identities[] = {{"ad hoc", adhoc()}, {"Developer ID", developerId()}};
    // Counts over both identities, so folders run from case0 to case17. It has already moved on
    // when the aside name is made: the first refused shape sits in case6 and is moved to aside7.
    int index = 0;
    for (const auto& [identityName, settings] : identities) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(identityName) + ": " + shape.name);
            const QString app = sandbox().path(QStringLiteral("case%1/Sample.app").arg(index++));
            copyTree(kxtest::fixture("bundle/Sample.app"), app);
            for (const QString& nested : kSampleNested)
                signOrFail(app + "/" + nested, settings);
            const QString at = app + "/" + shape.path;
            // Seal keys are relative to Contents: "Contents/MacOS/tools/helper" loses nine
            // characters and becomes "MacOS/tools/helper".
            const QString key = QString::fromUtf8(shape.path).mid(QStringLiteral("Contents/").size());
            QDir().mkpath(QFileInfo(at).path());
            shape.build(at, settings);
            EXPECT_EQ(CodeOnDisk::nestedCode(at), shape.decision);

            auto signedApp = CodeSigner(settings).sign(app);
            if (shape.sealed == Sealed::Refused) {
                ASSERT_FALSE(signedApp);
                EXPECT_EQ(signedApp.error().message, "code object is not signed at all");
                EXPECT_EQ(signedApp.error().subcomponent, at);
                // Signed without it, then added: the validator names it too.
                const QString aside = sandbox().path(QStringLiteral("aside%1").arg(index));
                ASSERT_TRUE(QDir().rename(at, aside));
                signOrFail(app, settings);
                // Proves the application valid without the shape, so that the failure after the
                // second rename can come only from the added item.
                ASSERT_TRUE(StaticCode::createWithPath(app)->validate(kStrictDeep).ok());
                ASSERT_TRUE(QDir().rename(aside, at));
                const CodeCheck check = StaticCode::createWithPath(app)->validate(kStrictDeep);
                EXPECT_EQ(check.status, errSecCSBadResource);
                // Comparing the whole list also rules out a second complaint, for instance about
                // the file inside the Broken folder.
                EXPECT_EQ(check.details, QStringList{"file added: " + at});
                continue;
            }
            ASSERT_TRUE(signedApp) << signedApp.error().message.toStdString() << " " << signedApp.error().subcomponent.toStdString();
            auto seal = CodeResources::parse(readItem(app).sealBytes);
            ASSERT_TRUE(seal);
            auto code = StaticCode::createWithPath(app);
            ASSERT_TRUE(code);
            const CodeCheck check = code->validate(kStrictDeep);
            ASSERT_TRUE(check.ok()) << check.reason.toStdString() << " " << check.details.join(' ').toStdString();

            switch (shape.sealed) {
            case Sealed::AsNested:
                // Fatal, since value() on a missing key gives a default entry and the comparison
                // below would report a misleading cdhash.
                ASSERT_TRUE(seal->files2.contains(key));
                EXPECT_EQ(seal->files2.value(key).cdhash, readItem(at).cdhash());
                EXPECT_TRUE(check.validatedNested.contains(at)) << check.validatedNested.join(' ').toStdString();
                break;
            // For Data.bundle the key "PlugIns/Data.bundle" must be absent and
            // "PlugIns/Data.bundle/libdata.dylib" present with the library's cdhash. The braces
            // give inner a scope, without which the later case labels would jump over its
            // initialisation.
            case Sealed::AsFiles: {
                EXPECT_FALSE(seal->files2.contains(key));
                const QString inner = key + "/" + shape.inner;
                ASSERT_TRUE(seal->files2.contains(inner));
                EXPECT_EQ(seal->files2.value(inner).cdhash, readItem(at + "/" + shape.inner).cdhash());
                EXPECT_FALSE(check.validatedNested.contains(at));
                EXPECT_TRUE(check.validatedNested.contains(at + "/" + shape.inner));
                break;
            }
            case Sealed::AsLink:
                EXPECT_EQ(seal->files2.value(key).symlink, QStringLiteral("Demo.framework"));
                EXPECT_FALSE(check.validatedNested.contains(at));
                break;
            // Not reached, as refused shapes leave through the continue above; it keeps every
            // enumerator named in the switch.
            case Sealed::Refused:
                break;
            }
        }
    }
}

} // namespace
