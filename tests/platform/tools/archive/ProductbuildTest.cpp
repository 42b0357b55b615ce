/*
 * Drives productbuild on a small sample app and checks each result with independent readers:
 * bsdtar, 7zz, openssl, cksum and Python scripts. The project's own archive reader and pkgutil are
 * then held to the same facts. SetUp makes the app anew for each test, and appTree() walks it on
 * disk to give the listing that a package's payload must match. Tests that sign, or expect signing
 * to be refused, call installIdentities() before the first productbuild run. Output goes to paths
 * in the sandbox, so a test can also check that a failed run left nothing there.
 */
#include "platform/tools/archive/IsoImage.h"
#include "platform/tools/archive/Xar.h"

#include "tests/platform/tools/ToolTest.h"

#include <QDateTime>
#include <QDirIterator>
#include <QRegularExpression>

#include <cstdlib>

#include <sys/stat.h>

namespace {

using kxtest::fixture;

// Handed to tool(), whereas the programs that check the result go through kxtest::runProgram by
// bare name.
constexpr const char* kProductbuild = "/usr/bin/productbuild";

class Productbuild : public kxtest::ToolTest {
protected:
    void SetUp() override
    {
        // This override replaces the base class's SetUp, which would not run at all without the
        // explicit call.
        ToolTest::SetUp();
        m_app = sandbox().path("Build/Sample.app");
        kxtest::makeSampleApp(m_app);
    }

    // The login keychain with the installer identities, their issuer and the
    // application identity (which productbuild must pass over); the kit's root
    // is a system anchor.
    void installIdentities()
    {
        // The two installer identities and the application identity come with their keys. The
        // issuer comes as a certificate alone, as it only has to complete the chain.
        installKitKeychain({"developer-id-installer.pem", "developer-id-installer.key", "installer-apostrophe.pem",
                            "installer-apostrophe.key", "developer-id-application.pem", "developer-id-application.key",
                            "developer-id-ca.pem"});
    }

    kxtest::ProgramResult python(const QString& script, const QStringList& arguments)
    {
        // The script goes first, so it sees the given arguments from argv[1] on.
        return kxtest::runProgram("python3", QStringList{kxtest::sourceDir() + "/tests/platform/tools/archive/" + script} + arguments);
    }

    // "<mode> <path>[ -> target]" for each item of the app, as bsdtar lists a payload.
    QStringList appTree()
    {
        // The iterator does not return the folder it starts from, so the payload's root and the
        // app itself are entered by hand, with mode 755.
        QStringList lines{"drwxr-xr-x ."};
        // Hidden brings in names that start with a dot, and System brings in links whose target is
        // missing. FollowSymlinks is left out, so a link to a folder, such as Versions/Current,
        // gives one line and its target is not listed a second time.
        QDirIterator it(m_app, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        lines << "drwxr-xr-x ./Sample.app";
        while (it.hasNext()) {
            const QString path = it.next();
            // lstat describes a link itself. With stat the target's type and mode would be
            // reported, and no line would start with 'l'.
            struct stat info {};
            ::lstat(QFile::encodeName(path).constData(), &info);
            const QString relative = "./Sample.app/" + QDir(m_app).relativeFilePath(path);
            const char type = S_ISDIR(info.st_mode) ? 'd' : S_ISLNK(info.st_mode) ? 'l' : '-';
            // The type letter comes first, then nine permission bits from the highest down. (8 -
            // bit) % 3 runs 0, 1, 2 in each group of three and so picks r, w or x: 0644 is 110 100
            // 100, which gives "rw-r--r--".
            QString mode(1, QLatin1Char(type));
            for (int bit = 8; bit >= 0; --bit)
                mode += (info.st_mode >> bit) & 1 ? "rwx"[(8 - bit) % 3] : '-';
            // symLinkTarget() returns an absolute path, while the payload stores the link's own
            // text. Taking off the link's folder gets that back for targets at or below it:
            // ".../Versions/A" for the link ".../Versions/Current" becomes "A".
            QString line = mode + " " + relative;
            if (S_ISLNK(info.st_mode))
                line += " -> " + QFile::symLinkTarget(path).remove(QFileInfo(path).absolutePath() + "/");
            lines << line;
        }
        // The iterator promises no order, so a caller has to sort its own list before comparing
        // the two.
        lines.sort();
        return lines;
    }

    QString m_app;
};

TEST_F(Productbuild, WritesAFlatPackageOthersRead)
{
    // The space checks that the path stays one argument and is printed unchanged in the messages.
    const QString package = sandbox().path("Out/Sample 1.2.pkg");
    // Nothing else is put in this folder, so a temporary file left by the tool would show in the
    // entry list below.
    QDir().mkpath(sandbox().path("Out"));
    const auto result = tool(kProductbuild, {"--component", m_app, "/Applications", package});
    ASSERT_TRUE(result.ok()) << result;
    EXPECT_EQ(result.errText(), "productbuild: Adding component at " + m_app + "\nproductbuild: Wrote product to " + package + "\n");
    // Nothing but the package is left beside it.
    EXPECT_EQ(QDir(sandbox().path("Out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"Sample 1.2.pkg"});

    const auto listing = kxtest::runProgram("bsdtar", {"-tf", package});
    // One string fixes both the set of members and their order, with Distribution first.
    EXPECT_EQ(listing.outText(), "Distribution\nSample.pkg\nSample.pkg/PackageInfo\nSample.pkg/Bom\nSample.pkg/Payload\n") << listing;
    const auto tested = kxtest::runProgram("7zz", {"t", package});
    EXPECT_TRUE(tested.ok() && tested.outText().contains("Everything is Ok")) << tested;

    // The payload holds the app tree, owned by root:wheel, with modes and links.
    const auto payload = kxtest::runProgram("bash", {"-c", "bsdtar -xOf \"$1\" Sample.pkg/Payload | bsdtar -tvf -", "-", package});
    ASSERT_TRUE(payload.ok()) << payload;
    QStringList listed;
    for (const QString& line : payload.outText().split('\n', Qt::SkipEmptyParts)) {
        // Columns are padded with runs of spaces. Fields 2 and 3 are the numeric owner and group,
        // 4 to 7 are size and date, and the path starts at 8. Joining from 8 on keeps a link's "
        // -> target", and a path with single spaces, in one piece.
        const QStringList fields = line.split(QRegularExpression(" +"));
        EXPECT_EQ(fields[2] + ":" + fields[3], "0:0") << line.toStdString();
        listed << fields[0] + " " + fields.mid(8).join(' ');
    }
    listed.sort();
    EXPECT_EQ(listed, appTree());

    // Distribution and PackageInfo, as python's XML reader takes them.
    const QString unpacked = sandbox().path("unpacked");
    QDir().mkpath(unpacked);
    // bsdtar gets no -C here and unpacks into its working directory, which therefore has to exist
    // first.
    kxtest::RunOptions in;
    in.workingDirectory = unpacked;
    ASSERT_TRUE(kxtest::runProgram("bsdtar", {"-xf", package}, in).ok());
    // An element that is missing makes the script fail, which the assertion on its exit status
    // catches. A missing attribute prints None and fails the text comparison instead. Of the
    // pkg-ref elements the last is read, the one expected to name the component's archive.
    const auto facts = kxtest::runProgram("python3", {"-c", R"(
import sys, xml.etree.ElementTree as ET
d = ET.parse(sys.argv[1] + "/Distribution").getroot()
p = ET.parse(sys.argv[1] + "/Sample.pkg/PackageInfo").getroot()
print(d.find("options").get("hostArchitectures"), d.find("volume-check/allowed-os-versions/os-version").get("min"),
      d.findall("pkg-ref")[-1].text)
print(p.get("identifier"), p.get("version"), p.get("install-location"), p.find("bundle").get("CFBundleVersion"))
)", unpacked});
    ASSERT_TRUE(facts.ok()) << facts;
    // The package version 1.2.3 and the bundle's CFBundleVersion 123 differ, so a mix-up of the
    // two would show.
    EXPECT_EQ(facts.outText(), "x86_64,arm64 10.13 #Sample.pkg\ncom.example.sample 1.2.3 /Applications 123\n");

    // The bill of materials, read from its published layout, lists the same paths with their cksums.
    const auto bom = python("check-bom.py", {unpacked + "/Sample.pkg/Bom"});
    ASSERT_TRUE(bom.ok()) << bom;
    const QStringList bomLines = bom.outText().split('\n', Qt::SkipEmptyParts);
    // One line for each item, the root "." included, as in appTree().
    EXPECT_EQ(bomLines.size(), appTree().size());
    const QString plist = m_app + "/Contents/Info.plist";
    // cksum prints checksum, size and name, so the first field is the checksum. It is computed
    // from the app on disk, independently of the package.
    const auto cksum = kxtest::runProgram("cksum", {plist});
    EXPECT_TRUE(bomLines.contains(QStringLiteral("./Sample.app/Contents/Info.plist file 644 0/0 %1 %2")
                                      .arg(QFileInfo(plist).size()).arg(cksum.outText().section(' ', 0, 0))))
        << bom.outText().toStdString();
    // A link's size is the length of its target text, 1 for "A", and its checksum is given as 0.
    EXPECT_TRUE(bomLines.contains("./Sample.app/Contents/Frameworks/Demo.framework/Versions/Current link 777 0/0 1 0 -> A"))
        << bom.outText().toStdString();
}

TEST_F(Productbuild, SignsWithAnInstallerIdentityOpensslVerifies)
{
    installIdentities();
    // The apostrophe leaf: its whole name, quotes and all, is one argument.
    for (const QString& identity : {QStringLiteral("Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)"),
                                    QStringLiteral("Developer ID Installer: O'Brien & Daughters Ltd (A1B2C3D4E5)")}) {
        SCOPED_TRACE(identity.toStdString());
        const QString package = sandbox().path("Signed.pkg");
        const auto result = tool(kProductbuild, {"--component", m_app, "/Applications", "--sign", identity, package});
        ASSERT_TRUE(result.ok()) << result;
        // The keychain's path follows these words and depends on the sandbox, so only the part
        // before it is compared.
        EXPECT_TRUE(result.errText().contains("productbuild: Signing product with identity \"" + identity + "\" from keychain "));
        EXPECT_TRUE(result.errText().contains("productbuild: Adding certificate \"Developer ID Certification Authority\"\n"));
        EXPECT_TRUE(result.errText().contains("productbuild: Adding certificate \"Kestrix Test Root CA\"\n"));

        const QString parts = sandbox().path("parts");
        const auto taken = python("check-xar-signature.py", {package, parts});
        ASSERT_TRUE(taken.ok()) << taken;
        // The script's count of certificates: cert0 is the leaf, cert1 its issuer and cert2 the
        // root, the order the openssl calls below rely on.
        EXPECT_EQ(taken.outText(), "3\n");
        // The signature is PKCS#1 v1.5 over the TOC's SHA-1, by the leaf's key...
        ASSERT_TRUE(kxtest::runProgram("openssl", {"x509", "-in", parts + "/cert0.pem", "-pubkey", "-noout", "-out", parts + "/key.pem"}).ok());
        // pkeyutl is given the digest itself, not the data it was made from. The digest:sha1
        // option tells it which hash to expect inside the padding.
        const auto verified = kxtest::runProgram("openssl", {"pkeyutl", "-verify", "-pubin", "-inkey", parts + "/key.pem",
            "-pkeyopt", "digest:sha1", "-in", parts + "/digest", "-sigfile", parts + "/signature"});
        EXPECT_TRUE(verified.ok() && verified.outText().contains("Signature Verified Successfully")) << verified;
        // ...and the leaf's chain leads up to the kit's root.
        const auto chain = kxtest::runProgram("openssl", {"verify", "-CAfile", parts + "/cert2.pem", "-untrusted", parts + "/cert1.pem",
                                                          parts + "/cert0.pem"});
        EXPECT_TRUE(chain.ok()) << chain;
        const auto subject = kxtest::runProgram("openssl", {"x509", "-in", parts + "/cert0.pem", "-noout", "-subject", "-nameopt", "utf8"});
        EXPECT_TRUE(subject.outText().contains(identity)) << subject;

        // Our own reader agrees: checksum, signature and the leaf first.
        QFile file(package);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto archive = kx::archive::XarArchive::read(bytes);
        ASSERT_TRUE(archive) << archive.error().toStdString();
        EXPECT_TRUE(archive->isSigned());
        // An RSA signature is as long as its modulus: 256 bytes for a 2048-bit key.
        EXPECT_EQ(archive->signature().size(), 256);
        EXPECT_EQ(archive->certificates().size(), 3);
        EXPECT_TRUE(kxtest::runProgram("7zz", {"t", package}).ok());
        // ...and reads the payload it carries: the app's tree.
        const auto payload = archive->data(*archive->find("Sample.pkg/Payload"), 64 << 20);
        ASSERT_TRUE(payload) << payload.error().toStdString();
        const auto entries = kx::archive::listPayload(*payload);
        ASSERT_TRUE(entries) << entries.error().toStdString();
        EXPECT_EQ(entries->size(), appTree().size());
        EXPECT_EQ(entries->first().path, ".");
        // Both identities write to the same path, so the next turn must start without this
        // package.
        QFile::remove(package);
    }
}

TEST_F(Productbuild, AnIdentityItCannotUseWritesNothing)
{
    installIdentities();
    const QString package = sandbox().path("Out/Sample.pkg");
    QDir().mkpath(sandbox().path("Out"));
    // Unknown, and an application identity (no installer leaf).
    for (const QString& identity : {QStringLiteral("Nobody Installer"), QStringLiteral("Developer ID Application")}) {
        const auto result = tool(kProductbuild, {"--component", m_app, "/Applications", "--sign", identity, package});
        EXPECT_EQ(result.exitCode, 1) << result;
        EXPECT_EQ(result.errText(), "productbuild: error: Cannot write product to \"" + package +
                                        "\". (Could not find appropriate signing identity for \"" + identity +
                                        "\". An installer signing identity (not an application signing identity) is "
                                        "required for signing flat-style products.)\n");
        // Hidden is in the filter so that a leftover with a leading dot counts too.
        EXPECT_TRUE(QDir(sandbox().path("Out")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
    // No identity is asked for here, so the missing app is the reason for the failure.
    const auto missing = tool(kProductbuild, {"--component", sandbox().path("Nothing.app"), "/Applications", package});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(package));
    // An app with no product path after it is refused as well.
    EXPECT_EQ(tool(kProductbuild, {"--component", m_app}).exitCode, 1);
}

} // namespace

namespace {

TEST_F(Productbuild, PkgutilListsASignedPackagesChainAndFindsNoSignatureOnAPlainOne)
{
    installIdentities();
    // The expected output holds the bare file name in quotes, without its folder; the space and
    // parentheses must come through unchanged.
    const QString plain = sandbox().path("Plain (1).pkg");
    ASSERT_TRUE(tool(kProductbuild, {"--component", m_app, "/Applications", plain}).ok());
    const auto unsigned_ = tool("/usr/sbin/pkgutil", {"--check-signature", plain});
    // A package without a signature gives exit status 1, although its status is a normal report on
    // standard output.
    EXPECT_EQ(unsigned_.exitCode, 1);
    EXPECT_EQ(unsigned_.outText(), QStringLiteral("Package \"Plain (1).pkg\":\n   Status: no signature\n"));

    const QString signedPackage = sandbox().path("Signed.pkg");
    ASSERT_TRUE(tool(kProductbuild, {"--component", m_app, "/Applications", "--sign",
                                     "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)", signedPackage})
                    .ok());
    const auto checked = tool("/usr/sbin/pkgutil", {"--check-signature", signedPackage});
    ASSERT_TRUE(checked.ok()) << checked;
    const QStringList lines = checked.outText().split('\n');
    // Line index 5 is read below, so at least six lines must exist before any is looked at.
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Package \"Signed.pkg\":"));
    EXPECT_EQ(lines[1], QStringLiteral("   Status: signed by a developer certificate issued by Apple for distribution"));
    EXPECT_EQ(lines[2], QStringLiteral("   Certificate Chain:"));
    EXPECT_EQ(lines[3], QStringLiteral("    1. Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("       Expires: "))) << lines[4].toStdString();
    EXPECT_EQ(lines[5], QStringLiteral("       SHA256 Fingerprint:"));
    EXPECT_TRUE(checked.outText().contains(QStringLiteral("    2. Developer ID Certification Authority\n")));
    EXPECT_TRUE(checked.outText().contains(QStringLiteral("    3. Kestrix Test Root CA\n")));

    EXPECT_FALSE(checked.outText().contains("timestamp")) << "signed without --timestamp";

    // Stamped: the time, between the status and the chain.
    const QString stamped = sandbox().path("Stamped.pkg");
    ASSERT_TRUE(tool(kProductbuild, {"--component", m_app, "/Applications", "--sign",
                                     "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)", "--timestamp", stamped})
                    .ok());
    // The timestamp takes index 2, where the unstamped package had the chain's heading, and moves
    // that heading to index 3.
    const auto withTime = tool("/usr/sbin/pkgutil", {"--check-signature", stamped});
    ASSERT_TRUE(withTime.ok()) << withTime;
    const QStringList timed = withTime.outText().split('\n');
    ASSERT_GE(timed.size(), 4);
    const QString prefix = QStringLiteral("   Signed with a trusted timestamp on: ");
    ASSERT_TRUE(timed[2].startsWith(prefix)) << timed[2].toStdString();
    // The format matches "+0000" as plain text, so the parsed value counts as local time. Its date
    // and time are therefore taken over as UTC before the comparison, which allows two minutes in
    // either direction.
    const QDateTime when = QDateTime::fromString(timed[2].mid(prefix.size()), QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    EXPECT_LE(std::abs(QDateTime(when.date(), when.time(), Qt::UTC).secsTo(QDateTime::currentDateTimeUtc())), 120)
        << timed[2].toStdString();
    EXPECT_EQ(timed[3], QStringLiteral("   Certificate Chain:"));

    const auto garbage = tool("/usr/sbin/pkgutil", {"--check-signature", sandbox().path("missing.pkg")});
    EXPECT_EQ(garbage.exitCode, 1);
}

// Each certificate's two fingerprint blocks match openssl's digests of the
// kit's certificates; the payload listing is the bill of materials, "." first,
// the same paths bsdtar finds in the payload; a damaged package gives only an
// error line.
TEST_F(Productbuild, PkgutilPrintsBothFingerprintsAndThePayloadFiles)
{
    installIdentities();
    const QString signedPackage = sandbox().path("Signed Copy.pkg");
    ASSERT_TRUE(tool(kProductbuild, {"--component", m_app, "/Applications", "--sign",
                                     "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)", signedPackage})
                    .ok());
    const auto checked = tool("/usr/sbin/pkgutil", {"--check-signature", signedPackage});
    ASSERT_TRUE(checked.ok()) << checked;
    // Builds the text pkgutil should print for one certificate and one hash. The heading serves
    // twice: "SHA256" appears in the text and, in lower case, becomes openssl's option -sha256.
    const auto block = [](const QString& heading, const QString& name) {
        const auto x509 = kxtest::runProgram("openssl", {"x509", "-noout", "-fingerprint", "-" + heading.toLower(), "-in",
                                                          fixture("certs/" + name + ".pem")});
        // openssl prints a label, an equals sign and pairs joined by colons. What follows the sign
        // is kept, and the colons go so that it can be cut into pairs again.
        QString hex = x509.outText().trimmed().section('=', 1).remove(':');
        QStringList pairs;
        for (int i = 0; i < hex.size(); i += 2)
            pairs << hex.mid(i, 2);
        QString text = "       " + heading + " Fingerprint:\n";
        // Sixteen pairs to a row: the 32 bytes of SHA-256 fill two rows, while the 20 of SHA-1
        // give a row of 16 and one of 4.
        for (int i = 0; i < pairs.size(); i += 16)
            text += "           " + pairs.mid(i, 16).join(' ') + "\n";
        return text;
    };
    for (const QString name : {"developer-id-installer", "developer-id-ca", "root-ca"}) {
        SCOPED_TRACE(name.toStdString());
        // Joined into one string, so the SHA1 block must follow the SHA256 block directly.
        const QString expected = block("SHA256", name) + block("SHA1", name);
        EXPECT_TRUE(checked.outText().contains(expected)) << checked.outText().toStdString() << "\n" << expected.toStdString();
    }

    const auto listed = tool("/usr/sbin/pkgutil", {"--payload-files", signedPackage});
    ASSERT_TRUE(listed.ok()) << listed;
    QStringList paths = listed.outText().split('\n');
    // The output ends with a line break, so the last piece of the split is empty. Taking it off
    // checks that ending and leaves only paths.
    ASSERT_EQ(paths.takeLast(), QString());
    ASSERT_GE(paths.size(), 3);
    EXPECT_EQ(paths[0], ".");
    EXPECT_EQ(paths[1], "./Sample.app");
    // The dash fills bash's $0, which makes the package $1. It is quoted there because its name
    // holds a space.
    const auto payload = kxtest::runProgram("bash", {"-c", "bsdtar -xOf \"$1\" Sample.pkg/Payload | bsdtar -tf -", "-", signedPackage});
    ASSERT_EQ(payload.exitCode, 0) << payload;
    // bsdtar ends folder names with a slash and pkgutil does not, so "./Sample.app/" is cut to
    // "./Sample.app" before the lists are compared.
    QStringList fromPayload = payload.outText().split('\n', Qt::SkipEmptyParts);
    for (QString& path : fromPayload)
        if (path.endsWith('/') && path.size() > 1)
            path.chop(1);
    // Sorted as a copy, since only the set of paths is compared with the payload; the places of
    // the first two were checked above.
    QStringList sorted = paths;
    sorted.sort();
    fromPayload.sort();
    EXPECT_EQ(sorted, fromPayload);

    QFile cut(signedPackage);
    // ReadWrite keeps the file's content, where WriteOnly alone would empty it on opening. The
    // resize then leaves the first 200 bytes of a real package.
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    ASSERT_TRUE(cut.resize(200));
    cut.close();
    const auto damaged = tool("/usr/sbin/pkgutil", {"--payload-files", signedPackage});
    EXPECT_EQ(damaged.exitCode, 1);
    // Nothing may reach standard output, so a script reading the list never takes a partial one
    // for the whole.
    EXPECT_EQ(damaged.outText(), QString());
    EXPECT_TRUE(damaged.errText().startsWith("Error: " + signedPackage + ": ")) << damaged;
}

} // namespace
