// One table of packages, whole and damaged, through the pkgutil stand-in, the
// installer stand-in and the window's Inspect and Test pages: each says the
// same of a package, and what is refused installs nothing.
//
// The packages are made by the productbuild stand-in, then damaged byte-wise
// at offsets read from their header and table of contents (xar-offsets.py);
// the expired one is productbuild's unsigned package signed again by the
// same container writer with a certificate that ended in 2021, as a package
// made while it was valid would be.
#include "tests/app/tools/packagetools/PackageToolsFixture.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/ScriptedInteraction.h"
#include "tests/support/SigningKeychain.h"

#include "platform/core/ManualClock.h"
#include "platform/core/ToolResolver.h"
#include "platform/foundation/AppleScript.h"
#include "platform/security/Certificate.h"
#include "platform/tools/archive/Xar.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/interaction/Interaction.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// Both signed builds pass this name to --sign, and the window must show it again: as the first
// Signing Info line of Signed.pkg, as the second line of Chain.pkg and Expired.pkg, where the
// complaint comes first.
constexpr const char* kIdentity = "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)";

// The helpers hand packages around as byte arrays, so a case can damage its own copy while the
// package it came from stays whole for the next case. Files under Out are working files; the
// packages under test are written to In.
class PackageSignature : public kxtest::PackageToolsTest {
protected:
    void SetUp() override
    {
        PackageToolsTest::SetUp();
        kx::ui::Interaction::installAuthorizationPrompt();
        m_app = m_sandbox.path("Build/Sample.app");
        kxtest::makeSampleApp(m_app);
        // productbuild is only given a path to write to, so its folder has to exist first; write()
        // makes its own folders.
        QDir().mkpath(m_sandbox.path("Out"));
    }
    void TearDown() override
    {
        // The hook is static state that would outlast this test, so it is cleared before the base
        // class closes the windows and drops the dialog service.
        kx::ns::AppleScript::setAuthorizationHook(nullptr);
        PackageToolsTest::TearDown();
    }

    // A file that can't be opened fails the test but doesn't end it: the caller then goes on with
    // an empty array.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    // productbuild's package of the sample app, signed with `identity` unless empty.
    QByteArray productbuild(const QString& name, const QString& identity = {})
    {
        const QString path = m_sandbox.path("Out/" + name);
        // The output path goes last, after the optional --sign pair: "--component <app>
        // /Applications --sign <identity> <path>".
        QStringList arguments{"--component", m_app, "/Applications"};
        if (!identity.isEmpty())
            arguments << "--sign" << identity;
        const auto made = kxtest::runProgram(kx::tools::resolve("productbuild"), arguments << path);
        // gtest's ASSERT macros need a function returning void, so the helpers that return a value
        // use EXPECT and carry on.
        EXPECT_EQ(made.exitCode, 0) << made;
        return read(path);
    }

    // "<name> <offset> <length>" per part, as python reads the container.
    QHash<QString, std::pair<qsizetype, qsizetype>> offsets(const QByteArray& package)
    {
        const QString path = write("Out/offsets.pkg", package);
        const auto parts = kxtest::runProgram(
            "python3", {kxtest::sourceDir() + "/tests/app/tools/packagetools/xar-offsets.py", path});
        EXPECT_TRUE(parts.ok()) << parts;
        QHash<QString, std::pair<qsizetype, qsizetype>> found;
        for (const QString& line : parts.outText().split('\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(' ');
            const qsizetype n = fields.size();
            // The last two fields are the numbers and whatever stands before them is the name,
            // which may hold spaces itself: "file Sample.pkg/Payload 900 40" gives the key "file
            // Sample.pkg/Payload" with {900, 40}.
            found.insert(fields.mid(0, n - 2).join(' '), {fields[n - 2].toLongLong(), fields[n - 1].toLongLong()});
        }
        return found;
    }

    // Inverts the lowest bit of the part's middle byte: for {100, 40} that is byte 120. The length
    // stays the same, so only the content of that one part is wrong. The part must lie within the
    // bytes.
    static QByteArray flipped(QByteArray bytes, std::pair<qsizetype, qsizetype> part)
    {
        const qsizetype at = part.first + part.second / 2;
        bytes[at] = char(bytes[at] ^ 0x01);
        return bytes;
    }

    // The unsigned package's files, signed again with the kit's `leaf` and its
    // issuers by the container writer productbuild uses.
    QByteArray signedWith(const QByteArray& unsignedPackage, const QString& leaf)
    {
        const auto archive = kx::archive::XarArchive::read(unsignedPackage);
        EXPECT_TRUE(archive) << archive.error().toStdString();
        // The expectation above doesn't stop the function, and the entries may only be read from
        // an archive that was parsed.
        if (!archive)
            return {};
        QList<kx::archive::XarFile> files;
        for (const kx::archive::XarEntry& entry : archive->entries()) {
            // The empty braces are the data, which stays empty for a folder and is filled in below
            // for a file.
            kx::archive::XarFile file{entry.path, entry.type == "directory", {}, entry.mode, QDateTime::currentDateTimeUtc()};
            if (!file.folder)
                file.data = archive->data(entry, entry.size).value_or(QByteArray());
            files.append(file);
        }
        const QString certs = kxtest::fixture("certs");
        kx::archive::XarSigning signing;
        // The order is the chain's: the leaf first, then its issuer, then the root. The leaf's
        // name also picks the private key below, so certificate and key must share their base name
        // in the fixtures.
        for (const QString& name : {leaf, QStringLiteral("developer-id-ca"), QStringLiteral("root-ca")})
            signing.certificates.append(kx::security::Certificate::fromData(read(certs + "/" + name + ".pem"))->der());
        const QString digestFile = m_sandbox.path("Out/digest");
        // The writer calls this with the digest to be signed. pkeyutl signs its input as an
        // already computed digest, and digest:sha1 tells it which kind, so the input has to be a
        // SHA-1 value of 20 bytes. The captures are references to locals, so the function must not
        // be called after signedWith returns; writeXar is called before that.
        signing.sign = [&](const QByteArray& digest) -> kx::Expected<QByteArray> {
            write("Out/digest", digest);
            const auto signature = kxtest::runProgram("openssl", {"pkeyutl", "-sign", "-inkey", certs + "/" + leaf + ".key",
                                                                  "-pkeyopt", "digest:sha1", "-in", digestFile});
            EXPECT_TRUE(signature.ok()) << signature;
            return signature.out;
        };
        // The date lies before the certificate's end, and pkgutil is still expected to report the
        // package as expired: having been made in time doesn't save it.
        const QDateTime madeIn2020(QDate(2020, 6, 1), QTime(12, 0), Qt::UTC);
        const auto bytes = kx::archive::writeXar(files, signing, madeIn2020);
        EXPECT_TRUE(bytes) << bytes.error().toStdString();
        return bytes.value_or(QByteArray());
    }

    // Text ending in a newline splits into one empty item too many, which is dropped: "a\nb\n"
    // gives a and b, and an empty log gives no lines. Blank lines further up are kept.
    QStringList logLines(packageTools& window)
    {
        QStringList lines = window.logViewer().text().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    QString m_app;
    // Advanced by hand, so the delay before the installer starts passes without real waiting.
    kx::ManualClock m_clock;
};

TEST_F(PackageSignature, PkgutilTheInstallerAndTheWindowJudgeEachPackageAlike)
{
    const QString certs = kxtest::fixture("certs");
    // The call returns an error text, and an empty string means success. This keychain must be in
    // place before Whole.pkg is built, as productbuild looks up the identity while signing.
    ASSERT_EQ(kxtest::installSigningKeychain(certs, {"developer-id-installer"}), QString());
    const QByteArray whole = productbuild("Whole.pkg", kIdentity);
    const QByteArray plain = productbuild("Plain.pkg");
    // The same identity name now stands for another certificate, with other issuers. The swap has
    // to come after Whole.pkg is built and before Unanchored.pkg. The expired package needs no
    // keychain, since signedWith reads its key from the fixtures.
    ASSERT_EQ(kxtest::reinstallSigningKeychain(certs, {"unanchored-developer-id-installer"},
                                               {"developer-id-ca-unanchored", "other-root"}),
              QString());
    const QByteArray unanchored = productbuild("Unanchored.pkg", kIdentity);
    const QByteArray expired = signedWith(plain, "expired-developer-id-installer");
    // These offsets hold for the bytes of this one build, so the damaged cases below all start
    // from it.
    const auto parts = offsets(whole);
    // Looking up a missing name in the const hash gives {0, 0} without complaint, and flipped()
    // would then change byte 0 of the file instead of the part meant.
    for (const char* part : {"toc", "checksum", "signature", "file Sample.pkg/Payload"})
        ASSERT_TRUE(parts.contains(part)) << part;
    const auto payload = parts["file Sample.pkg/Payload"];

    const QString invalid = "package is invalid (checksum did not verify)";
    const QString untrusted = "The package \u201C%1\u201D is untrusted: ";
    // Trusted and refusal are separate on purpose: Unsigned.pkg makes pkgutil exit with 1 and
    // still installs, so a missing signature is no ground for refusal, while a broken or
    // unaccepted one is.
    const struct {
        const char* name;
        QByteArray bytes;
        QString status;      // pkgutil's, without "Status: "
        bool trusted;        // pkgutil exits 0
        QString inspected;   // the Signing Info's first line
        QString refusal;     // the start of the installer's error; empty: it installs
    } cases[] = {
        {"Signed.pkg", whole, "signed by a developer certificate issued by Apple for distribution", true, kIdentity, {}},
        {"Unsigned.pkg", plain, "no signature", false, "Not signed", {}},
        {"Cut.pkg", whole.left(payload.first + payload.second / 2), invalid, false, invalid, "The package is damaged: "},
        {"Payload.pkg", flipped(whole, payload), invalid, false, invalid, "The package is damaged: "},
        {"Table.pkg", flipped(whole, parts["toc"]), invalid, false, invalid, "The package is damaged: "},
        {"Signature.pkg", flipped(whole, parts["signature"]), "package is invalid (signature did not verify)", false,
         "package is invalid (signature did not verify)", untrusted.arg("Signature.pkg") + "its signature does not match its table of contents"},
        {"Chain.pkg", unanchored, "signed by untrusted certificate", false, "signed by untrusted certificate",
         untrusted.arg("Chain.pkg") + "its certificate chain leads to no root this Mac trusts"},
        {"Expired.pkg", expired, "signed by a certificate that has since expired", false,
         "signed by a certificate that has since expired",
         untrusted.arg("Expired.pkg") + "it was signed with a certificate that has expired"},
    };
    const QString installed = m_sandbox.root() + "/Applications/Sample.app";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy left by an earlier case would make a refused package look installed.
        QDir(installed).removeRecursively();
        const QString path = write(QStringLiteral("In/") + c.name, c.bytes);

        // pkgutil: the status line, the status, and a chain only for a signature that verifies.
        const auto checked = kxtest::runProgram(kx::tools::resolve("pkgutil"), {"--check-signature", path});
        // Read with value(), a missing line compares as an empty string and fails the check
        // instead of ending the program.
        const QStringList lines = checked.outText().split('\n');
        EXPECT_EQ(lines.value(0), QStringLiteral("Package \"%1\":").arg(c.name)) << checked;
        EXPECT_EQ(lines.value(1), "   Status: " + c.status) << checked;
        EXPECT_EQ(checked.exitCode, c.trusted ? 0 : 1) << checked;
        const bool listsChain = checked.outText().contains("Certificate Chain:");
        // "signed by untrusted certificate" still lists the chain, as the signature itself
        // verifies; "package is invalid (signature did not verify)" lists none.
        EXPECT_EQ(listsChain, c.trusted || c.status.startsWith("signed by")) << checked;

        // The installer, run as the window's test runs it, and the window's own pages.
        const auto run = kxtest::runProgram(kx::tools::resolve("installer"), {"-pkg", path, "-target", "/"});
        packageTools* window = open(path);
        const QStringList signing = window->fileInfo(3).text().split('\n');
        EXPECT_EQ(signing.value(0), c.inspected) << window->fileInfo(3).text().toStdString();
        // A ticket is looked for only on a package pkgutil vouches for.
        EXPECT_EQ(window->fileInfo(4).visible(), c.trusted);
        if (c.status.startsWith("signed by") && !c.trusted) {
            EXPECT_EQ(signing.value(1), kIdentity);
        }
        // The direct run above may have installed the app already. Removing it makes the check
        // below prove the window's own installation.
        QDir(installed).removeRecursively();
        // The button only starts a delay. The answer to the password question is set before the
        // clock moves, because the script asks as soon as the 16 ms are over.
        window->RunInstaller().Push();
        interaction().authorize("admin");
        m_clock.advanceMilliseconds(16);
        QCoreApplication::processEvents();
        const QString log = logLines(*window).join('\n');
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(run.exitCode, 0) << run;
            EXPECT_TRUE(log.endsWith("The install was successful.")) << log.toStdString();
            EXPECT_TRUE(QFileInfo(installed + "/Contents/Info.plist").isFile());
        } else {
            EXPECT_EQ(run.exitCode, 1) << run;
            // Run directly, the installer writes its reason to the error output; through the
            // window the same text has to turn up within the script's failure in the log.
            EXPECT_TRUE(run.errText().startsWith("installer: Error - " + c.refusal)) << run;
            EXPECT_TRUE(log.contains("Failed to execute the Apple Script: ")) << log.toStdString();
            EXPECT_TRUE(log.contains("installer: Error - " + c.refusal)) << log.toStdString();
            // Checks the bundle folder itself, so a half-written copy counts as a failure too.
            EXPECT_FALSE(QFileInfo::exists(installed)) << "installed from " << c.name;
        }
        QDir(installed).removeRecursively();
        window->Close();
    }
}

} // namespace
