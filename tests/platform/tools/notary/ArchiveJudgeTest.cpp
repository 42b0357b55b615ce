// The notary's judgement, one defect per binary: each binary of a zipped
// folder is signed (or damaged) by the codesign stand-in in its own way, and
// the issues the judgement lists are compared per path. A signed disk image
// holding the signed sample app is accepted and stapled.
#include "tests/platform/tools/notary/NotaryFixture.h"
#include "tests/platform/tools/PayloadAttacks.h"

#include "platform/tools/archive/DiskImageFile.h"
#include "platform/tools/archive/Udif.h"
#include "platform/tools/notary/ArchiveJudge.h"
#include "platform/tools/notary/ArchiveUnpacker.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>

namespace {

using namespace notarytest;
using kx::notary::judgeArchive;

const QString kNotSigned = "The binary is not signed.";
const QString kInvalid = "The signature of the binary is invalid.";
const QString kNotDeveloperId = "The binary is not signed with a valid Developer ID certificate.";
const QString kNoTimestamp = "The signature does not include a secure timestamp.";
const QString kNoRuntime = "The executable does not have the hardened runtime enabled.";
const QString kGetTaskAllow = "The executable requests the com.apple.security.get-task-allow entitlement.";
const QString kOldSdk = "The binary uses an SDK older than the 10.9 SDK.";

class ArchiveJudgeTest : public NotaryTest {};

TEST_F(ArchiveJudgeTest, EachDefectIsNamedWithItsPathAndArchitecture)
{
    const QString entitlements = writeFile("debug.entitlements",
                                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                           "<key>com.apple.security.get-task-allow</key><true/></dict></plist>\n");
    const QStringList full = {"-s", kDeveloperId, "--timestamp", "--options", "runtime"};
    struct Case {
        QString name;
        QString fixture;
        QStringList signing;      // codesign arguments before the path; empty: unsigned
        bool damage = false;      // one byte of code changed after signing
        QSet<QString> issues;     // "<message> [<architecture>]"
    };
    const QList<Case> cases = {
        {"good", "macho/exe-x86_64-macos10.13", full, false, {}},
        {"good-library", "macho/dylib-universal", {"-s", kDeveloperId, "--timestamp"}, false, {}},
        {"unsigned", "macho/exe-x86_64-macos10.13", {}, false, {kNotSigned + " [x86_64]"}},
        {"adhoc", "macho/exe-x86_64-macos10.13", {"-s", "-", "--options", "runtime"}, false,
         {kNotDeveloperId + " [x86_64]", kNoTimestamp + " [x86_64]"}},
        {"no-timestamp", "macho/exe-x86_64-macos10.13", {"-s", kDeveloperId, "--timestamp=none", "--options", "runtime"}, false, {kNoTimestamp + " [x86_64]"}},
        {"no-runtime", "macho/exe-universal", {"-s", kDeveloperId, "--timestamp"}, false,
         {kNoRuntime + " [x86_64]", kNoRuntime + " [arm64]"}},
        {"debuggable", "macho/exe-arm64-macos11.0", full + QStringList{"--entitlements", entitlements}, false, {kGetTaskAllow + " [arm64]"}},
        {"old-sdk", "macho/exe-x86_64-sdk10.8", full, false, {kOldSdk + " [x86_64]"}},
        {"damaged", "macho/exe-x86_64-macos10.13", full, true, {kInvalid + " [x86_64]"}},
    };
    const QString folder = sandbox().path("Tools");
    QDir().mkpath(folder);
    for (const Case& c : cases) {
        const QString path = folder + "/" + c.name;
        ASSERT_TRUE(QFile::copy(kxtest::fixture(c.fixture), path));
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!c.signing.isEmpty()) {
            const auto signedResult = tool("/usr/bin/codesign", QStringList{"-f"} + c.signing + QStringList{path});
            ASSERT_TRUE(signedResult.ok()) << c.name.toStdString() << signedResult;
        }
        if (c.damage) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.seek(0x1000);
            const char byte = file.read(1).at(0);
            file.seek(0x1000);
            file.write(QByteArray(1, char(byte ^ 0x5a)));
        }
    }
    const kx::notary::Judgement judgement = judgeArchive(zipped(folder, "Tools.zip"), "Tools.zip");
    QMap<QString, QSet<QString>> found;
    for (const kx::notary::JudgeIssue& issue : judgement.issues)
        found[issue.path].insert(issue.message + " [" + issue.architecture + "]");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(found.value("Tools.zip/Tools/" + c.name), c.issues);
    }
    EXPECT_FALSE(judgement.accepted());
    EXPECT_TRUE(judgement.tickets.isEmpty());   // an invalid archive gets no ticket
}

TEST_F(ArchiveJudgeTest, AcceptedToolsAreListedWithTheCdhashCodesignShows)
{
    const QString folder = sandbox().path("Tools");
    QDir().mkpath(folder);
    for (const QString name : {"thin", "fat"}) {
        const QString path = folder + "/" + name;
        ASSERT_TRUE(QFile::copy(kxtest::fixture(name == "thin" ? "macho/exe-arm64-macos11.0" : "macho/exe-universal"), path));
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        ASSERT_TRUE(tool("/usr/bin/codesign", {"-f", "-s", kDeveloperId, "--timestamp", "--options", "runtime", path}).ok());
    }
    const kx::notary::Judgement judgement = judgeArchive(zipped(folder, "Tools.zip"), "Tools.zip");
    ASSERT_TRUE(judgement.accepted());
    QStringList listed;
    for (const kx::notary::TicketEntry& entry : judgement.tickets)
        listed.append(entry.path + " " + entry.architecture + " " + entry.cdhash);
    const auto display = tool("/usr/bin/codesign", {"-d", "-vvv", folder + "/thin"});
    const QRegularExpressionMatch match = QRegularExpression("\nCDHash=([0-9a-f]{40})\n").match(display.errText());
    ASSERT_TRUE(match.hasMatch()) << display;
    EXPECT_TRUE(listed.contains("Tools.zip/Tools/thin arm64 " + match.captured(1))) << listed.join(", ").toStdString();
    // Each slice of a universal file has a cdhash of its own.
    const QStringList fat = listed.filter("Tools.zip/Tools/fat ");
    ASSERT_EQ(fat.size(), 2) << listed.join(", ").toStdString();
    EXPECT_TRUE(fat[0].contains(" x86_64 ") && fat[1].contains(" arm64 "));
    EXPECT_NE(fat[0].section(' ', 2), fat[1].section(' ', 2));
}

// The notary unpacks submitted zips and disk images as ditto and hdiutil do:
// a hostile one cannot be read, and nothing of it lands anywhere.
TEST_F(ArchiveJudgeTest, AHostileArchiveCannotBeReadAndWritesNothing)
{
    const QString victim = sandbox().path("victim");
    QDir().mkpath(victim);
    QList<kxtest::HostileArchive> archives = kxtest::hostileArchives("zip", sandbox().path("archives"), victim);
    for (const kxtest::HostileArchive& image : kxtest::hostileArchives("iso", sandbox().path("archives"), victim)) {
        const auto udif = kx::archive::writeUdif(readFile(image.archive), kx::archive::DiskImageFormat::UDZO,
                                                 "whole disk (ISO9660 : 0)");
        ASSERT_TRUE(udif) << udif.error().toStdString();
        const QString dmg = image.archive.chopped(4) + ".dmg";
        QFile file(dmg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*udif);
        archives.append({image.attack + " (disk image)", dmg, image.refused});
    }
    ASSERT_EQ(archives.size(), 9);
    const QString scratch = QDir::tempPath();
    ASSERT_TRUE(QFileInfo(scratch).isDir()) << "the judge unpacks in the sandbox's temporary folder";
    for (const kxtest::HostileArchive& hostile : archives) {
        SCOPED_TRACE(hostile.attack.toStdString());
        const QString name = QFileInfo(hostile.archive).fileName();
        const kx::notary::Judgement judgement = judgeArchive(hostile.archive, name);
        EXPECT_FALSE(judgement.accepted());
        bool unreadable = false;
        for (const kx::notary::JudgeIssue& issue : judgement.issues)
            unreadable |= issue.path == name && issue.message == "The archive could not be read.";
        EXPECT_TRUE(unreadable);
        EXPECT_TRUE(QDir(victim).isEmpty());
        EXPECT_TRUE(QDir(scratch).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            << QDir(scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString();
    }
}

TEST_F(ArchiveJudgeTest, SignedDiskImageIsAcceptedAndStapled)
{
    const QString app = signedApp("Sample.app");
    const QString image = sandbox().path("Sample.dmg");
    auto written = kx::archive::writeDiskImageFile({kx::archive::VolumeItem{"Sample.app", app, {}}}, "Sample",
                                                   kx::archive::DiskImageFormat::UDZO, image);
    ASSERT_TRUE(written) << written.error().toStdString();
    ASSERT_TRUE(tool("/usr/bin/codesign", {"-s", kDeveloperId, "--timestamp", image}).ok());

    const kx::notary::Judgement judgement = judgeArchive(image, "Sample.dmg");
    ASSERT_TRUE(judgement.accepted()) << judgement.issues.first().path.toStdString() << ": "
                                      << judgement.issues.first().message.toStdString();
    QStringList paths;
    for (const kx::notary::TicketEntry& entry : judgement.tickets)
        paths.append(entry.path);
    EXPECT_TRUE(paths.contains("Sample.dmg"));
    EXPECT_TRUE(paths.contains("Sample.dmg/Sample.app/Contents/MacOS/Sample"));

    const QString id = submit(image);
    admin({"set", "in-progress-polls", "0"});
    ASSERT_TRUE(xcrun(QStringList{"notarytool", "info", id} + credentials(), passwordInput()).ok());
    const auto stapled = xcrun({"stapler", "staple", image});
    ASSERT_TRUE(stapled.ok()) << stapled;
    EXPECT_TRUE(xcrun({"stapler", "validate", image}).ok());
    const auto verified = tool("/usr/bin/codesign", {"--verify", image});
    EXPECT_TRUE(verified.ok()) << verified;
}

// The tools that judge an archive exit right after it: a thread the judgement
// left idling would still be waiting while the program tears down.
TEST_F(ArchiveJudgeTest, AJudgementLeavesNoThreadBehind)
{
    const QString zip = zipped(signedApp("Sample.app"), "Sample.zip");
    // No idle pooled thread of the test itself may end in between, however
    // slow the machine.
    QThreadPool& pool = *QThreadPool::globalInstance();
    const int expiry = pool.expiryTimeout();
    pool.setExpiryTimeout(-1);
    const auto threads = [] { return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    const qsizetype before = threads();
    const kx::notary::Judgement judgement = judgeArchive(zip, "Sample.zip");
    EXPECT_TRUE(judgement.accepted());
    EXPECT_EQ(threads(), before);
    pool.setExpiryTimeout(expiry);
}

// The judge unpacks into a folder two levels below the temporary folder, so
// an attack that climbs three levels from it lands beside the sandbox's
// temporary, home and root folders. A refused payload is an unreadable
// archive whose issue names the entry.
TEST_F(ArchiveJudgeTest, PackagePayloadsThatWouldWriteOutsideAreRefusedNamingTheEntry)
{
    const QString sandboxFolder = QFileInfo(sandbox().root()).path();
    ASSERT_EQ(QDir::tempPath(), sandboxFolder + "/tmp");
    const QList<kxtest::PayloadAttack> attacks = kxtest::payloadAttacks(sandbox().path("attacks"), sandboxFolder);
    QStringList packages;
    for (qsizetype i = 0; i < attacks.size(); ++i)
        packages << kxtest::componentPackage(sandbox().path(QString("attack-%1.pkg").arg(i)), attacks[i].payload);
    const auto everything = [&sandboxFolder] {
        QStringList paths;
        QDirIterator it(sandboxFolder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        paths.sort();
        return paths;
    };
    const QStringList before = everything();
    for (qsizetype i = 0; i < attacks.size(); ++i) {
        const kxtest::PayloadAttack& attack = attacks[i];
        SCOPED_TRACE(attack.name.toStdString());
        const kx::notary::Judgement judgement = judgeArchive(packages[i], "Attack.pkg");
        EXPECT_FALSE(judgement.accepted());
        EXPECT_TRUE(judgement.tickets.isEmpty());
        QString refused = attack.refused;
        if (refused.startsWith("./"))
            refused = refused.mid(2);
        bool named = false;
        for (const kx::notary::JudgeIssue& issue : judgement.issues)
            named = named || (issue.path == "Attack.pkg/" + refused && issue.message == "The archive could not be read.");
        EXPECT_TRUE(named) << (judgement.issues.isEmpty() ? std::string("no issue")
                                                          : (judgement.issues.last().path + ": " + judgement.issues.last().message).toStdString());
        EXPECT_EQ(everything(), before);
    }
}

// Payloads unpacked beneath the judge's folder keep what a Mac makes of them:
// a hard-linked binary whose bytes come with its last name (newc) is judged
// under both names.
TEST_F(ArchiveJudgeTest, HardLinkedBinariesOfAPayloadAreJudgedUnderEachName)
{
    const QString folder = sandbox().path("linked");
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(kxtest::fixture("macho/exe-x86_64-macos10.13"), folder + "/tool"));
    ASSERT_EQ(::link(QFile::encodeName(folder + "/tool").constData(), QFile::encodeName(folder + "/again").constData()), 0);
    const auto payload = kxtest::runProgram("bsdtar", {"-c", "--format", "newc", "-f", folder + ".cpio", "-C", folder, "./tool", "./again"});
    ASSERT_TRUE(payload.ok()) << payload;
    // Mode, links, owner, group, size: the first name carries no bytes.
    const auto listed = kxtest::runProgram("bsdtar", {"-tvf", folder + ".cpio"});
    const QStringList lines = listed.outText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << listed;
    EXPECT_EQ(lines[0].simplified().section(' ', 4, 4), "0") << listed;
    EXPECT_NE(lines[1].simplified().section(' ', 4, 4), "0") << listed;
    const QString package = kxtest::componentPackage(sandbox().path("Linked.pkg"), readFile(folder + ".cpio"));
    const kx::notary::Judgement judgement = judgeArchive(package, "Linked.pkg");
    QSet<QString> found;
    for (const kx::notary::JudgeIssue& issue : judgement.issues)
        found.insert(issue.path + ": " + issue.message + " [" + issue.architecture + "]");
    EXPECT_TRUE(found.contains("Linked.pkg/tool: " + kNotSigned + " [x86_64]")) << QStringList(found.values()).join('\n').toStdString();
    EXPECT_TRUE(found.contains("Linked.pkg/again: " + kNotSigned + " [x86_64]")) << QStringList(found.values()).join('\n').toStdString();
}

} // namespace

namespace {

using namespace notarytest;

const QString kUnreadable = "The item could not be read, so its code could not be checked.";

// Entries added to a zip with the modes and names zip-entries.py gives them.
void addEntries(const QString& zip, const QStringList& entries)
{
    const auto added = kxtest::runProgram("python3", QStringList{kxtest::sourceDir() + "/tests/platform/tools/notary/zip-entries.py", zip} + entries);
    ASSERT_TRUE(added.ok()) << added;
}

// A folder name longer than a path may be, in components a name may be.
QString overlongFolder()
{
    QStringList parts;
    for (int i = 0; i < 22; ++i)
        parts << QString(200, QChar('a' + i % 26));
    return parts.join('/');
}

QSet<QString> issuesOf(const kx::notary::Judgement& judgement)
{
    QSet<QString> found;
    for (const kx::notary::JudgeIssue& issue : judgement.issues)
        found.insert(issue.path + ": " + issue.message + (issue.architecture.isEmpty() ? "" : " [" + issue.architecture + "]"));
    return found;
}

std::string listed(const QSet<QString>& items)
{
    QStringList sorted(items.begin(), items.end());
    sorted.sort();
    return sorted.join('\n').toStdString();
}

// An archive may store code in a folder its owner may enter but not list,
// or as a file its owner may not read. Root reads them anyway; everyone else
// must too, or a Mac's user would meet code the notary never saw. What cannot
// be read by path at all (a path longer than a path may be) is an issue of
// its own, never passed over. (The fixture runs every test as nobody too.)
TEST_F(ArchiveJudgeTest, CodeTheArchiveHidesFromItsOwnerIsJudgedAllTheSame)
{
    const QString unsignedTool = kxtest::fixture("macho/exe-x86_64-macos10.13");

    // A signed app and unsigned code, zipped.
    const QString zip = zipped(signedApp("Sample.app"), "Sample.zip");
    addEntries(zip, {"Locked/:40311", "Locked/tool:100755:" + unsignedTool, "private-tool:100200:" + unsignedTool,
                     "Deep/" + overlongFolder() + "/:40755", "Deep/" + overlongFolder() + "/tool:100755:" + unsignedTool});
    const QSet<QString> zipIssues = issuesOf(judgeArchive(zip, "Sample.zip"));
    EXPECT_EQ(zipIssues, (QSet<QString>{"Sample.zip/Locked/tool: " + kNotSigned + " [x86_64]",
                                        "Sample.zip/private-tool: " + kNotSigned + " [x86_64]",
                                        "Sample.zip/Deep/" + overlongFolder() + "/tool: " + kUnreadable}))
        << listed(zipIssues);

    // The same code on a signed disk image, with the modes its volume stores.
    const QString volume = sandbox().path("Volume");
    QDir().mkpath(volume + "/Locked");
    ASSERT_TRUE(QFile::copy(unsignedTool, volume + "/Locked/tool"));
    ASSERT_TRUE(QFile::copy(unsignedTool, volume + "/private-tool"));
    const QString iso = sandbox().path("Volume.iso");
    const auto made = kxtest::runProgram("xorriso", {"-outdev", iso, "-volid", "SAMPLE", "-map", volume, "/", "-chmod", "0311", "/Locked",
                                                     "--", "-chmod", "0200", "/private-tool", "--"});
    ASSERT_TRUE(made.ok()) << made;
    const auto udif = kx::archive::writeUdif(readFile(iso), kx::archive::DiskImageFormat::UDZO, "whole disk (ISO9660 : 0)");
    ASSERT_TRUE(udif) << udif.error().toStdString();
    const QString image = sandbox().path("Sample.dmg");
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*udif);
    }
    ASSERT_TRUE(tool("/usr/bin/codesign", {"-s", kDeveloperId, "--timestamp", image}).ok());
    const QSet<QString> imageIssues = issuesOf(judgeArchive(image, "Sample.dmg"));
    EXPECT_EQ(imageIssues, (QSet<QString>{"Sample.dmg/Locked/tool: " + kNotSigned + " [x86_64]",
                                          "Sample.dmg/private-tool: " + kNotSigned + " [x86_64]"}))
        << listed(imageIssues);
}

// The unpacked copy goes when the judgement is made, whatever modes and path
// lengths its archive gave it, and so does what a refused archive left.
TEST_F(ArchiveJudgeTest, NoScratchFolderStaysWhateverTheSubmissionHolds)
{
    const QString unsignedTool = kxtest::fixture("macho/exe-x86_64-macos10.13");
    const QString app = signedApp("Sample.app");
    struct Case {
        QString name;
        QStringList entries;
        bool readable;
    };
    const QList<Case> cases = {
        {"read-only folders", {"Fixed/:40555", "Fixed/inner/:40555", "Fixed/inner/notes.txt:100444"}, true},
        {"unreadable folders", {"Hidden/:40000", "Hidden/deeper/:40311", "Hidden/deeper/notes.txt:100000"}, true},
        {"paths longer than a path may be", {"Deep/" + overlongFolder() + "/:40555", "Deep/" + overlongFolder() + "/notes.txt:100200"}, true},
        {"refused after locked folders", {"Locked/:40311", "Locked/inner/:40000", "Locked/inner/tool:100755:" + unsignedTool, "../escape.txt:100644"},
         false},
    };
    const QString scratch = sandbox().path("scratch");
    QDir().mkpath(scratch);
    sandbox().setEnv("TMPDIR", scratch.toUtf8());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name.toStdString());
        const QString zip = zipped(app, QString("Sample-%1.zip").arg(i));
        addEntries(zip, c.entries);
        ASSERT_TRUE(QDir(scratch).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));

        const kx::notary::Judgement judgement = judgeArchive(zip, "Sample.zip");
        EXPECT_EQ(judgement.accepted(), c.readable) << listed(issuesOf(judgement));
        EXPECT_EQ(QDir(scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());

        // The tool itself, as the client runs it.
        const auto submitted = xcrun(QStringList{"notarytool", "submit", zip} + credentials(), passwordInput());
        EXPECT_TRUE(submitted.ok()) << submitted;
        EXPECT_EQ(QDir(scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }
}

// A disk image of a few kilobytes whose partition table and trailer claim
// 1 GiB (every CRC32 made to match) is an archive that cannot be read, and
// judging it costs no more memory than a small archive does.
TEST_F(ArchiveJudgeTest, ADiskImageClaimingMoreThanItsChunksFillCostsNoMemory)
{
    const QString image = sandbox().path("Claims1GiB.dmg");
    const auto made = kxtest::runProgram("python3", {kxtest::sourceDir() + "/tests/fixtures/dmg/make-udif.py", image, "--claim", "2097152"});
    ASSERT_TRUE(made.ok()) << made;
    EXPECT_EQ(issuesOf(judgeArchive(image, "Claims1GiB.dmg")),
              (QSet<QString>{"Claims1GiB.dmg: The binary is not signed.", "Claims1GiB.dmg: The archive could not be read."}));

    qint64 peakKib = -1;
    const auto submitted = measuredTool("/usr/bin/notarytool", QStringList{"submit", image} + credentials(), peakKib, passwordInput());
    EXPECT_TRUE(submitted.ok()) << submitted;
    EXPECT_GT(peakKib, 0);
    EXPECT_LT(peakKib, 256 * 1024) << "notarytool submit held " << peakKib << " KiB";
}

// What expanding a nested disk image writes counts towards the submission's
// share as its files do: a 4 KB image of 32 MiB of data is refused unwritten
// where less is left, and where more is left what its expansion took on disk
// is given back, to be charged, also when its volume is then unreadable.
TEST_F(ArchiveJudgeTest, ADiskImagesExpansionCountsTowardsTheSubmissionsShare)
{
    const QString image = sandbox().path("Data32MiB.dmg");
    ASSERT_TRUE(
        kxtest::runProgram("python3", {kxtest::sourceDir() + "/tests/fixtures/dmg/make-udif.py", image, "--data", "65536"}).ok());
    ASSERT_LT(QFileInfo(image).size(), 16 * 1024);
    const QString scratch = sandbox().path("scratch");
    QDir().mkpath(scratch);
    sandbox().setEnv("TMPDIR", scratch.toUtf8());
    struct Case {
        const char* what;
        std::uint64_t left;
        std::uint64_t leastCharged;
        std::uint64_t mostCharged;
    };
    const QList<Case> cases = {
        {"less left than its data", std::uint64_t(16) << 20, 0, 0},
        {"more left than its data", std::uint64_t(64) << 20, std::uint64_t(32) << 20, std::uint64_t(33) << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t expanded = ~std::uint64_t(0);
        EXPECT_FALSE(kx::notary::unpackDiskImage(image, sandbox().path("unpacked"), c.left, &expanded));
        EXPECT_GE(expanded, c.leastCharged);
        EXPECT_LE(expanded, c.mostCharged);
        EXPECT_EQ(QDir(scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }
    kxtest::ranAgainAsNobody();
}

// A payload stored zlib-encoded in its package is inflated as it is
// unpacked: one of 512 MiB of zeros from half a megabyte is an archive that
// cannot be read, judged in a few megabytes, not in the payload's size.
TEST_F(ArchiveJudgeTest, AnEncodedPayloadIsJudgedWithoutBeingHeldWhole)
{
    QDir().mkpath(sandbox().path("payload"));
    writeFile("payload/readme.txt", "read me");
    const QString plain = kxtest::componentPackage(sandbox().path("Plain.pkg"),
                                                   kxtest::bsdtarPayload(sandbox().path("payload"), {}, {"./readme.txt"}));
    const QString package = sandbox().path("Zeros.pkg");
    const auto made = kxtest::runProgram(
        "python3", {kxtest::sourceDir() + "/tests/platform/tools/encoded-package.py", plain, package, QString::number(512 << 20)});
    ASSERT_TRUE(made.ok()) << made;
    ASSERT_LT(QFileInfo(package).size(), 1 << 20);
    EXPECT_TRUE(issuesOf(judgeArchive(package, "Zeros.pkg")).contains("Zeros.pkg: The archive could not be read."));
    qint64 peakKib = -1;
    const auto submitted = measuredTool("/usr/bin/notarytool", QStringList{"submit", package} + credentials(), peakKib, passwordInput());
    EXPECT_TRUE(submitted.ok()) << submitted;
    EXPECT_GT(peakKib, 0);
    EXPECT_LT(peakKib, 96 * 1024) << "notarytool submit held " << peakKib << " KiB";
}

// The files of a package that are read whole (its Distribution, each
// PackageInfo and bill of materials) are read within the bound their reader
// states before anything is inflated: one stored zlib-encoded that inflates
// to 1 GiB of zeros (the package 1 MB) is refused by its name in a few MiB of
// memory and a moment, by the installer, by pkgutil and by the notary's
// unpacker, and the App Store validation that reads its PackageInfo;
// pkgutil checks a package's files through without holding one, and checks
// one that states the checksum of its stored bytes by that, in processor
// time that the package's size bounds, not what it inflates to.
TEST_F(ArchiveJudgeTest, APackagesFilesReadWholeCostNoMoreThanTheirBound)
{
    QDir().mkpath(sandbox().path("payload"));
    writeFile("payload/readme.txt", "read me");
    const QString plain = kxtest::componentPackage(sandbox().path("Plain.pkg"),
                                                   kxtest::bsdtarPayload(sandbox().path("payload"), {}, {"./readme.txt"}));
    const auto zeros = [&](const QString& entry, int count = 1 << 30) {
        const QString package = sandbox().path(entry + QString::number(count >> 20) + "MiB.pkg");
        const auto made = kxtest::runProgram("python3", {kxtest::sourceDir() + "/tests/platform/tools/encoded-package.py", plain,
                                                         package, QString::number(count), entry});
        EXPECT_TRUE(made.ok()) << made;
        EXPECT_LT(QFileInfo(package).size(), 2 << 20);
        return package;
    };
    const QString distribution = zeros("Distribution");
    const QString info = zeros("PackageInfo");
    const QString bom = zeros("Bom");
    // Read through, not whole: less, so that reading it through takes a moment.
    const QString readThrough = zeros("Distribution", 256 << 20);
    const QString installer = "/usr/sbin/installer";
    const QString pkgutil = "/usr/sbin/pkgutil";
    const QString notarytool = "/usr/bin/notarytool";
    const QString altool = "/usr/bin/altool";
    kxtest::RunOptions appStorePassword;
    appStorePassword.environment = {QStringLiteral("KESTRIX_APPLE_PASSWORD=") + kPassword};
    const QStringList appStoreAccount = {"-t", "osx", "-u", kAppleId, "-p", "@env:KESTRIX_APPLE_PASSWORD"};
    struct Case {
        QString package;
        QString tool;
        QStringList arguments;
        int exitCode;
        QString said;   // the whole of standard error, or with `onOutput` the start of standard output
        bool onOutput = false;
        qint64 mostCpuMs = -1;   // the processor time it may take, or no bound
    };
    const QList<Case> cases = {
        {distribution, installer, {"-pkg", distribution, "-target", "/"}, 1,
         "installer: Error - The package is damaged: \"Distribution\" is larger than 16777216 bytes\n"},
        {distribution, pkgutil, {"--payload-files", distribution}, 1,
         "Error: " + distribution + ": \"Distribution\" is larger than 16777216 bytes\n"},
        {readThrough, pkgutil, {"--check-signature", readThrough}, 1, "Package \"Distribution256MiB.pkg\":\n   Status: no signature\n",
         true},
        // Inflating and hashing the gigabyte took seconds.
        {distribution, pkgutil, {"--check-signature", distribution}, 1,
         "Package \"Distribution1024MiB.pkg\":\n   Status: no signature\n", true, 1000},
        {info, installer, {"-pkg", info, "-target", "/"}, 1,
         "installer: Error - The package is damaged: \"A.pkg/PackageInfo\" is larger than 16777216 bytes\n"},
        {info, notarytool, QStringList{"submit", info} + credentials(), 0, "Conducting pre-submission checks", true},
        {info, altool, QStringList{"--validate-app", "-f", info} + appStoreAccount, 1,
         "*** Error: The product archive is invalid. The installer package must be signed with a Mac Installer "
         "Distribution certificate. (1036)\n*** Error: The product archive is invalid. The installer package must be "
         "signed with a Mac Installer Distribution certificate.\n"},
        {bom, pkgutil, {"--payload-files", bom}, 1, "Error: " + bom + ": \"A.pkg/Bom\" is larger than 268435456 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.tool + " " + c.arguments.first() + " " + QFileInfo(c.package).fileName()).toStdString());
        qint64 peakKib = -1;
        qint64 cpuMs = -1;
        QElapsedTimer clock;
        clock.start();
        const auto result = measuredTool(c.tool, c.arguments, peakKib,
                                         c.tool == notarytool ? passwordInput() : c.tool == altool ? appStorePassword : kxtest::RunOptions{},
                                         &cpuMs);
        const qint64 took = clock.elapsed();
        EXPECT_EQ(result.exitCode, c.exitCode) << result;
        if (c.onOutput)
            EXPECT_TRUE(result.outText().startsWith(c.said)) << result;
        else
            EXPECT_EQ(result.errText(), c.said) << result;
        EXPECT_GT(peakKib, 0);
        EXPECT_LT(peakKib, 96 * 1024) << c.tool.toStdString() << " held " << peakKib << " KiB";
        EXPECT_LT(took, 20000) << c.tool.toStdString() << " took " << took << " ms";
        if (c.mostCpuMs >= 0) {
            EXPECT_GE(cpuMs, 0);
            EXPECT_LT(cpuMs, c.mostCpuMs) << c.tool.toStdString() << " worked " << cpuMs << " ms";
        }
    }
    // The notary's judgement of the package: it cannot be read.
    EXPECT_TRUE(issuesOf(judgeArchive(info, "PackageInfo.pkg")).contains("PackageInfo.pkg: The archive could not be read."));
}

// A package's payload is unpacked no further than its PackageInfo states,
// nor, stating nothing, past the service's cap: a payload of 100 KB that
// expands to 79 GiB is refused at its first file, before it is written.
TEST_F(ArchiveJudgeTest, APackagePayloadIsUnpackedNoFurtherThanItsPackageStates)
{
    const QString bomb = sandbox().path("bomb.cpio.bz2");
    const auto made = kxtest::runProgram(
        "python3", {kxtest::sourceDir() + "/tests/platform/tools/archive/payload-bomb.py", bomb, "10", "126"});
    ASSERT_TRUE(made.ok()) << made;
    const QString scratch = sandbox().path("scratch");
    QDir().mkpath(scratch);
    sandbox().setEnv("TMPDIR", scratch.toUtf8());
    for (const QByteArray& statement : {QByteArray("<payload installKBytes=\"1024\" numberOfFiles=\"12\"/>"), QByteArray()}) {
        SCOPED_TRACE(statement.isEmpty() ? "states nothing" : "states 1024 KB");
        const QString package = kxtest::componentPackage(sandbox().path("Bomb.pkg"), readFile(bomb), "/Applications", statement);
        const kx::notary::Judgement judgement = judgeArchive(package, "Bomb.pkg");
        EXPECT_TRUE(issuesOf(judgement).contains("Bomb.pkg/Bomb/z000: The archive could not be read.")) << listed(issuesOf(judgement));
        EXPECT_EQ(QDir(scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    }
}

// Code inside an archive that the submission holds (a zip, a package, a disk
// image, whatever its name) is judged as the submission's own, named by its
// path through the archives; an archive nested deeper than the service
// unpacks could not be checked.
TEST_F(ArchiveJudgeTest, CodeInsideArchivesOfTheSubmissionIsJudged)
{
    const QString unsignedTool = kxtest::fixture("macho/exe-x86_64-macos10.13");
    const QString work = sandbox().path("nested");
    QDir().mkpath(work);
    const QString inner = work + "/inner.zip";
    addEntries(inner, {"tool:100755:" + unsignedTool});
    QDir().mkpath(work + "/payload");
    ASSERT_TRUE(QFile::copy(unsignedTool, work + "/payload/tool"));
    const QString package = kxtest::componentPackage(work + "/inner.pkg", kxtest::bsdtarPayload(work + "/payload", {}, {"./tool"}));
    const QString iso = work + "/inner.iso";
    const auto made = kxtest::runProgram("xorriso", {"-outdev", iso, "-volid", "INNER", "-map", work + "/payload", "/"});
    ASSERT_TRUE(made.ok()) << made;
    const auto udif = kx::archive::writeUdif(readFile(iso), kx::archive::DiskImageFormat::UDZO, "whole disk (ISO9660 : 0)");
    ASSERT_TRUE(udif) << udif.error().toStdString();
    const QString image = work + "/inner.dmg";
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*udif);
    }
    // Five zips, each inside the next.
    QString chain = inner;
    for (int level = 2; level <= 5; ++level) {
        const QString outer = work + QString("/level%1.zip").arg(level);
        addEntries(outer, {QFileInfo(chain).fileName() + ":100644:" + chain});
        chain = outer;
    }

    const QString zip = zipped(signedApp("Sample.app"), "Sample.zip");
    addEntries(zip, {"Extras/inner.zip:100644:" + inner, "Extras/inner.pkg:100644:" + package,
                     "Extras/resources.dat:100644:" + image, "Extras/level5.zip:100644:" + chain});
    const QSet<QString> issues = issuesOf(judgeArchive(zip, "Sample.zip"));
    EXPECT_EQ(issues, (QSet<QString>{"Sample.zip/Extras/inner.zip/tool: " + kNotSigned + " [x86_64]",
                                     "Sample.zip/Extras/inner.pkg/tool: " + kNotSigned + " [x86_64]",
                                     "Sample.zip/Extras/resources.dat/tool: " + kNotSigned + " [x86_64]",
                                     "Sample.zip/Extras/level5.zip/level4.zip/level3.zip/level2.zip/inner.zip: " + kUnreadable}))
        << listed(issues);
}

// Zero fill costs nothing: a few kilobytes whose zero fill makes a 1 GiB
// disk are judged in a few megabytes. One that makes 3.5 GiB (below the
// service's cap), submitted with 4 GiB of address space, is judged and kept in
// the history, and no scratch folder stays behind.
TEST_F(ArchiveJudgeTest, ADiskImageOfZeroFillCostsItsChunksAndIsKeptWhenRefused)
{
    const QString makeUdif = kxtest::sourceDir() + "/tests/fixtures/dmg/make-udif.py";
    const QString image = sandbox().path("Zero1GiB.dmg");
    ASSERT_TRUE(kxtest::runProgram("python3", {makeUdif, image, "--zero-claim", "2097152"}).ok());
    const QString scratch = sandbox().path("scratch");
    QDir().mkpath(scratch);
    sandbox().setEnv("TMPDIR", scratch.toUtf8());
    qint64 peakKib = -1;
    const auto submitted = measuredTool("/usr/bin/notarytool", QStringList{"submit", image} + credentials(), peakKib, passwordInput());
    EXPECT_TRUE(submitted.ok()) << submitted;
    EXPECT_GT(peakKib, 0);
    EXPECT_LT(peakKib, 96 * 1024) << "notarytool submit held " << peakKib << " KiB for a disk of zero fill";

    const QString large = sandbox().path("Zero3.5GiB.dmg");
    ASSERT_TRUE(kxtest::runProgram("python3", {makeUdif, large, "--zero-claim", QString::number(7 << 20)}).ok());
    const auto limited = kxtest::runProgram(
        "prlimit", QStringList{"--as=4294967296", sandbox().toolbox() + "/usr/bin/notarytool", "submit", large} + credentials(),
        passwordInput());
    EXPECT_TRUE(limited.ok()) << limited;
    EXPECT_EQ(QDir(scratch).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    const auto history = xcrun(QStringList{"notarytool", "history"} + credentials() + QStringList{"--output-format", "json"},
                               passwordInput());
    ASSERT_TRUE(history.ok()) << history;
    const QJsonArray listed = QJsonDocument::fromJson(history.out).object().value("history").toArray();
    QStringList names;
    for (const QJsonValue& entry : listed)
        names << entry.toObject().value("name").toString();
    EXPECT_TRUE(names.contains("Zero3.5GiB.dmg")) << names.join(", ").toStdString();
}

} // namespace
