// Whole packing jobs through the queue on the signed sample application, with
// the stand-in tools and builders; each archive is then read by tools made
// elsewhere (zipinfo, bsdtar, 7zz, dmg2img, openssl, python3).

#include "tests/app/progress/jobs/PackingFixture.h"

#include "shared/document/DocumentSettingsKeys.h"
#include "tests/helper/WrapKit.h"

#include <QRegularExpression>

namespace kxtest {
namespace {

// Also used by the image tests, where the job's log must quote this name exactly.
const QString kApplicationIdentity = "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)";
// The apostrophe and ampersand are special to a shell and to XML, so a name mangled by quoting or
// escaping would no longer match the certificate subject checked at the end of the package test.
const QString kInstallerIdentity = "Developer ID Installer: O'Brien & Daughters Ltd (A1B2C3D4E5)";

// Gives each test a freshly signed application plus helpers that run a job and reduce both the
// source bundle and an archive's listing to the same sorted text lines, so the two can be compared
// with one EXPECT_EQ.
class PackingEndToEndTest : public PackingTest {
public:
    void SetUp() override
    {
        PackingTest::SetUp();
        // Set before the first codesign run, because that run already asks for --timestamp.
        sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
        ASSERT_EQ(wrapkit::installSigningKeychain(
                      fixture("certs"), {"developer-id-application", "developer-id-installer", "installer-apostrophe"}),
                  QString());
        // Inside-out, as the wrap signs it.
        const auto signedApp = tool("/usr/bin/codesign",
                                    {"-f", "-s", kApplicationIdentity, "-o", "runtime", "--timestamp",
                                     m_app + "/Contents/Frameworks/Demo.framework", m_app + "/Contents/PlugIns/Widget.appex",
                                     m_app + "/Contents/Helpers/sample-tool", m_app});
        // A fatal failure in SetUp makes googletest skip the test body, so no job runs on an
        // application that was not signed. The nested code had to be signed first because the
        // outer signature seals it; signing it afterwards would break that seal.
        ASSERT_TRUE(signedApp.ok()) << signedApp;
        // Establishes the baseline: a later failure to verify an unpacked copy then points at the
        // packing round trip.
        ASSERT_TRUE(verifies(m_app));
    }

    // The macOS path is appended to the toolbox folder, so "/usr/bin/codesign" runs the sandbox's
    // copy. The independent readers are started with runProgram() directly instead.
    ProgramResult tool(const QString& macPath, const QStringList& arguments)
    {
        return runProgram(sandbox().toolbox() + macPath, arguments);
    }
    // Records a failure itself and also returns the result, so that SetUp can stop on it while a
    // test may carry on.
    bool verifies(const QString& app)
    {
        const auto verified = tool("/usr/bin/codesign", {"--verify", "--deep", "--strict", app});
        EXPECT_TRUE(verified.ok()) << verified;
        return verified.ok();
    }

    // Queues the record and runs it to its end.
    void pack(const std::shared_ptr<kxdProgressArchive>& item)
    {
        jobs().addItem(item);
        runUntilIdle();
        // The streamed message is evaluated only when the assertion fails, so errors.first() is
        // never called on an empty list. A fatal failure returns from pack() alone; the calling
        // test continues with its next statement.
        ASSERT_TRUE(item->errors.isEmpty()) << item->errors.first()->message.toStdString() << "\n"
                                            << logText().toStdString();
        // An empty error list does not prove that the job finished, so the final state is checked
        // separately.
        ASSERT_EQ(item->currentTask(), kxdProgressItem::completed) << logText().toStdString();
    }

    // "<mode> <path>[ -> target]" of every item of the application, paths
    // starting with "Sample.app".
    QStringList appTree()
    {
        // QDirIterator does not return its starting folder, so the root's line is written by hand,
        // with its mode fixed at 0755.
        QStringList lines{"drwxr-xr-x Sample.app"};
        // Hidden and System bring in dot files and broken links. Without FollowSymlinks the
        // iterator lists a linked folder but does not descend into it, so a framework's contents
        // appear once.
        QDirIterator it(m_app, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            // The link test has to come first: isDir() follows links, so Versions/Current would
            // otherwise be reported as "d".
            QString mode = info.isSymLink() ? "l" : info.isDir() ? "d" : "-";
            const auto permissions = QFile::permissions(path);
            const QList<QFileDevice::Permission> bits = {QFileDevice::ReadOwner, QFileDevice::WriteOwner, QFileDevice::ExeOwner,
                                                         QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ExeGroup,
                                                         QFileDevice::ReadOther, QFileDevice::WriteOther, QFileDevice::ExeOther};
            // Index i walks owner, group and other in threes, with i % 3 choosing the letter: for
            // mode 0755, i = 4 is group write, which is unset and gives "-", and the whole becomes
            // "rwxr-xr-x". Links get "rwxrwxrwx" outright, because QFile::permissions() reports on
            // the target.
            for (int i = 0; i < 9; ++i)
                mode += info.isSymLink() ? "rwx"[i % 3] : (permissions & bits[i]) ? "rwx"[i % 3] : '-';
            QString line = mode + " Sample.app/" + QDir(m_app).relativeFilePath(path);
            // symLinkTarget() returns an absolute path, so the link's own folder is cut off to get
            // back the relative text an archive stores. For a link Versions/Current to a sibling
            // A, ".../Versions/A" becomes "A".
            if (info.isSymLink())
                line += " -> " + QFile::symLinkTarget(path).remove(info.absolutePath() + "/");
            lines << line;
        }
        // Directory iteration has no guaranteed order. listing() sorts the same way, by whole line
        // and therefore by mode first, which makes the two lists comparable.
        lines.sort();
        return lines;
    }

    // bsdtar's long listing as "<mode> <path>[ -> target]", with a leading
    // "./" and a trailing "/" dropped; the uid/gid pairs into `owners`.
    static QStringList listing(const QString& text, QSet<QString>* owners = nullptr)
    {
        QStringList lines;
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
            // The columns are mode, link count, uid, gid, size, three date fields and then the
            // path from index 8 on. Joining the rest with spaces keeps names such as "Read Me.txt"
            // whole and leaves a link's " -> target" attached.
            const QStringList fields = line.split(QRegularExpression(" +"));
            if (owners)
                owners->insert(fields[2] + ":" + fields[3]);
            QString path = fields.mid(8).join(' ');
            // The prefix goes before the slash: "./Sample.app/Contents/" becomes
            // "Sample.app/Contents", and a bare "./" becomes empty and is skipped below. appTree()
            // has no line for the archive's root, so keeping it would break the comparison.
            if (path.startsWith("./"))
                path = path.mid(2);
            if (path.endsWith('/'))
                path.chop(1);
            if (path == "." || path.isEmpty())
                continue;
            lines << fields[0] + " " + path;
        }
        lines.sort();
        return lines;
    }
};

TEST_F(PackingEndToEndTest, Zip)
{
    auto item = record(kxdProgressItem::zip, "Sample.zip");
    pack(item);
    // No destination is set on this record, so the archive is expected in the application's
    // folder, In.
    const QString archive = sandbox().path("In/Sample.zip");
    EXPECT_EQ(item->filePath(), archive);

    // Modes and links as zipinfo reads them.
    const auto info = runProgram("zipinfo", {archive});
    ASSERT_TRUE(info.ok()) << info;
    // The newlines on both sides tie the match to one whole line, since "." does not match a
    // newline. The link's permission bits are left open; what counts is the leading "l", which
    // shows that it was stored as a link and not as a copy of its target.
    EXPECT_TRUE(info.outText().contains(QRegularExpression("\nl[rwx-]{9} .* Sample.app/Contents/Frameworks/Demo.framework/Versions/Current\n")))
        << info.outText().toStdString();
    EXPECT_TRUE(info.outText().contains(QRegularExpression("-rwxr-xr-x .* Sample.app/Contents/MacOS/Sample\n")));

    // Unpacked by ditto, the application still verifies.
    const QString back = sandbox().path("Back");
    const auto unpacked = tool("/usr/bin/ditto", {"-xk", archive, back});
    ASSERT_TRUE(unpacked.ok()) << unpacked;
    EXPECT_TRUE(verifies(back + "/Sample.app"));

    // One architecture: the executable keeps only its slice.
    auto thin = record(kxdProgressItem::zip, "Sample-arm64.zip");
    // A second record with its own file name leaves the first archive and its unpacked copy in
    // place for the comparison below.
    thin->forcedArchitecture = "arm64";
    pack(thin);
    const QString thinBack = sandbox().path("Thin");
    ASSERT_TRUE(tool("/usr/bin/ditto", {"-xk", sandbox().path("In/Sample-arm64.zip"), thinBack}).ok());
    const auto lipo = runProgram("llvm-lipo-14", {"-info", thinBack + "/Sample.app/Contents/MacOS/Sample"});
    EXPECT_TRUE(lipo.outText().contains("is architecture: arm64")) << lipo;
    // The control: the ordinary archive still has both slices, so the single one above is the
    // result of forcedArchitecture and not of the sample itself.
    const auto universal = runProgram("llvm-lipo-14", {"-info", back + "/Sample.app/Contents/MacOS/Sample"});
    EXPECT_TRUE(universal.outText().contains("x86_64 arm64")) << universal;
}

TEST_F(PackingEndToEndTest, SignedPackage)
{
    auto item = record(kxdProgressItem::pkg, "Sample.pkg");
    item->signingIdentifier = kInstallerIdentity;
    // Option 1 goes together with the path on the next line and sends the result to Out instead of
    // In.
    item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDestinationOptions, 1);
    item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDestinationPath, sandbox().path("Out"));
    pack(item);
    const QString package = sandbox().path("Out/Sample.pkg");
    // Comparing the complete listing, hidden entries included, also catches temporary files left
    // beside the package.
    EXPECT_EQ(QDir(sandbox().path("Out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Sample.pkg"});

    const auto top = runProgram("bsdtar", {"-tvf", package});
    ASSERT_TRUE(top.ok()) << top;
    EXPECT_TRUE(top.outText().contains("Sample.pkg/Payload")) << top;
    EXPECT_TRUE(runProgram("7zz", {"t", package}).outText().contains("Everything is Ok"));

    // The payload holds the application's tree, owned by root.
    const auto payload =
        runProgram("bash", {"-c", "bsdtar -xOf \"$1\" Sample.pkg/Payload | bsdtar -tvf -", "-", package});
    // In the command above, "-" fills $0 so that the package path arrives as $1. The status tested
    // is that of the second bsdtar, the last in the pipe; a payload cut short by the first one
    // shows up in the tree comparison.
    ASSERT_TRUE(payload.ok()) << payload;
    QSet<QString> owners;
    EXPECT_EQ(listing(payload.outText(), &owners), appTree());
    // A set with exactly one pair means that every entry has this owner.
    EXPECT_EQ(owners, QSet<QString>{"0:0"});

    const QString parts = sandbox().path("parts");
    QDir().mkpath(parts);
    // bsdtar extracts into its working directory, so that is set to the parts folder.
    RunOptions in;
    in.workingDirectory = parts;
    ASSERT_TRUE(runProgram("bsdtar", {"-xf", package}, in).ok());
    const auto facts = runProgram("python3", {"-c", R"(
import sys, xml.etree.ElementTree as ET
d = ET.parse(sys.argv[1] + "/Distribution").getroot()
p = ET.parse(sys.argv[1] + "/Sample.pkg/PackageInfo").getroot()
print(d.find("options").get("hostArchitectures"), d.find("volume-check/allowed-os-versions/os-version").get("min"))
print(p.get("identifier"), p.get("version"), p.get("install-location"))
)", parts});
    ASSERT_TRUE(facts.ok()) << facts;
    // The first line comes from the outer Distribution file, the second from the PackageInfo of
    // the inner Sample.pkg, which has the same name as the package itself.
    EXPECT_EQ(facts.outText(), "x86_64,arm64 10.13\ncom.example.sample 1.2.3 /Applications\n");
    const auto bom = runProgram("python3", {sourceDir() + "/tests/platform/tools/archive/check-bom.py", parts + "/Sample.pkg/Bom"});
    ASSERT_TRUE(bom.ok()) << bom;
    // The Bom is expected to have one entry more than appTree(), which begins at Sample.app and
    // does not count the folder around it.
    EXPECT_EQ(bom.outText().split('\n', Qt::SkipEmptyParts).size(), appTree().size() + 1);

    // The signature: the TOC's digest signed by the apostrophe leaf, whose
    // chain leads up to the kit's root.
    const QString signature = sandbox().path("signature");
    // The script fills the signature folder with the files read below: cert0.pem is the leaf,
    // cert1.pem its issuer, and digest and signature are the pair to check.
    const auto taken =
        runProgram("python3", {sourceDir() + "/tests/platform/tools/archive/check-xar-signature.py", package, signature});
    ASSERT_TRUE(taken.ok()) << taken;
    ASSERT_TRUE(runProgram("openssl", {"x509", "-in", signature + "/cert0.pem", "-pubkey", "-noout", "-out",
                                       signature + "/key.pem"})
                    .ok());
    // pkeyutl does not hash its input here: it takes the finished SHA-1 digest, and digest:sha1
    // tells it which algorithm the signature must name.
    const auto verified = runProgram("openssl", {"pkeyutl", "-verify", "-pubin", "-inkey", signature + "/key.pem", "-pkeyopt",
                                                 "digest:sha1", "-in", signature + "/digest", "-sigfile", signature + "/signature"});
    EXPECT_TRUE(verified.outText().contains("Signature Verified Successfully")) << verified;
    // Only the root is given as trusted. cert1.pem is passed as untrusted, so it merely helps to
    // build the path, and the check succeeds only if leaf, intermediate and root really link up.
    const auto chain = runProgram("openssl", {"verify", "-CAfile", fixture("certs/root-ca.pem"), "-untrusted",
                                              signature + "/cert1.pem", signature + "/cert0.pem"});
    EXPECT_TRUE(chain.ok()) << chain;
    const auto subject = runProgram("openssl", {"x509", "-in", signature + "/cert0.pem", "-noout", "-subject", "-nameopt", "utf8"});
    EXPECT_TRUE(subject.outText().contains(kInstallerIdentity)) << subject;
}

// Adds the disk image builders to the signed application, along with helpers that write their
// settings and read an image back as listing lines.
class PackingImagesTest : public PackingEndToEndTest {
public:
    void SetUp() override
    {
        PackingEndToEndTest::SetUp();
        installBuilders();
    }
    // pythonValue is pasted into the script as a Python expression, so callers write Python
    // literals such as True and single-quoted strings. The path travels as an argument and needs
    // no escaping. Missing parent folders are created.
    void writePlist(const QString& path, const QString& pythonValue)
    {
        QDir().mkpath(QFileInfo(path).path());
        const auto made = runProgram("python3", {"-c", "import plistlib, sys\nopen(sys.argv[1], 'wb').write(plistlib.dumps("
                                                           + pythonValue + "))",
                                                 path});
        ASSERT_TRUE(made.ok()) << made;
    }
    // The image's ISO through dmg2img, listed by bsdtar.
    QStringList imageListing(const QString& image)
    {
        // The ISO is named after the image and removed once listed, so one conversion cannot be
        // mistaken for another.
        const QString iso = sandbox().path(QFileInfo(image).fileName() + ".iso");
        const auto converted = runProgram("dmg2img", {"-s", image, iso});
        EXPECT_TRUE(converted.ok()) << converted;
        const auto listed = runProgram("bsdtar", {"-tvf", iso});
        EXPECT_TRUE(listed.ok()) << listed;
        QFile::remove(iso);
        return listing(listed.outText());
    }
    // Displaying a signature fails on an unsigned file, so this tells whether one is present, not
    // whether it is valid.
    bool hasSignature(const QString& image)
    {
        return tool("/usr/bin/codesign", {"-vvvv", "-d", image}).ok();
    }
    // The application's lines of a listing, with the image's prefix dropped.
    static QStringList applicationLines(const QStringList& lines, const QString& prefix = {})
    {
        // Everything after the first space is the path, link target included. With the prefix
        // "Disk/", "drwxr-xr-x Disk/Sample.app" becomes "drwxr-xr-x Sample.app". The input order
        // is kept, so a sorted listing stays comparable with appTree().
        QStringList out;
        for (const QString& line : lines) {
            const QString path = line.section(' ', 1);
            if (path.startsWith(prefix + "Sample.app"))
                out << line.section(' ', 0, 0) + " " + path.mid(prefix.size());
        }
        return out;
    }
};

TEST_F(PackingImagesTest, DMGCanvasWithAndWithoutTheProcessedApplication)
{
    // The template's own copy of the application is an older, empty one.
    const QString layout = sandbox().path("Layouts/Release.dmgcanvas");
    // Having nothing but an empty Contents folder, this copy cannot be confused with the processed
    // application when the image is listed.
    QDir().mkpath(layout + "/Old/Sample.app/Contents");
    write(layout + "/Read Me.txt", "Drag the app to Applications.\n");
    writePlist(layout + "/Template.plist",
               "{'VolumeName': 'Sample', 'Format': 'UDZO', 'Items': [{'Name': 'Sample.app', 'Path': 'Old/Sample.app'},"
               "{'Name': 'Applications', 'Link': '/Applications'}, {'Name': 'Read Me.txt', 'Path': 'Read Me.txt'}]}");
    // With option 0 the image must carry the processed application in place of the template's;
    // with option 1 the template's own copy stays. Each round writes its own file into Out.
    for (const qint64 options : {0, 1}) {
        SCOPED_TRACE(options);
        auto item = record<kxdProgressDMGCanvas>(kxdProgressItem::dmg, options == 0 ? "Sample.dmg" : "Template.dmg");
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDMGCanvasTemplate, layout);
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDMGCanvasOptions, options);
        item->signingIdentifier = kApplicationIdentity;
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDestinationOptions, 1);
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDestinationPath, sandbox().path("Out"));
        pack(item);
        const QString image = sandbox().path("Out/") + item->identifier;
        EXPECT_TRUE(log().contains("DMG format: UDIF read-only compressed (zlib). Compatible with macOS 10.2 or newer"))
            << logText().toStdString();
        EXPECT_TRUE(log().contains("DMG successfully code signed"));
        EXPECT_TRUE(hasSignature(image));
        const auto tested = runProgram("7zz", {"t", image});
        EXPECT_TRUE(tested.ok() && tested.outText().contains("Everything is Ok")) << tested;

        const QStringList lines = imageListing(image);
        // This link is expected as "lrwxr-xr-x", unlike the "lrwxrwxrwx" that appTree() writes for
        // links inside the application.
        EXPECT_TRUE(lines.contains("lrwxr-xr-x Applications -> /Applications")) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.contains("-rw-r--r-- Read Me.txt"));
        if (options == 0)
            EXPECT_EQ(applicationLines(lines), appTree());
        else
            EXPECT_EQ(applicationLines(lines), (QStringList{"drwxr-xr-x Sample.app", "drwxr-xr-x Sample.app/Contents"}));
    }
}

TEST_F(PackingImagesTest, DropDMGWithExtraItemsInEveryFormat)
{
    // Placed in the application's folder under the same bare name that additionalItemsFromCodesign
    // lists below.
    write(sandbox().path("In/libextra.dylib"), "signed beside");
    for (const QString format : {"UDBZ", "ULMO", "UDRO"}) {
        SCOPED_TRACE(format.toStdString());
        // The configuration's file name without ".plist" is what the record's setting refers to,
        // so the two must be changed together.
        writePlist(sandbox().home() + "/Library/Application Support/DropDMG/Configurations/Release " + format + ".plist",
                   "{'Format': '" + format + "', 'VolumeName': '[APP_BASENAME] [APP_SHORT_VERSION_STRING]', "
                   "'ApplicationsLink': True}");
        auto item = record<kxdProgressDropDMG>(kxdProgressItem::dmg, "Sample " + format + ".dmg");
        item->packingSnapshot->set(DocumentSettingsKeys::Packing::kDROPDMGConfiguration, "Release " + format);
        item->signingIdentifier = kApplicationIdentity;
        item->additionalItemsFromCodesign = {"libextra.dylib"};
        pack(item);
        const QString image = sandbox().path("In/Sample " + format + ".dmg");
        EXPECT_EQ(item->filePath(), image);
        // Unsigned before the job's signing, signed after it.
        EXPECT_TRUE(log().contains("Code signing the DMG file with \"" + kApplicationIdentity + "\"."));
        EXPECT_TRUE(hasSignature(image));
        const auto tested = runProgram("7zz", {"t", image});
        EXPECT_TRUE(tested.ok() && tested.outText().contains("Everything is Ok")) << tested;
        if (format == "ULMO")
            continue; // dmg2img has no xz: 7zz's test of every chunk is the check
        const QStringList lines = imageListing(image);
        EXPECT_TRUE(lines.contains("lrwxr-xr-x Applications -> /Applications")) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.contains("-rw-r--r-- libextra.dylib")) << lines.join('\n').toStdString();
        EXPECT_EQ(applicationLines(lines), appTree());
        // The staging folder went with the employee.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // deleteLater() destroys an object only when its DeferredDelete event is delivered, hence
        // the explicit flush above before looking for the folder. The ULMO round skips this check,
        // but the UDRO round after it looks in the same folder.
        EXPECT_TRUE(QDir(sandbox().path("In")).entryList({"kxTemp_*"}, QDir::Dirs).isEmpty());
    }
    // Checked after the loop although ULMO is the middle round, so this relies on the log keeping
    // the lines of earlier jobs.
    EXPECT_TRUE(log().contains("DMG format: UDIF read-only compressed (lzma). Compatible with macOS 10.15 or newer"));
    // The application's minimum system is 10.13, as the package test shows, while this format
    // needs 10.15, hence the warning. The text is matched as the program writes it, spelling
    // included.
    EXPECT_TRUE(log().contains("Warning: DMG is not compatible with Mac OS 10.13. Please change format in DropDMG "
                               "Prefernces -> Configurations."));
}

} // namespace
} // namespace kxtest
