// The static-code validator on real artefacts: ld64.lld's ad-hoc signatures on
// the kit's arm64 files, bundles sealed and signed with the format model's
// serializers, CMS signatures made by OpenSSL from the kit's certificates, a
// minimal UDIF image, and the codesign --verify lines built from the results.

#include "platform/security/CmsReader.h"
#include "platform/security/CmsSigner.h"
#include "platform/security/CodeResources.h"
#include "platform/security/FileDigests.h"
#include "platform/security/NotarizationTicket.h"
#include "platform/security/RequirementCompiler.h"
#include "platform/security/StaticCode.h"
#include "platform/security/StaticCodeVerifyReport.h"
#include "platform/security/TrustSettings.h"

#include "tests/platform/security/StaticCodeFixtures.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Sandbox.h"

#include "platform/core/Clock.h"
#include "platform/core/ExtendedAttributes.h"
#include "platform/core/Workers.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <future>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

using namespace kx::codesign;
using cstest::readFile;
using cstest::writeFile;

// Shared helpers for the cases below. A case builds its artefact inside the sandbox, checks that
// it is accepted, damages it on disk and then opens it again, because what matters is how a newly
// opened object judges the changed files. Cases that keep one object across a change do so on
// purpose, as the one about anchors does.
class StaticCodeTest : public kxtest::SandboxTest {
protected:
    // Keeps just the last component of the fixture's name, so "macho/exe-universal" becomes
    // "exe-universal" in the sandbox. Damage is then done to the copy and the kit's own file stays
    // as it was. Two fixtures with the same file name, copied in one test, would land on the same
    // path.
    QString copyFixture(const QString& name)
    {
        const QString path = sandbox().path(QFileInfo(name).fileName());
        writeFile(path, readFile(kxtest::fixture(name)));
        return path;
    }
    // Inverts the lowest bit of one byte, so the byte is sure to differ while the file keeps its
    // length; a second call at the same offset would undo the first. The offset has to lie inside
    // the file. The QFile is closed when the helper returns, so a check opened afterwards reads
    // the changed byte. A failed ASSERT here leaves the helper, not the test that called it.
    static void flipByte(const QString& path, qint64 offset)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(offset);
        char byte = 0;
        file.getChar(&byte);
        // Reading the byte moved the position one past it, so without this second seek the
        // neighbouring byte would be overwritten.
        file.seek(offset);
        file.putChar(char(byte ^ 0x01));
    }
    // For paths that are expected to open: a refusal becomes an exception carrying the reason,
    // which gtest reports as a failure of the running test. Cases that expect a refusal call
    // createWithPath themselves and look at its error.
    static StaticCode open(const QString& path)
    {
        auto code = StaticCode::createWithPath(path);
        if (!code)
            throw std::runtime_error(code.error().reason.toStdString());
        return *code;
    }
    // Loads the kit's notary certificate and private key as one identity, used to sign
    // notarization tickets. Both files have to be present in the kit.
    static kx::security::Identity notaryIdentity()
    {
        auto certificate = kx::security::Certificate::fromFile(cstest::kitFile(QStringLiteral("notary.pem")));
        QFile keyFile(cstest::kitFile(QStringLiteral("notary.key")));
        keyFile.open(QIODevice::ReadOnly);
        const QByteArray pem = keyFile.readAll();
        // The BIO reads straight from the array's memory without copying it, so `pem` has to stay
        // alive and unchanged until the BIO is freed.
        BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        kx::security::Identity identity(*certificate, key);
        // Drops the reference this function got from the PEM reader. The returned identity is used
        // long after this point, so it relies on holding the key by a reference of its own.
        EVP_PKEY_free(key);
        return identity;
    }
    // A signer whose CMS carries the leaf, the intermediate and the root, which is why cases below
    // expect three certificates in that order. The signing time is fixed, so it can be compared
    // exactly with what the reader returns. With `timestamp` set the CMS also gets a token from
    // the kit's authority.
    static cstest::CmsSigner developerId(bool timestamp = false)
    {
        cstest::CmsSigner signer;
        signer.certificate = QStringLiteral("developer-id-application");
        signer.issuers = {QStringLiteral("developer-id-ca"), QStringLiteral("root-ca")};
        signer.signingTime = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        signer.timestamp = timestamp;
        return signer;
    }
};

// Takes the linker's own signatures as they come, without the fixture signer, so the validator is
// tried on signatures that this project's serializers did not write. Each file must pass strictly
// and meet its designated requirement before one changed byte makes it fail.
TEST_F(StaticCodeTest, LinkerSignedArm64FilesValidateUntilTextChanges)
{
    for (const char* name : {"macho/exe-arm64-macos11.0", "macho/dylib-arm64-macos11.0", "macho/app-arm64-macos11.0"}) {
        SCOPED_TRACE(name);
        const QString path = copyFixture(QString::fromLatin1(name));
        const StaticCode code = open(path);
        EXPECT_EQ(code.kind(), CodeKind::MachO);
        ASSERT_TRUE(code.isSigned());
        const SigningInformation info = code.signingInformation();
        // An exact comparison, not a test of single bits: an additional flag on the signature
        // would fail here too.
        EXPECT_EQ(info.flags, cdflags::kAdhoc | cdflags::kLinkerSigned);
        EXPECT_FALSE(info.identifier.isEmpty());
        EXPECT_TRUE(info.certificates.isEmpty());
        EXPECT_EQ(info.format, QStringLiteral("Mach-O thin (arm64)"));
        EXPECT_EQ(info.cdhash.size(), 20);
        EXPECT_TRUE(code.validate(csflags::kStrictValidate).ok());
        EXPECT_TRUE(code.checkDesignatedRequirement().ok());

        // The signature itself is not touched, so the file still opens and still counts as signed;
        // the failure has to come from comparing the code with its recorded hashes. The flags are
        // 0 below, which shows that this comparison does not depend on strict checking.
        flipByte(path, 2000);   // code inside __TEXT
        const CodeCheck broken = open(path).validate(0);
        EXPECT_EQ(broken.status, errSecCSSignatureFailed);
        EXPECT_EQ(broken.message(), QStringLiteral("invalid signature (code or signature have been modified)"));
        EXPECT_EQ(broken.details, QStringList{QStringLiteral("In architecture: arm64")});
    }
}

// One signed slice is not enough for the file to count as signed: isSigned() and the signing
// information both say no, although the arm64 slice has a signature. The detail line has to name
// the slice that lacks one, x86_64, so a user can tell which part to sign.
TEST_F(StaticCodeTest, UniversalFileNamesTheUnsignedSlice)
{
    // ld64.lld signs the arm64 slice only.
    const StaticCode code = open(copyFixture(QStringLiteral("macho/exe-universal")));
    EXPECT_TRUE(code.isUniversal());
    EXPECT_FALSE(code.isSigned());
    const CodeCheck check = code.validate(0);
    EXPECT_EQ(check.status, errSecCSUnsigned);
    EXPECT_EQ(check.message(), QStringLiteral("code object is not signed at all"));
    EXPECT_EQ(check.details, QStringList{QStringLiteral("In architecture: x86_64")});
    EXPECT_FALSE(code.signingInformation().isSigned);
}

// Three ways of not being code, each with a status of its own: a path that does not exist, a
// folder without a bundle's layout, and a damaged Mach-O. All are refused when opening, so no
// StaticCode object ever stands for them.
TEST_F(StaticCodeTest, OpeningRefusesWhatIsNotCode)
{
    auto missing = StaticCode::createWithPath(sandbox().path(QStringLiteral("nothing")));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().status, errSecCSStaticCodeNotFound);
    QDir().mkpath(sandbox().path(QStringLiteral("plain")));
    auto folder = StaticCode::createWithPath(sandbox().path(QStringLiteral("plain")));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().status, errSecCSBadBundleFormat);
    // A Mach-O header whose load commands run past the file.
    QByteArray broken = readFile(kxtest::fixture(QStringLiteral("macho/exe-arm64-macos11.0"))).left(40);
    // A 64-bit Mach-O header takes 32 bytes, so the 40 bytes kept hold the whole header and the
    // first 8 bytes of the load commands. The file is thus recognised as Mach-O by its start,
    // while the commands that the header announces are not there.
    writeFile(sandbox().path(QStringLiteral("short")), broken);
    auto shortFile = StaticCode::createWithPath(sandbox().path(QStringLiteral("short")));
    ASSERT_FALSE(shortFile);
    EXPECT_EQ(shortFile.error().status, errSecCSBadObjectFormat);
    EXPECT_EQ(shortFile.error().message(), QStringLiteral("object file format unrecognized, invalid, or unsuitable"));
}

// Follows one bundle from a valid seal through a modified, a removed and an added file. All three
// problems must be reported by a single check, so validation may not stop at the first bad
// resource.
TEST_F(StaticCodeTest, SealedBundleValidatesAndNamesEachResourceChange)
{
    const QString app = sandbox().path(QStringLiteral("Sample.app"));
    // The fixture adds Resources/a.txt itself; b.txt is an extra file, so the seal covers two
    // resources and one can be changed while the other is removed.
    cstest::makeSignedApp(app, {{QStringLiteral("Resources/b.txt"), "second\n"}});
    const StaticCode code = open(app);
    EXPECT_EQ(code.kind(), CodeKind::Bundle);
    EXPECT_EQ(code.signingInformation().identifier, QStringLiteral("com.example.app"));
    EXPECT_EQ(code.signingInformation().format, QStringLiteral("app bundle with Mach-O thin (arm64)"));
    const CodeCheck valid = code.validate(csflags::kStrictValidate | csflags::kCheckNestedCode);
    ASSERT_TRUE(valid.ok()) << valid.reason.toStdString();

    const QString contents = app + QStringLiteral("/Contents/");
    writeFile(contents + QStringLiteral("Resources/a.txt"), "changed\n");
    QFile::remove(contents + QStringLiteral("Resources/b.txt"));
    writeFile(contents + QStringLiteral("Resources/c.txt"), "new\n");
    // The expected order is a, c, b and not the order of the names: a.txt and c.txt are met on the
    // walk, while the absence of b.txt is known only when the walk has ended without meeting it.
    // Missing files therefore come last.
    const CodeCheck changed = open(app).validate(0);
    EXPECT_EQ(changed.status, errSecCSBadResource);
    EXPECT_EQ(changed.message(), QStringLiteral("a sealed resource is missing or invalid"));
    EXPECT_EQ(changed.details, (QStringList{
                                   QStringLiteral("file modified: ") + contents + QStringLiteral("Resources/a.txt"),
                                   QStringLiteral("file added: ") + contents + QStringLiteral("Resources/c.txt"),
                                   QStringLiteral("file missing: ") + contents + QStringLiteral("Resources/b.txt"),
                               }));
    // Omitted files never count.
    cstest::resealApp(app);
    // The app was sealed again just before, with the changed a.txt and the new c.txt as its new
    // accepted state. The .DS_Store is written after that, so the check passes because the rules
    // leave this name out and not because it was sealed.
    writeFile(contents + QStringLiteral("Resources/.DS_Store"), "x");
    EXPECT_TRUE(open(app).validate(0).ok());
}

// Many resources are compared at once; the problems still come in the order
// of the walk, whichever file's digest is ready first.
TEST_F(StaticCodeTest, ResourceProblemsKeepTheWalkOrderAcrossManyFiles)
{
    const QString app = sandbox().path(QStringLiteral("Many.app"));
    QHash<QString, QByteArray> files;
    // Names run from r00.txt to r59.txt, with two digits so that byte order is number order. Sizes
    // grow from 1 byte to 1 + 59 * 97 = 5724 bytes, so the digests take unequal amounts of work
    // and may finish in another order than they were started.
    for (int i = 0; i < 60; ++i)
        files.insert(QStringLiteral("Resources/r%1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray(1 + i * 97, char('a' + i % 26)));
    cstest::makeSignedApp(app, files);
    ASSERT_TRUE(open(app).validate(0).ok());

    const QString resources = app + QStringLiteral("/Contents/Resources/");
    writeFile(resources + QStringLiteral("r07.txt"), "changed\n");
    // Sorts directly after r07.txt, since '.' is a lower byte than 'a'. An added file thus stands
    // between two modified ones in the expected list, which would not hold if problems were
    // grouped by kind.
    writeFile(resources + QStringLiteral("r07a.txt"), "new\n");
    // The original is 1 + 31 * 97 = 3008 bytes of 'f' (31 % 26 = 5), and the same number of 'z'
    // replaces it. A comparison by size would miss this; the digest has to be compared.
    writeFile(resources + QStringLiteral("r31.txt"), QByteArray(1 + 31 * 97, 'z'));   // same size, other bytes
    writeFile(resources + QStringLiteral("r58.txt"), "");
    const CodeCheck changed = open(app).validate(0);
    EXPECT_EQ(changed.status, errSecCSBadResource);
    EXPECT_EQ(changed.details, (QStringList{
                                   QStringLiteral("file modified: ") + resources + QStringLiteral("r07.txt"),
                                   QStringLiteral("file added: ") + resources + QStringLiteral("r07a.txt"),
                                   QStringLiteral("file modified: ") + resources + QStringLiteral("r31.txt"),
                                   QStringLiteral("file modified: ") + resources + QStringLiteral("r58.txt"),
                               }));
}

// Each folder's files are read beneath the folder as the walk listed it,
// and more folders than are held at once are read by their paths: a change
// is found in either, with the checks running beside the walk or after it.
TEST_F(StaticCodeTest, ChangesAreFoundInEveryFolderHoweverManyWait)
{
    const QString app = sandbox().path(QStringLiteral("Folders.app"));
    QHash<QString, QByteArray> files;
    // One small file in each of 300 folders, d000 to d299, so that the number of folders waiting
    // is what grows, not the number of files in one of them. Each file holds its own number and a
    // line end, which the loop below uses to write the original content back.
    for (int i = 0; i < 300; ++i)
        files.insert(QStringLiteral("Resources/d%1/f.txt").arg(i, 3, 10, QLatin1Char('0')), QByteArray::number(i) + '\n');
    cstest::makeSignedApp(app, files);
    const QString resources = app + QStringLiteral("/Contents/Resources/");
    for (const unsigned workers : {1u, 6u}) {
        SCOPED_TRACE(workers);
        // Sets the number of workers for as long as this object lives, here one pass of the loop.
        // It has to be a named local: a temporary would be gone before the checks below start.
        const kx::WorkerCountForTests count(workers);
        ASSERT_TRUE(open(app).validate(0).ok());
        // Three kinds of change at the start, middle and end of the walk: d002 grows by one byte,
        // from "2\n" to "2\n\n", d150 keeps its four bytes with the letter o in place of the zero,
        // and d299 becomes empty.
        writeFile(resources + QStringLiteral("d002/f.txt"), "2\n\n");
        writeFile(resources + QStringLiteral("d150/f.txt"), "15o\n");   // same size, other bytes
        writeFile(resources + QStringLiteral("d299/f.txt"), "");
        const CodeCheck changed = open(app).validate(0);
        EXPECT_EQ(changed.details, (QStringList{
                                       QStringLiteral("file modified: ") + resources + QStringLiteral("d002/f.txt"),
                                       QStringLiteral("file modified: ") + resources + QStringLiteral("d150/f.txt"),
                                       QStringLiteral("file modified: ") + resources + QStringLiteral("d299/f.txt"),
                                   }));
        // Puts back the exact sealed bytes, because the next pass with six workers starts by
        // asserting that the same app is valid. The app is sealed once, before the loop.
        for (const int i : {2, 150, 299})
            writeFile(resources + QStringLiteral("d%1/f.txt").arg(i, 3, 10, QLatin1Char('0')), QByteArray::number(i) + '\n');
    }
}

// A big bundle's seal is read from its file as it comes and hashed as it is
// read, its text never held whole: it binds the directory as a seal read
// whole does, and a change anywhere in it breaks that binding. The problems
// of more items than may wait at once for their checks come in the walk's
// order, the missing ones last, with the checks beside the walk or on its
// own thread.
TEST_F(StaticCodeTest, BigSealIsReadAsItComesAndStillBindsTheDirectory)
{
    const QString app = sandbox().path(QStringLiteral("Big.app"));
    QHash<QString, QByteArray> files;
    // Spreads the files over 40 folders by i % 40, so number 3999 goes to d39 and number 20 to
    // d20, with 100 files in each folder. The long file name is there to make the seal large,
    // since each path is repeated in it.
    const auto name = [](int i) { return QStringLiteral("Resources/d%1/a-resource-with-a-longer-name-%2.txt").arg(i % 40, 2, 10, QLatin1Char('0')).arg(i, 4, 10, QLatin1Char('0')); };
    for (int i = 0; i < 4000; ++i)
        files.insert(name(i), QByteArray::number(i) + '\n');
    cstest::makeSignedApp(app, files);
    const QString contents = app + QStringLiteral("/Contents/");
    const QString sealPath = contents + QStringLiteral("_CodeSignature/CodeResources");
    // A guard for the test itself: the seal has to exceed 1 MiB, which for 4000 files means more
    // than 262 bytes of seal for each. Were the names shortened or the files fewer, the case would
    // stop here instead of passing without reading a big seal.
    ASSERT_GT(QFileInfo(sealPath).size(), 1024 * 1024);   // read in more than one part
    // The untouched bytes serve twice: the damaged seals below are derived from them, and they are
    // written back at the end to show that the app itself was still good.
    const QByteArray seal = readFile(sealPath);
    for (const unsigned workers : {1u, 6u}) {
        SCOPED_TRACE(workers);
        const kx::WorkerCountForTests count(workers);
        const CodeCheck valid = open(app).validate(csflags::kStrictValidate);
        ASSERT_TRUE(valid.ok()) << valid.reason.toStdString();

        writeFile(contents + name(0), "changed\n");
        // Sorts after the names starting with "a-resource" in d39, the last folder, so the added
        // file is the last thing the walk reports before the missing ones.
        writeFile(contents + QStringLiteral("Resources/d39/zz.txt"), "new\n");
        QFile::remove(contents + name(20));
        QFile::remove(contents + name(3999));
        const CodeCheck changed = open(app).validate(0);
        EXPECT_EQ(changed.status, errSecCSBadResource);
        // Item 0 is the first in the walk and zz.txt comes at its end, so thousands of sound items
        // lie between two reported problems. The two missing files follow in the seal's order, d20
        // before d39, although one is number 20 and the other 3999.
        EXPECT_EQ(changed.details, (QStringList{
                                       QStringLiteral("file modified: ") + contents + name(0),
                                       QStringLiteral("file added: ") + contents + QStringLiteral("Resources/d39/zz.txt"),
                                       QStringLiteral("file missing: ") + contents + name(20),
                                       QStringLiteral("file missing: ") + contents + name(3999),
                                   }));
        // Undoes all four changes, the added file on the line after the loop, so that the second
        // worker count starts from the sealed state.
        for (const int i : {0, 20, 3999})
            writeFile(contents + name(i), QByteArray::number(i) + '\n');
        QFile::remove(contents + QStringLiteral("Resources/d39/zz.txt"));
    }
    // Variants of the seal that should each break its binding to the directory: text after the end
    // of the plist, a changed name, and a changed entry in the older list. The last search text
    // has <data> directly after the key, the form of a version-1 entry, so it leaves the version-2
    // entry of the same file alone.
    const struct {
        const char* name;
        QByteArray seal;
    } changes[] = {
        {"a line more at its end", seal + "\n"},
        {"a name changed in its middle", QByteArray(seal).replace("name-2000.txt", "name-2000.txu")},
        {"a version-1 entry changed", QByteArray(seal).replace("name-0007.txt</key>\n\t\t<data>", "name-0007.txu</key>\n\t\t<data>")},
    };
    for (const auto& change : changes) {
        // QByteArray::replace returns the text unchanged when it finds nothing. Without this
        // assertion a change in the seal's layout would turn a variant into the original seal, and
        // the failure below would be hard to explain.
        ASSERT_NE(change.seal, seal) << change.name;
        writeFile(sealPath, change.seal);
        const CodeCheck check = open(app).validate(0);
        // Expects a failed signature and not a bad resource: a renamed entry would also make files
        // look missing or added, but a seal that the directory does not vouch for must not be used
        // to judge them.
        EXPECT_EQ(check.status, errSecCSSignatureFailed) << change.name;
    }
    writeFile(sealPath, seal);
    // With the original seal back the app is valid again, which shows that the failures above came
    // from the seal's bytes and that nothing else was left damaged.
    EXPECT_TRUE(open(app).validate(0).ok());
}

// The seal is searched by path while the walk goes in the names' byte
// order, which is not the keys' order where a name beyond U+FFFF meets one
// of U+E000-U+FFFF: a missing, an added and a modified file are each found
// at the list's start, among such names and at its end, in the walk's order,
// the missing ones in the seal's.
TEST_F(StaticCodeTest, ChangesAreFoundWhereverTheirNamesSortInTheSeal)
{
    // The two orders differ for three of the names used here. In UTF-8, U+E000 starts with byte
    // EE, U+FF21 with EF and U+1F600 with F0, so the walk meets the last of them at the end. In
    // UTF-16, U+1F600 starts with the surrogate D83D, which is below E000, so among the seal's
    // keys it comes first.
    const QString app = sandbox().path(QStringLiteral("Sorted.app"));
    const QString r = app + QStringLiteral("/Contents/Resources/");
    const QString first = QStringLiteral("0.txt"), last = QStringLiteral("~end.txt");
    const QString astral = QStringLiteral("m/a\U0001F600.txt"), bmp = QStringLiteral("m/a\uE000.txt"), wide = QStringLiteral("m/a\uFF21.txt");
    QHash<QString, QByteArray> files;
    // Forty plain names in the same folder, m/00.txt to m/39.txt, so a search in the seal has to
    // pass over many entries before it gets to the unusual names, which sort after the digits in
    // either order.
    for (int i = 0; i < 40; ++i)
        files.insert(QStringLiteral("Resources/m/%1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray::number(i));
    // Each file contains its own name, so no two of them share a digest and a lookup that lands on
    // the neighbouring entry shows up as a modified file.
    for (const QString& name : {first, last, astral, bmp, wide})
        files.insert(QStringLiteral("Resources/") + name, name.toUtf8());
    // The damage is kept as a function and not done while the list is built, since each case needs
    // a newly made app to work on.
    struct Case {
        const char* name;
        std::function<void()> damage;
        QStringList details;
    };
    const auto modified = [&](const QString& name) { return QStringLiteral("file modified: ") + r + name; };
    const auto added = [&](const QString& name) { return QStringLiteral("file added: ") + r + name; };
    const auto missing = [&](const QString& name) { return QStringLiteral("file missing: ") + r + name; };
    // Serves for modified and for added files alike: writing to a sealed name changes it, writing
    // to a new name such as "!.txt" creates a file that the seal does not know.
    const auto change = [&](const QString& name) { writeFile(r + name, "changed"); };
    const auto remove = [&](const QString& name) { QFile::remove(r + name); };
    // The added names are chosen for their place: '!' is below '0', so "!.txt" comes before the
    // first entry, and "~~.txt" comes after "~end.txt" because '~' is above 'e'. In the combined
    // case the walk reports the modified and the added file, then the missing ones follow as
    // 0.txt, U+1F600, U+E000, which is the UTF-16 order of the keys.
    const QList<Case> cases{
        {"nothing", [] {}, {}},
        {"the first modified", [&] { change(first); }, {modified(first)}},
        {"the first missing", [&] { remove(first); }, {missing(first)}},
        {"one added before the first", [&] { change(QStringLiteral("!.txt")); }, {added(QStringLiteral("!.txt"))}},
        {"the last modified", [&] { change(last); }, {modified(last)}},
        {"the last missing", [&] { remove(last); }, {missing(last)}},
        {"one added after the last", [&] { change(QStringLiteral("~~.txt")); }, {added(QStringLiteral("~~.txt"))}},
        {"a name beyond U+FFFF modified", [&] { change(astral); }, {modified(astral)}},
        {"a name of U+E000 missing", [&] { remove(bmp); }, {missing(bmp)}},
        {"a name beside them added", [&] { change(QStringLiteral("m/a\U0001F601.txt")); }, {added(QStringLiteral("m/a\U0001F601.txt"))}},
        {"in every place at once",
         [&] {
             change(wide);
             remove(bmp);
             remove(first);
             change(QStringLiteral("~~.txt"));
             remove(astral);
         },
         {modified(wide), added(QStringLiteral("~~.txt")), missing(first), missing(astral), missing(bmp)}},
    };
    for (const Case& c : cases) {
        // Starts over for each case. Files added by an earlier case would otherwise be sealed as
        // part of the app by the next one, and would no longer count as added.
        QDir(app).removeRecursively();
        cstest::makeSignedApp(app, files);
        c.damage();
        const CodeCheck check = open(app).validate(0);
        EXPECT_EQ(check.status, c.details.isEmpty() ? 0 : errSecCSBadResource) << c.name;
        EXPECT_EQ(check.details, c.details) << c.name;
    }
}

// A pipe put where a sealed file was is a modified file: the check neither
// waits for a writer nor reads it as empty content that could match.
TEST_F(StaticCodeTest, PipeInPlaceOfASealedFileIsModified)
{
    const QString app = sandbox().path(QStringLiteral("Pipe.app"));
    // The empty file is the harder of the two: its sealed digest is that of no bytes at all, so a
    // reader that took a pipe without a writer for an empty file would find a match.
    cstest::makeSignedApp(app, {{QStringLiteral("Resources/empty.txt"), ""}});
    const QString resources = app + QStringLiteral("/Contents/Resources/");
    ASSERT_TRUE(open(app).validate(0).ok());
    for (const char* name : {"a.txt", "empty.txt"}) {
        SCOPED_TRACE(name);
        const QString path = resources + QString::fromLatin1(name);
        const QByteArray kept = readFile(path);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const CodeCheck changed = open(app).validate(0);
        EXPECT_EQ(changed.details, QStringList{QStringLiteral("file modified: ") + path});
        // The pipe has to go before the content is written back: an ordinary open for writing on a
        // pipe waits for a reader, and here there is none.
        ASSERT_TRUE(QFile::remove(path));
        writeFile(path, kept);
    }
}

// A pipe put where the code's own files stand (its Info.plist, executable
// or seal) fails the check at once: nothing writes to it, and a check that
// waited for a writer would never end.
TEST_F(StaticCodeTest, PipeInPlaceOfTheCodesOwnFilesFailsWithoutWaiting)
{
    const QString app = sandbox().path(QStringLiteral("OwnPipe.app"));
    cstest::makeSignedApp(app);
    ASSERT_TRUE(open(app).validate(0).ok());
    // These three are read in different ways from the resources: the executable and Info.plist may
    // already be needed to open the app, and the seal is needed before any resource can be
    // compared. Each is replaced in turn, with the others intact.
    for (const char* name : {"Info.plist", "MacOS/Tool", "_CodeSignature/CodeResources"}) {
        SCOPED_TRACE(name);
        const QString path = app + QStringLiteral("/Contents/") + QString::fromLatin1(name);
        const QByteArray kept = readFile(path);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // The check runs on a thread of its own because a thread blocked in opening a pipe cannot
        // be told to stop. Opening the app is part of the task, since that step may already read
        // the replaced file. A refusal to open counts as a failed check, just like a failed
        // validation.
        auto checked = std::async(std::launch::async, [&] {
            const auto code = StaticCode::createWithPath(app);
            return code ? code->validate(0).ok() : false;
        });
        bool waited = false;
        // The future returned by std::async waits for its task when it is destroyed, so simply
        // giving up after a timeout would still hang. The loop instead frees the blocked reader
        // and waits again, as often as the check runs into the pipe.
        while (checked.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let a check that waits for a writer go, so the case ends either way.
            waited = true;
            // With O_NONBLOCK this open fails at once if nobody has the pipe open for reading, so
            // the test thread can never get stuck itself. If a reader is waiting, the open
            // succeeds and releases it, and the close right after gives it an end of file.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        // The wait is judged apart from the result: a check that had to be released may well end
        // as invalid too, and would then look correct from its answer alone.
        EXPECT_FALSE(waited) << "the check waited for something to write to the pipe";
        EXPECT_FALSE(checked.get());
        ASSERT_TRUE(QFile::remove(path));
        writeFile(path, kept);
    }
    // All three files are back by now. A failure here means that a file was not restored properly,
    // and the results of the loop should then be doubted as well.
    EXPECT_TRUE(open(app).validate(0).ok());
}

// Goes through the files that the signature binds outside the resource list, and through two
// conditions that matter to strict validation alone. For both of those the same bundle is checked
// with flags 0 first, to show that the flag makes the difference.
TEST_F(StaticCodeTest, BoundFilesAndStrictChecks)
{
    const QString app = sandbox().path(QStringLiteral("Sample.app"));
    cstest::makeSignedApp(app);
    const QString plist = app + QStringLiteral("/Contents/Info.plist");
    // Swaps four letters for four others, so the plist keeps its length and remains readable; just
    // its hash differs from the one the directory holds. It has a status of its own, apart from
    // that of a changed resource.
    writeFile(plist, readFile(plist).replace("APPL", "BNDL"));
    EXPECT_EQ(open(app).validate(0).status, errSecCSInfoPlistFailed);

    // Accepts the changed Info.plist as the signed one, so the next checks start from a valid app
    // again.
    cstest::resealApp(app);
    writeFile(app + QStringLiteral("/stray.txt"), "outside Contents");
    EXPECT_TRUE(open(app).validate(0).ok());
    const CodeCheck strict = open(app).validate(csflags::kStrictValidate);
    EXPECT_EQ(strict.status, errSecCSUnsealedAppRoot);
    EXPECT_EQ(strict.message(), QStringLiteral("unsealed contents present in the bundle root"));
    QFile::remove(app + QStringLiteral("/stray.txt"));

    // Strict: the Info.plist must be a regular file, not a link to one.
    const QString aside = sandbox().path(QStringLiteral("Info.plist"));
    ASSERT_TRUE(QFile::rename(plist, aside));
    ASSERT_TRUE(QFile::link(aside, plist));
    // The plain check follows the link and reads the same bytes, so the hash still matches. What
    // strict validation objects to is the kind of file, not its content.
    EXPECT_TRUE(open(app).validate(0).ok());
    const CodeCheck linked = open(app).validate(csflags::kStrictValidate);
    EXPECT_EQ(linked.status, errSecCSRegularFile);
    EXPECT_EQ(linked.message(), QStringLiteral("the main executable or Info.plist must be a regular file (no symlinks, etc.)"));
    // The link has to be removed first, because QFile::rename does not replace an existing file.
    // Without the regular file back in place the last part of the test would start from a bundle
    // that is already altered.
    ASSERT_TRUE(QFile::remove(plist));
    ASSERT_TRUE(QFile::rename(aside, plist));

    // A seal changed after signing breaks the directory's binding of it.
    const QString seal = app + QStringLiteral("/Contents/_CodeSignature/CodeResources");
    writeFile(seal, readFile(seal).replace("<key>files</key>", "<key>files</key>"));
    QByteArray bytes = readFile(seal);
    bytes.append("\n");
    // One line end after the closing tag does not change what the property list says. It still has
    // to fail, since the directory holds a hash of the file's bytes and not of their meaning.
    writeFile(seal, bytes);
    EXPECT_EQ(open(app).validate(0).status, errSecCSSignatureFailed);
}

TEST_F(StaticCodeTest, NestedCodeIsCheckedByCdhashAndDeeply)
{
    const QString app = sandbox().path(QStringLiteral("Sample.app"));
    const QString helperPath = app + QStringLiteral("/Contents/MacOS/helper");
    // The helper is a signed Mach-O placed in Contents/MacOS, so the seal records it as nested
    // code by its cdhash and requirement, not by a digest of the whole file as it does for a
    // resource.
    cstest::makeSignedApp(app, {{QStringLiteral("MacOS/helper"), readFile(kxtest::fixture(QStringLiteral("macho/dylib-arm64-macos11.0")))}});
    const CodeCheck deep = open(app).validate(csflags::kCheckNestedCode);
    ASSERT_TRUE(deep.ok()) << deep.reason.toStdString();
    EXPECT_EQ(deep.validatedNested, QStringList{helperPath});

    // Replaced by other signed code: the recorded cdhash no longer matches.
    writeFile(helperPath, readFile(kxtest::fixture(QStringLiteral("macho/exe-arm64-macos11.0"))));
    CodeCheck check = open(app).validate(0);
    EXPECT_EQ(check.status, errSecCSBadNestedCode);
    EXPECT_EQ(check.message(), QStringLiteral("nested code is modified or invalid"));
    EXPECT_EQ(check.details, QStringList{QStringLiteral("In subcomponent: ") + helperPath});

    // Replaced by unsigned code.
    writeFile(helperPath, readFile(kxtest::fixture(QStringLiteral("macho/exe-x86_64-macos10.14"))));
    check = open(app).validate(0);
    // Still fails without the deep flag, but with another status than a replaced helper: code
    // without any signature has no cdhash to compare with the recorded one.
    EXPECT_EQ(check.status, errSecCSUnsigned);
    EXPECT_EQ(check.details, QStringList{QStringLiteral("In subcomponent: ") + helperPath});

    // Same cdhash but broken pages: only the deep check sees it.
    writeFile(helperPath, readFile(kxtest::fixture(QStringLiteral("macho/dylib-arm64-macos11.0"))));
    EXPECT_TRUE(open(app).validate(0).ok());
    // The cdhash is a hash of the code directory, and this byte lies in the code that the
    // directory describes. The directory and its cdhash stay the same, so the shallow check has
    // nothing to notice. The deep check hashes the helper's pages and finds the difference.
    flipByte(helperPath, 2000);
    EXPECT_TRUE(open(app).validate(0).ok());
    check = open(app).validate(csflags::kCheckNestedCode);
    EXPECT_EQ(check.status, errSecCSSignatureFailed);
    // The outer line comes first: the path of the nested item, then the details of the item's own
    // check. A reader can thus follow the lines from the app inwards.
    EXPECT_EQ(check.details, (QStringList{QStringLiteral("In subcomponent: ") + helperPath, QStringLiteral("In architecture: arm64")}));
}

// The requirement a seal records for nested code is evaluated against that
// code, with and without the deep check: one it does not satisfy fails as
// nested code that is modified or invalid, one that cannot be read fails the
// seal, whatever the requirement's text.
TEST_F(StaticCodeTest, RecordedRequirementOfNestedCodeIsEvaluated)
{
    const QString app = sandbox().path(QStringLiteral("Sample.app"));
    const QString helperPath = app + QStringLiteral("/Contents/MacOS/helper");
    cstest::makeSignedApp(app, {{QStringLiteral("MacOS/helper"), readFile(kxtest::fixture(QStringLiteral("macho/dylib-arm64-macos11.0")))}});
    // Identifier and cdhash are read from the helper as it stands inside the app, so the
    // requirements built from them below are sure to describe the code that will be judged.
    const StaticCode helper = open(helperPath);
    const QString identifier = helper.signingInformation().identifier;
    const QString cdhash = QString::fromLatin1(helper.cdhash().toHex());
    const QString sealPath = app + QStringLiteral("/Contents/_CodeSignature/CodeResources");
    const QByteArray sealed = readFile(sealPath);

    // The second entry is true of the helper but worded differently from the helper's own
    // requirement, so comparing texts would wrongly refuse it. In the fourth the cdhash is right,
    // yet the helper is signed without certificates and cannot meet the anchor. The last is not a
    // complete requirement, and is reported as a fault of the seal instead of the helper.
    const struct {
        const char* name;
        QString requirement;
        OSStatus status;
    } cases[] = {
        {"the recorded cdhash", QStringLiteral("cdhash H\"%1\"").arg(cdhash), 0},
        {"its identifier, other text than its own requirement", QStringLiteral("identifier \"%1\"").arg(identifier), 0},
        {"another identifier", QStringLiteral("identifier \"com.example.other\""), errSecCSBadNestedCode},
        {"its cdhash and an anchor it lacks", QStringLiteral("cdhash H\"%1\" and anchor apple generic").arg(cdhash), errSecCSBadNestedCode},
        {"never", QStringLiteral("never"), errSecCSBadNestedCode},
        {"text that is no requirement", QStringLiteral("identifier"), errSecCSResourcesInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parses the original bytes anew for each case, so the requirement written by one case
        // never carries over to the next.
        auto seal = CodeResources::parse(sealed);
        ASSERT_TRUE(seal);
        ASSERT_TRUE(seal->files2.contains(QStringLiteral("MacOS/helper")));
        seal->files2[QStringLiteral("MacOS/helper")].requirement = c.requirement;
        // The app signed again over the changed seal.
        cstest::SignOptions options;
        // The default identifier of the options is another one, so it is set to the app's own.
        // Nested requirement apart, the re-signed app should be as the fixture made it, or a
        // failure could have a second cause.
        options.identifier = "com.example.app";
        options.external.insert(1, readFile(app + QStringLiteral("/Contents/Info.plist")));
        options.external.insert(3, seal->serialize());
        // The file gets the very bytes that were put in slot 3, taken back out of the options.
        // Serializing a second time would make the test depend on both results being identical,
        // byte for byte.
        writeFile(sealPath, options.external.value(3));
        const QString executable = app + QStringLiteral("/Contents/MacOS/Tool");
        // The changed seal would break the signature made over the old one, and the check would
        // stop there. Signing the executable again over the new seal lets validation get as far as
        // the recorded requirement.
        writeFile(executable, cstest::resignMachO(readFile(executable), options));

        for (const std::uint32_t flags : {0u, csflags::kCheckNestedCode | csflags::kStrictValidate}) {
            const CodeCheck check = open(app).validate(flags);
            EXPECT_EQ(check.status, c.status) << flags << " " << check.reason.toStdString();
            if (c.status != 0) {
                // Even for the requirement that cannot be read, the detail names the nested item
                // it was recorded for, so the entry can be found in the seal.
                EXPECT_EQ(check.details, QStringList{QStringLiteral("In subcomponent: ") + helperPath});
            }
        }
    }
}

// Nested items are checked several at once; what is reported stays what a
// walk in order meets: every item validated in walk order, and of two broken
// items the first.
TEST_F(StaticCodeTest, ManyNestedItemsKeepTheWalkOrder)
{
    const QString app = sandbox().path(QStringLiteral("Many.app"));
    QHash<QString, QByteArray> helpers;
    QStringList paths;
    // Two digits keep the names in number order, helper00 to helper11, so that `paths` can be
    // compared directly with the order in which validation reports them.
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("MacOS/helper%1").arg(i, 2, 10, QLatin1Char('0'));
        helpers.insert(name, readFile(kxtest::fixture(QStringLiteral("macho/dylib-arm64-macos11.0"))));
        paths << app + QStringLiteral("/Contents/") + name;
    }
    cstest::makeSignedApp(app, helpers);
    const CodeCheck deep = open(app).validate(csflags::kCheckNestedCode);
    ASSERT_TRUE(deep.ok()) << deep.reason.toStdString();
    EXPECT_EQ(deep.validatedNested, paths);

    // The later item is damaged first and in another way: helper09 becomes unsigned, helper03
    // becomes other signed code. The status then tells which of them was reported. A bad nested
    // code status belongs to helper03, an unsigned status would mean that helper09 won because it
    // was finished sooner.
    writeFile(paths[9], readFile(kxtest::fixture(QStringLiteral("macho/exe-x86_64-macos10.14"))));
    writeFile(paths[3], readFile(kxtest::fixture(QStringLiteral("macho/exe-arm64-macos11.0"))));
    const CodeCheck check = open(app).validate(csflags::kCheckNestedCode);
    EXPECT_EQ(check.status, errSecCSBadNestedCode);
    EXPECT_EQ(check.details, QStringList{QStringLiteral("In subcomponent: ") + paths[3]});
}

// The items of a bundle are checked several at once; what the check finds
// and how it words it must be what one thread finds: damage in one subtree or
// several, to resources, links and nested code, reported in walk order.
TEST_F(StaticCodeTest, DamageInAnySubtreeIsReportedAlikeWithOneWorkerOrSeveral)
{
    const QString app = sandbox().path(QStringLiteral("Many.app"));
    const QString contents = app + QStringLiteral("/Contents/");
    QHash<QString, QByteArray> files;
    // Each group has three subfolders by i % 3, so r13.txt is in folder 1 and r05.txt in folder 2.
    // The cases below rely on this: a wrong folder would create an added file instead of modifying
    // a sealed one.
    for (const char* group : {"a", "b", "c"})
        for (int i = 0; i < 40; ++i)
            files.insert(QStringLiteral("Resources/%1/%2/r%3.txt").arg(QLatin1String(group)).arg(i % 3).arg(i, 2, 10, QLatin1Char('0')),
                         QByteArray(1 + i * 13, char('a' + i % 26)));
    // Files in an .lproj folder are optional under the default rules, so this one may disappear
    // without the check failing. One of the cases uses it to tell optional from required files.
    files.insert(QStringLiteral("Resources/en.lproj/Local.strings"), "\"a\" = \"b\";\n");
    QStringList helpers;
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("MacOS/helper%1").arg(i);
        files.insert(name, readFile(kxtest::fixture(QStringLiteral("macho/dylib-arm64-macos11.0"))));
        helpers << contents + name;
    }
    // Builds the undamaged app for one case. The fixture cannot make links, so the link is added
    // after signing and the app has to be sealed again; otherwise the link would be reported as an
    // added file in each case. From Resources/b its target leads to Resources/a.txt.
    const auto fresh = [&] {
        QDir(app).removeRecursively();
        cstest::makeSignedApp(app, files);
        ASSERT_TRUE(QFile::link(QStringLiteral("../a.txt"), contents + QStringLiteral("Resources/b/link")));
        cstest::resealApp(app);
    };
    const QString other = kxtest::fixture(QStringLiteral("macho/exe-arm64-macos11.0"));
    const QString unsignedCode = kxtest::fixture(QStringLiteral("macho/exe-x86_64-macos10.14"));
    struct Case {
        const char* name;
        std::function<void()> damage;
        int status;
        QStringList details;
    };
    const QString r = contents + QStringLiteral("Resources/");
    const QList<Case> cases{
        {"nothing", [] {}, 0, {}},
        {"an optional file missing", [&] { QFile::remove(r + QStringLiteral("en.lproj/Local.strings")); }, 0, {}},
        {"modified in one subtree", [&] { writeFile(r + QStringLiteral("b/1/r13.txt"), "changed"); },
         errSecCSBadResource, {QStringLiteral("file modified: ") + r + QStringLiteral("b/1/r13.txt")}},
        {"missing in one subtree", [&] { QFile::remove(r + QStringLiteral("c/2/r05.txt")); },
         errSecCSBadResource, {QStringLiteral("file missing: ") + r + QStringLiteral("c/2/r05.txt")}},
        {"added in a new subtree", [&] { writeFile(r + QStringLiteral("d/new.txt"), "new"); },
         errSecCSBadResource, {QStringLiteral("file added: ") + r + QStringLiteral("d/new.txt")}},
        {"a link retargeted",
         [&] {
             QFile::remove(r + QStringLiteral("b/link"));
             // The old link is removed first because QFile::link does not replace an existing
             // file. The new target leads to Contents/a.txt, still within the bundle, so the link
             // is at fault for differing from the sealed target and not for leaving the bundle.
             QFile::link(QStringLiteral("../../a.txt"), r + QStringLiteral("b/link"));
         },
         errSecCSBadResource, {QStringLiteral("file modified: ") + r + QStringLiteral("b/link")}},
        {"damage in every subtree",
         [&] {
             // Five changes over three groups, made in no particular order. The report has to sort
             // them by the walk: folder a with r38a.txt, then the file a.txt, then b and c, and
             // after these the missing r00.txt. The 40 bytes of 'z' replace 40 bytes of 'd', so
             // that change is visible to the digest alone.
             QFile::remove(r + QStringLiteral("a/0/r00.txt"));
             writeFile(r + QStringLiteral("c/1/r22.txt"), "changed");
             writeFile(r + QStringLiteral("a/2/r38a.txt"), "new");
             writeFile(r + QStringLiteral("b/0/r03.txt"), QByteArray(1 + 3 * 13, 'z'));   // same size, other bytes
             writeFile(r + QStringLiteral("a.txt"), "changed");
         },
         errSecCSBadResource,
         {QStringLiteral("file added: ") + r + QStringLiteral("a/2/r38a.txt"), QStringLiteral("file modified: ") + r + QStringLiteral("a.txt"),
          QStringLiteral("file modified: ") + r + QStringLiteral("b/0/r03.txt"), QStringLiteral("file modified: ") + r + QStringLiteral("c/1/r22.txt"),
          QStringLiteral("file missing: ") + r + QStringLiteral("a/0/r00.txt")}},
        {"nested code replaced, and a resource",
         [&] {
             // A damaged nested item takes precedence over a damaged resource: the expected
             // details name the helper and say nothing about r01.txt, which was changed as well.
             writeFile(helpers[2], readFile(other));
             writeFile(r + QStringLiteral("a/1/r01.txt"), "changed");
         },
         errSecCSBadNestedCode, {QStringLiteral("In subcomponent: ") + helpers[2]}},
        {"two nested items damaged",
         [&] {
             // Again the later item is named first, so the order of the writes cannot explain the
             // result. helper1 comes first in the walk, and its lack of a signature decides the
             // status.
             writeFile(helpers[3], readFile(other));
             writeFile(helpers[1], readFile(unsignedCode));
         },
         errSecCSUnsigned, {QStringLiteral("In subcomponent: ") + helpers[1]}},
        {"nested code's pages damaged",
         [&] { flipByte(helpers[0], 2000); },
         errSecCSSignatureFailed, {QStringLiteral("In subcomponent: ") + helpers[0], QStringLiteral("In architecture: arm64")}},
    };
    for (const Case& c : cases) {
        fresh();
        c.damage();
        QList<CodeCheck> checks;
        // Both counts judge the same damaged app without rebuilding it between them, so any
        // difference in the results must come from how the work was divided.
        for (const unsigned workers : {1u, 6u}) {
            const kx::WorkerCountForTests count(workers);
            checks.append(open(app).validate(csflags::kCheckNestedCode | csflags::kRestrictSymlinks));
        }
        for (const CodeCheck& check : std::as_const(checks)) {
            EXPECT_EQ(check.status, c.status) << c.name;
            EXPECT_EQ(check.details, c.details) << c.name;
        }
        // The table has no expected text for the reason, so the two runs are compared with each
        // other. The same is done for the list of validated items, which is compared with the
        // helpers just for the cases that pass, as a failing check may have got through a part of
        // them.
        EXPECT_EQ(checks[0].reason, checks[1].reason) << c.name;
        EXPECT_EQ(checks[0].validatedNested, checks[1].validatedNested) << c.name;
        if (c.status == 0) {
            EXPECT_EQ(checks[0].validatedNested, helpers) << c.name;
        }
    }
}

// Nested code has to be signed from the inside out: the app's seal records the framework's cdhash,
// so the framework must have its final signature before the app is sealed.
TEST_F(StaticCodeTest, FrameworkSignedBeforeItsAppNestsAndTheReverseFails)
{
    const QString app = sandbox().path(QStringLiteral("Sample.app"));
    const QString framework = app + QStringLiteral("/Contents/Frameworks/Kit.framework");
    cstest::makeSignedFramework(framework);
    const StaticCode kit = open(framework);
    EXPECT_EQ(kit.bundleShape(), BundleShape::Framework);
    EXPECT_EQ(kit.signingInformation().format, QStringLiteral("bundle with Mach-O thin (arm64)"));
    const CodeCheck alone = kit.validate(csflags::kStrictValidate);
    ASSERT_TRUE(alone.ok()) << alone.reason.toStdString();

    // Written around the framework that is already in Contents/Frameworks, so that sealing the app
    // finds it there and records it as nested code.
    cstest::makeSignedApp(app);
    const CodeCheck inOrder = open(app).validate(csflags::kCheckNestedCode | csflags::kStrictValidate);
    ASSERT_TRUE(inOrder.ok()) << inOrder.reason.toStdString();
    EXPECT_EQ(inOrder.validatedNested, QStringList{framework});

    // Re-signing the framework after its app breaks the app's record of it.
    cstest::makeSignedFramework(framework, "other data\n");
    EXPECT_TRUE(open(framework).validate(csflags::kStrictValidate).ok());
    CodeCheck check = open(app).validate(csflags::kCheckNestedCode);
    EXPECT_EQ(check.status, errSecCSBadNestedCode);
    EXPECT_EQ(check.details, QStringList{QStringLiteral("In subcomponent: ") + framework});

    // A changed framework resource shows through the app with --deep.
    cstest::makeSignedFramework(framework);
    cstest::resealApp(app);
    // This time the framework is not signed again. Its cdhash still matches the app's record, so
    // the change has to be found by the deep check in the framework's own seal. The reported path
    // goes through Versions/A, not through the links in the framework's root.
    writeFile(framework + QStringLiteral("/Versions/A/Resources/data.txt"), "changed\n");
    check = open(app).validate(csflags::kCheckNestedCode);
    EXPECT_EQ(check.status, errSecCSBadResource);
    EXPECT_EQ(check.details, (QStringList{QStringLiteral("In subcomponent: ") + framework,
                                          QStringLiteral("file modified: ") + framework + QStringLiteral("/Versions/A/Resources/data.txt")}));
    cstest::writeFile(framework + QStringLiteral("/Versions/A/Resources/data.txt"), "data\n");

    // Strict: stray content in the framework's root.
    writeFile(framework + QStringLiteral("/stray"), "x");
    check = open(app).validate(csflags::kCheckNestedCode | csflags::kStrictValidate);
    EXPECT_EQ(check.status, errSecCSUnsealedFrameworkRoot);
    EXPECT_EQ(check.message(), QStringLiteral("unsealed contents present in the root directory of an embedded framework"));
}

TEST_F(StaticCodeTest, CmsSignatureGivesChainTimesAndTeam)
{
    cstest::installKitRoot();
    const QString app = sandbox().path(QStringLiteral("Signed.app"));
    // The team given here agrees with the one in the certificate's name, which validation
    // requires. The last argument asks for a Developer ID requirement, so the designated
    // requirement below depends on the chain as well as the identifier.
    cstest::makeSignedApp(app, {}, developerId(), QByteArray(kxtest::kFixtureTeamID), true);
    const StaticCode code = open(app);
    const CodeCheck check = code.validate(csflags::kStrictValidate);
    ASSERT_TRUE(check.ok()) << check.reason.toStdString();
    const SigningInformation info = code.signingInformation();
    EXPECT_EQ(info.teamIdentifier, QString::fromLatin1(kxtest::kFixtureTeamID));
    // An assertion, because the next lines index the list up to 2. The order is from the signer
    // upwards: leaf, intermediate, root.
    ASSERT_EQ(info.certificates.size(), 3);
    EXPECT_EQ(info.certificates[0].subjectSummary(), QStringLiteral("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)"));
    EXPECT_EQ(info.certificates[1].subjectSummary(), QStringLiteral("Developer ID Certification Authority"));
    EXPECT_EQ(info.certificates[2].subjectSummary(), QStringLiteral("Kestrix Test Root CA"));
    ASSERT_TRUE(info.signingTime);
    EXPECT_EQ(*info.signingTime, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
    // The signer's own claim of a time and the time from an authority are separate values. This
    // signature has just the first, so the second stays unset and its key is left out of the
    // dictionary altogether.
    EXPECT_FALSE(info.timestamp);
    EXPECT_TRUE(info.requirementsText.startsWith(QStringLiteral("designated => identifier \"com.example.app\" and anchor apple generic")));
    EXPECT_TRUE(code.checkDesignatedRequirement().ok());
    const auto dictionary = info.toDictionary();
    EXPECT_TRUE(dictionary->containsKey(QStringLiteral("certificates")));
    EXPECT_TRUE(dictionary->containsKey(QStringLiteral("signing-time")));
    EXPECT_FALSE(dictionary->containsKey(QStringLiteral("signing-timestamp")));

    // Without the root among the system's anchors the Developer ID requirement fails, the signature does not.
    QDir(QString::fromLocal8Bit(qgetenv("KX_ROOT")) + QStringLiteral("/System/Library/Keychains")).removeRecursively();
    // A signature is valid if it matches the code and the certificate that made it, whoever issued
    // that certificate. Trust in the root matters to the requirement, which names an anchor, so
    // the two checks give different answers from here on.
    EXPECT_TRUE(open(app).validate(0).ok());
    EXPECT_EQ(open(app).checkDesignatedRequirement().status, errSecCSReqFailed);
}

// A check gathers the plists, the ticket and the chain only for a
// requirement that reads them: each part is still read when one is named,
// wherever it sits in the expression.
TEST_F(StaticCodeTest, ExplicitRequirementsReadEachPartTheyName)
{
    cstest::installKitRoot();
    const QString app = sandbox().path(QStringLiteral("Signed.app"));
    cstest::makeSignedApp(app, {}, developerId(), QByteArray(kxtest::kFixtureTeamID), true);
    cstest::SignOptions options;
    // The app has no entitlements and the tool has no certificates or Info.plist of a bundle, so
    // the two together cover the parts that a requirement can read.
    options.entitlementsXml = QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                                         "\t<key>com.example.allowed</key>\n\t<true/>\n</dict>\n</plist>\n");
    const QString tool = sandbox().path(QStringLiteral("tool"));
    writeFile(tool, cstest::resignMachO(readFile(kxtest::fixture(QStringLiteral("macho/exe-arm64-macos11.0"))), options));

    struct Case {
        const char* path;
        const char* requirement;
        bool met;
    };
    // In the "or" cases the left side is false, so the result hangs on a part that is named later
    // in the expression. A check that looked just at the first term when deciding what to gather
    // would fail them. "notarized" must be false here, since no ticket has been stapled yet.
    const Case cases[] = {
        {"app", "info [CFBundleIdentifier] = \"com.example.app\"", true},
        {"app", "info [CFBundleIdentifier] = \"com.example.other\"", false},
        {"app", "identifier \"com.example.app\" and info [CFBundleIdentifier] = \"com.example.app\"", true},
        {"app", "info [CFBundleIdentifier] = \"com.example.other\" or anchor apple generic", true},
        {"app", "anchor apple generic and certificate leaf [subject.OU] = A1B2C3D4E5", true},
        {"app", "certificate leaf [subject.OU] = Z9Y8X7W6V5", false},
        {"app", "notarized", false},
        {"tool", "entitlement [\"com.example.allowed\"] exists", true},
        {"tool", "entitlement [\"com.example.other\"] exists", false},
        {"tool", "identifier \"com.example.other\" or entitlement [\"com.example.allowed\"] exists", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requirement);
        auto requirement = RequirementCompiler::compile(QString::fromLatin1(c.requirement));
        ASSERT_TRUE(requirement) << requirement.error().toStdString();
        const StaticCode code = open(QString::fromLatin1(c.path) == QStringLiteral("app") ? app : tool);
        const CodeCheck met = code.checkRequirement(*requirement);
        EXPECT_EQ(met.ok(), c.met) << met.reason.toStdString();
        if (!c.met) {
            // The status is compared too, so a part that could not be read cannot pass for a
            // requirement that was read and found unmet.
            EXPECT_EQ(met.status, errSecCSReqFailed);
        }
    }

    // A stapled ticket for the app's cdhash satisfies "notarized", alone or within.
    const StaticCode signedApp = open(app);
    // The ticket names code by its cdhash, so it is made from the signed app and has to come after
    // signing: a new signature would give another cdhash, and the ticket would no longer apply.
    auto ticket = NotarizationTicket::sign({signedApp.cdhash()}, QDateTime::currentDateTimeUtc(), notaryIdentity());
    ASSERT_TRUE(ticket) << ticket.error().toStdString();
    ASSERT_TRUE(NotarizationTicket::staple(app, *ticket));
    for (const char* text : {"notarized", "identifier \"com.example.other\" or (anchor apple generic and notarized)"}) {
        SCOPED_TRACE(text);
        auto requirement = RequirementCompiler::compile(QString::fromLatin1(text));
        ASSERT_TRUE(requirement) << requirement.error().toStdString();
        EXPECT_TRUE(open(app).checkRequirement(*requirement).ok());
    }
}

// The anchors are kept between checks: a change of the user's trust settings
// or of the roots must still be seen by the very next check.
TEST_F(StaticCodeTest, AnchorsFollowTrustSettingsAndRootsBetweenChecks)
{
    cstest::installKitRoot();
    const QString app = sandbox().path(QStringLiteral("Signed.app"));
    cstest::makeSignedApp(app, {}, developerId(), QByteArray(kxtest::kFixtureTeamID), true);
    auto root = kx::security::Certificate::fromFile(cstest::kitFile(QStringLiteral("root-ca.pem")));
    ASSERT_TRUE(root);
    // One object is kept for the whole test. A result remembered inside it, and not just in the
    // shared anchors, would therefore also be noticed when the settings change.
    const StaticCode code = open(app);
    EXPECT_TRUE(code.checkDesignatedRequirement().ok());
    ASSERT_EQ(kx::security::TrustSettings::set(*root, kx::security::TrustSettings::Setting::Deny), kx::security::errSecSuccess);
    EXPECT_EQ(code.checkDesignatedRequirement().status, errSecCSReqFailed);
    // Takes the denial back, so the root counts as a system anchor again. This has to happen
    // before the root's file is removed, or the next failure could be due to either cause.
    ASSERT_EQ(kx::security::TrustSettings::set(*root, kx::security::TrustSettings::Setting::Unspecified), kx::security::errSecSuccess);
    EXPECT_TRUE(code.checkDesignatedRequirement().ok());
    QFile::remove(QString::fromLocal8Bit(qgetenv("KX_ROOT")) + QStringLiteral("/System/Library/Keychains/SystemRootCertificates.keychain/root-ca.pem"));
    EXPECT_EQ(code.checkDesignatedRequirement().status, errSecCSReqFailed);
    cstest::installKitRoot();
    EXPECT_TRUE(code.checkDesignatedRequirement().ok());

    // Inside one check (a deep one judges a chain per nested item) the anchors
    // are read once; the check after it sees the change.
    {
        // While this object lives the anchors that were read stay in use. The first check inside
        // it makes sure they have been read before the setting changes, so the second one still
        // passes with the root denied. The braces end the scope, and the check after them sees the
        // denial.
        const kx::codesign::CodeAnchors::Scope oneCheck;
        EXPECT_TRUE(code.checkDesignatedRequirement().ok());
        ASSERT_EQ(kx::security::TrustSettings::set(*root, kx::security::TrustSettings::Setting::Deny), kx::security::errSecSuccess);
        EXPECT_TRUE(code.checkDesignatedRequirement().ok());
    }
    EXPECT_EQ(code.checkDesignatedRequirement().status, errSecCSReqFailed);
    // The denial is stored in the user's settings, so it is withdrawn again, and the last check
    // confirms that nothing from the scope remains in effect.
    ASSERT_EQ(kx::security::TrustSettings::set(*root, kx::security::TrustSettings::Setting::Unspecified), kx::security::errSecSuccess);
    EXPECT_TRUE(code.checkDesignatedRequirement().ok());
}

TEST_F(StaticCodeTest, TimestampTokenTimeIsKeptApartFromTheSignersTime)
{
    const QString app = sandbox().path(QStringLiteral("Stamped.app"));
    cstest::makeSignedApp(app, {}, developerId(true), QByteArray(kxtest::kFixtureTeamID));
    const StaticCode code = open(app);
    const CodeCheck check = code.validate(0);
    ASSERT_TRUE(check.ok()) << check.reason.toStdString();
    const SigningInformation info = code.signingInformation();
    ASSERT_TRUE(info.timestamp && info.signingTime);
    // The kit's token is dated five seconds after the signing time. With equal times the test
    // could not tell whether the two values were mixed up.
    EXPECT_EQ(*info.timestamp, info.signingTime->addSecs(5));
}

// Each fault gets the status that fits it: a team that contradicts the certificate, a certificate
// past its end, and content that is not what was signed. The app is signed again between the first
// two, so each check meets a single fault.
TEST_F(StaticCodeTest, CmsFaultsFailTheSignature)
{
    const QString app = sandbox().path(QStringLiteral("Signed.app"));
    // A team that is not the certificate's.
    cstest::makeSignedApp(app, {}, developerId(), QByteArray("ZZZZZZZZZZ"));
    EXPECT_EQ(open(app).validate(0).status, errSecCSBadTeamIdentifier);
    // An expired certificate with no time-stamp to vouch for the signing time.
    cstest::CmsSigner expired = developerId();
    expired.certificate = QStringLiteral("expired");
    cstest::resealApp(app, expired, QByteArray(kxtest::kFixtureTeamID));
    EXPECT_EQ(open(app).validate(0).status, CSSMERR_TP_CERT_EXPIRED);
    // A CMS that signs other content.
    const QByteArray other = cstest::makeCms("not the directory", {}, {}, developerId());
    auto reader = CmsReader::parse(other);
    ASSERT_TRUE(reader);
    // The CMS is detached, so it does not carry the content and the caller has to supply it. Both
    // answers are checked: refusing the wrong text means little unless the right one is accepted.
    EXPECT_FALSE(reader->verifyContent("the directory"));
    EXPECT_TRUE(reader->verifyContent("not the directory"));
    EXPECT_FALSE(CmsReader::parse(QByteArray("\x30\x03\x02\x01\x01", 5)));
}

// Signatures carrying the same certificates share one decoding of each, the
// time-stamp authority's included; what is read and checked is unchanged, and
// padding after the signature (as code signatures store it) is ignored.
TEST_F(StaticCodeTest, CarriedCertificatesAreDecodedOncePerProcess)
{
    const QByteArray first = cstest::makeCms("first directory", {}, {}, developerId(true));
    const QByteArray second = cstest::makeCms("second directory", {}, {}, developerId(true)) + QByteArray(64, '\0');
    auto a = CmsReader::parse(first);
    auto b = CmsReader::parse(second);
    ASSERT_TRUE(a && b);
    // The time-stamp authority's certificate is not in this count, although both signatures have a
    // token. The list holds the signer's leaf, intermediate and root.
    ASSERT_EQ(a->certificates().size(), 3);
    ASSERT_EQ(b->certificates().size(), 3);
    // Compares the addresses of the decoded certificates, not their content. Equal bytes would
    // prove nothing here, as two separate decodings of one certificate are equal as well.
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(a->certificates()[i].x509(), b->certificates()[i].x509()) << i;
    EXPECT_EQ(a->signer().subjectSummary(), QStringLiteral("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)"));
    EXPECT_TRUE(a->verifyContent("first directory"));
    // Sharing the certificates must not lead to sharing results: each signature accepts its own
    // content, and the first still refuses the second's.
    EXPECT_FALSE(a->verifyContent("second directory"));
    EXPECT_TRUE(b->verifyContent("second directory"));
    EXPECT_TRUE(a->verifyTimestamp());
    EXPECT_TRUE(b->verifyTimestamp());
    ASSERT_TRUE(a->timestamp());
}

// A time-stamp token taken from another signature's CMS: its own signature
// verifies, its imprint is of the other signature, so the stamp must fail.
TEST_F(StaticCodeTest, TimestampOfAnotherSignatureFailsItsImprint)
{
    const QByteArray first = cstest::makeCms("first directory", {}, {}, developerId(true));
    const QByteArray second = cstest::makeCms("second directory", {}, {}, developerId(true));
    // The decoder moves the pointer it is given past what it has read, so it gets a local copy.
    // The result belongs to the caller and is freed below, after the graft has been encoded.
    const auto decode = [](const QByteArray& der) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
        return d2i_CMS_ContentInfo(nullptr, &p, der.size());
    };
    CMS_ContentInfo* target = decode(first);
    CMS_ContentInfo* donor = decode(second);
    ASSERT_TRUE(target && donor);
    // The get0 calls return pointers into the message without passing on ownership. They must not
    // be freed, and they are valid just as long as `target` and `donor` are.
    CMS_SignerInfo* targetSigner = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(target), 0);
    CMS_SignerInfo* donorSigner = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(donor), 0);
    const int at = CMS_unsigned_get_attr_by_NID(targetSigner, NID_id_smime_aa_timeStampToken, -1);
    const int donorAt = CMS_unsigned_get_attr_by_NID(donorSigner, NID_id_smime_aa_timeStampToken, -1);
    ASSERT_GE(at, 0);
    ASSERT_GE(donorAt, 0);
    // Deleting hands the removed attribute to the caller, so it is freed here. It has to go before
    // the other is added, so that the signer ends up with exactly one token.
    X509_ATTRIBUTE_free(CMS_unsigned_delete_attr(targetSigner, at));
    // The add1 call stores a copy of the donor's attribute, which is why both messages can be
    // freed separately further down.
    ASSERT_EQ(CMS_unsigned_add1_attr(targetSigner, CMS_unsigned_get_attr(donorSigner, donorAt)), 1);
    // A null pointer asks the encoder to allocate the output itself. The bytes are copied into
    // `grafted` before OPENSSL_free releases that memory.
    unsigned char* out = nullptr;
    const int length = i2d_CMS_ContentInfo(target, &out);
    ASSERT_GT(length, 0);
    const QByteArray grafted(reinterpret_cast<const char*>(out), length);
    OPENSSL_free(out);
    CMS_ContentInfo_free(target);
    CMS_ContentInfo_free(donor);

    // The honest pair first, read in the same process: nothing of theirs may answer for the graft.
    auto honest = CmsReader::parse(first);
    auto donorReader = CmsReader::parse(second);
    ASSERT_TRUE(honest && donorReader);
    EXPECT_TRUE(honest->verifyTimestamp());
    EXPECT_TRUE(donorReader->verifyTimestamp());
    auto reader = CmsReader::parse(grafted);
    ASSERT_TRUE(reader);
    // The token sits among the unsigned attributes, which the signer's signature does not cover.
    // Exchanging it leaves the signature over the content intact, so nothing but the comparison of
    // the token's imprint with this signature can reveal the exchange.
    EXPECT_TRUE(reader->verifyContent("first directory"));
    const auto stamp = reader->verifyTimestamp();
    ASSERT_FALSE(stamp);
    EXPECT_EQ(stamp.error(), QStringLiteral("the time-stamp token is for another signature"));
}

// The cdhash list is read by a fast path for the layout signers write; any
// other text must read as the general property-list reader reads it.
TEST_F(StaticCodeTest, CdhashListReadsAsTheGeneralReaderReadsIt)
{
    // The reference that the fast path is measured against. It gives no list at all if the text
    // does not parse, if there is no array under "cdhashes", or if a single member is not data. An
    // empty array is different: it gives an empty list.
    const auto general = [](const QByteArray& plist) -> std::optional<QList<QByteArray>> {
        auto read = kx::ns::PropertyListSerialization::propertyListWithData(plist);
        if (!read)
            return std::nullopt;
        const auto dictionary = kx::ns::refCast<kx::ns::Dictionary>(*read);
        const auto list = dictionary ? kx::ns::refCast<kx::ns::Array>(dictionary->objectForKey(QStringLiteral("cdhashes"))) : nullptr;
        if (!list)
            return std::nullopt;
        QList<QByteArray> hashes;
        for (std::uint64_t i = 0; i < list->count(); ++i) {
            const auto data = kx::ns::refCast<kx::ns::Data>(list->objectAtIndex(i));
            if (!data)
                return std::nullopt;
            hashes.append(data->bytes());
        }
        return hashes;
    };
    const QByteArray one = QByteArray::fromHex("00112233445566778899aabbccddeeff01234567");
    const QByteArray two = QByteArray::fromHex("ffeeddccbbaa99887766554433221100fedcba98");
    const QByteArray canonical = CmsSigner::cdhashesPlist({one, two});
    // Works on a copy and replaces all occurrences, so with two hashes in the list both of their
    // data elements change. The variants built from `oneText` change just the first hash.
    const auto replaced = [&](const char* from, const char* to) { return QByteArray(canonical).replace(from, to); };
    const QByteArray oneText = one.toBase64();
    struct Case {
        const char* name;
        QByteArray plist;
    };
    // The damaged forms are not marked as valid or invalid; the general reader decides. Twenty
    // bytes make 28 base64 letters, the last of them one '='. Taking it off gives the unpadded
    // form. Ending in "B=" sets a bit that belongs to no byte, because the three letters of that
    // last group hold 18 bits for 16 bits of data.
    const QList<Case> cases{
        {"as signed", canonical},
        {"no hashes", CmsSigner::cdhashesPlist({})},
        {"an empty hash", CmsSigner::cdhashesPlist({QByteArray()})},
        {"a hash of odd length", CmsSigner::cdhashesPlist({QByteArray("\x01\x02", 2), QByteArray("\x03", 1)})},
        {"CRLF line ends", replaced("\n", "\r\n")},
        {"spaces for tabs", replaced("\t", "  ")},
        {"data on one line", replaced("<data>\n\t\t", "<data>").replace("\n\t\t</data>", "</data>")},
        {"base64 broken by a line end", QByteArray(canonical).replace(oneText, oneText.left(8) + "\n" + oneText.mid(8))},
        {"base64 without its padding", QByteArray(canonical).replace(oneText, oneText.chopped(1))},
        {"base64 with stray bits", QByteArray(canonical).replace(oneText, oneText.chopped(2) + "B=")},
        {"a bad base64 letter", QByteArray(canonical).replace(oneText, "!" + oneText.mid(1))},
        {"a string for data", replaced("<data>", "<string>").replace("</data>", "</string>")},
        {"another key", replaced("<key>cdhashes</key>", "<key>other</key>")},
        {"no declaration", canonical.mid(canonical.indexOf("<plist"))},
        {"cut short", canonical.chopped(9)},
        {"a trailing line", canonical + "\n"},
        {"not a plist", QByteArray("cdhashes")},
    };
    for (const Case& c : cases) {
        const std::optional<QList<QByteArray>> expected = general(c.plist);
        const std::optional<QList<QByteArray>> read = CmsReader::readCdhashList(c.plist);
        // Both readers have to agree on refusing as well as on the content, so a fast path that is
        // more tolerant than the general reader fails here, not just one that misreads.
        EXPECT_EQ(read.has_value(), expected.has_value()) << c.name;
        if (read && expected) {
            EXPECT_EQ(*read, *expected) << c.name;
        }
    }
    // If the general reader refused everything, the comparisons above could all hold with no list
    // ever read. These two lines make sure that the plain form is read, and read as the two hashes
    // that were put in.
    ASSERT_TRUE(general(canonical));
    EXPECT_EQ(*CmsReader::readCdhashList(canonical), (QList<QByteArray>{one, two}));
}

// Inside one check the chains judged are kept by their certificates and
// moment; each must be the verdict the same question gets alone: a CA that
// differs in one certificate, a chain cut short, a moment past a
// certificate's end, an expired leaf.
TEST_F(StaticCodeTest, ChainsJudgedInOneCheckAreThoseJudgedAlone)
{
    cstest::installKitRoot();
    const auto load = [](const char* name) {
        auto certificate = kx::security::Certificate::fromFile(cstest::kitFile(QString::fromLatin1(name) + QStringLiteral(".pem")));
        if (!certificate)
            throw std::runtime_error(name);
        return *certificate;
    };
    const auto leaf = load("developer-id-application");
    const auto ca = load("developer-id-ca");
    const auto unanchored = load("developer-id-ca-unanchored");
    const auto root = load("root-ca");
    const auto expired = load("expired");
    // The kit's certificates start when the kit was made.
    const QDateTime during = std::max({leaf.notBefore(), ca.notBefore(), root.notBefore(), unanchored.notBefore()}).addSecs(3600);
    const QDateTime after = leaf.notAfter().addSecs(1);
    ASSERT_LT(during, after);
    struct Case {
        const char* name;
        kx::security::Certificate leaf;
        QList<kx::security::Certificate> intermediates;
        QDateTime moment;
    };
    // Neighbouring questions differ in one respect each: a CA, a missing certificate, or the
    // moment. If the kept verdicts were filed under too little, for instance the leaf alone, one
    // would answer for another. The first question comes again at the end, after all the others
    // have been asked.
    const QList<Case> cases{
        {"trusted", leaf, {ca, root}, during},
        {"another CA", leaf, {unanchored, root}, during},
        {"without the root", leaf, {ca}, during},
        {"without the CA", leaf, {root}, during},
        {"past the leaf's end", leaf, {ca, root}, after},
        {"the leaf's last second", leaf, {ca, root}, leaf.notAfter()},
        {"an expired leaf", expired, {ca, root}, during},
        {"trusted again", leaf, {ca, root}, during},
    };
    const auto ders = [](const QList<kx::security::Certificate>& certificates) {
        QList<QByteArray> out;
        for (const auto& certificate : certificates)
            out.append(certificate.der());
        return out;
    };
    // These answers are worked out before the scope below is opened, so each is judged separately
    // and can serve as the expected value.
    QList<CmsChain> alone;
    for (const Case& c : cases)
        alone.append(buildChain(c.leaf, c.intermediates, c.moment));
    // Makes sure that the reference answers really differ. If all chains had been refused, say
    // because the root was not installed, the comparisons below would hold without showing
    // anything.
    ASSERT_TRUE(alone[0].trusted && alone[0].systemAnchor);
    EXPECT_FALSE(alone[1].trusted);
    EXPECT_TRUE(alone[4].expired);
    EXPECT_TRUE(alone[6].expired);
    const CodeAnchors::Scope oneCheck;
    // In the first round a question may still be judged anew, in the second it has been asked
    // before in the same scope. Both rounds must give the answers found outside it.
    for (int round = 0; round < 2; ++round) {
        for (qsizetype i = 0; i < cases.size(); ++i) {
            const CmsChain inScope = buildChain(cases[i].leaf, cases[i].intermediates, cases[i].moment);
            EXPECT_EQ(inScope.trusted, alone[i].trusted) << cases[i].name;
            EXPECT_EQ(inScope.systemAnchor, alone[i].systemAnchor) << cases[i].name;
            EXPECT_EQ(inScope.expired, alone[i].expired) << cases[i].name;
            EXPECT_EQ(inScope.problem, alone[i].problem) << cases[i].name;
            EXPECT_EQ(ders(inScope.certificates), ders(alone[i].certificates)) << cases[i].name;
        }
    }
}

// What validation read of the signature is what the signer's chain and the
// information read afterwards: the same as for an object never validated,
// whether validation passed or failed.
TEST_F(StaticCodeTest, SignerAfterValidationIsTheSignerReadAlone)
{
    cstest::installKitRoot();
    cstest::CmsSigner expired = developerId();
    expired.certificate = QStringLiteral("expired");
    struct Case {
        const char* name;
        std::optional<cstest::CmsSigner> signer;
        bool valid;
    };
    // Covers a signature with a token, one without, one that fails validation because its
    // certificate has expired, and one with no certificates. The expired one matters because a
    // validation that ends early may have read just part of the signature.
    const QList<Case> cases{
        {"stamped", developerId(true), true},
        {"not stamped", developerId(), true},
        {"expired", expired, false},
        {"ad hoc", std::nullopt, true},
    };
    for (const Case& c : cases) {
        const QString app = sandbox().path(QStringLiteral("%1.app").arg(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'))));
        cstest::makeSignedApp(app, {}, c.signer, QByteArray(kxtest::kFixtureTeamID), true);
        const StaticCode validated = open(app);
        EXPECT_EQ(validated.validate(csflags::kStrictValidate).ok(), c.valid) << c.name;
        // Copied after validation, so it is also checked that a copy gives the same answers as the
        // object that did the validating. `fresh` is opened separately and is never validated,
        // which makes it the reference.
        const StaticCode copy = validated;
        const StaticCode fresh = open(app);
        for (const StaticCode* code : {&validated, &copy}) {
            const CmsChain chain = code->signerChain();
            const CmsChain plain = fresh.signerChain();
            EXPECT_EQ(chain.trusted, plain.trusted) << c.name;
            EXPECT_EQ(chain.problem, plain.problem) << c.name;
            // An assertion, since the loop after it indexes both lists by the length of the first.
            ASSERT_EQ(chain.certificates.size(), plain.certificates.size()) << c.name;
            for (qsizetype i = 0; i < chain.certificates.size(); ++i)
                EXPECT_EQ(chain.certificates[i].der(), plain.certificates[i].der()) << c.name;
            const SigningInformation info = code->signingInformation();
            const SigningInformation plainInfo = fresh.signingInformation();
            EXPECT_EQ(info.signingTime, plainInfo.signingTime) << c.name;
            EXPECT_EQ(info.timestamp, plainInfo.timestamp) << c.name;
            EXPECT_EQ(info.certificates.size(), plainInfo.certificates.size()) << c.name;
            EXPECT_EQ(code->checkDesignatedRequirement().status, fresh.checkDesignatedRequirement().status) << c.name;
        }
        if (c.signer) {
            // Two empty chains would also be equal. For a signature with a CMS the reference has
            // to contain certificates, or the comparisons above would prove nothing.
            EXPECT_EQ(fresh.signerChain().certificates.isEmpty(), false) << c.name;
        }
    }
}

// A check reads every sealed file whole, most in two reads without a status:
// sizes about the first read's room, and what is no file, must read as on disk.
TEST_F(StaticCodeTest, FilesReadWholeAtEverySize)
{
    // The sizes cluster around 65536, one byte less, equal and one more, where the number of reads
    // changes. With 0 and 1 the smallest files are covered, and 131072 is exactly twice that size.
    for (const qsizetype size : {0, 1, 4095, 65535, 65536, 65537, 131072, 200003}) {
        QByteArray bytes(size, '\0');
        // Seven times the index alone would repeat after 256 bytes, and a block read twice or put
        // in the wrong place could go unnoticed. Adding i / 251 shifts the pattern: byte 0 is 0,
        // byte 256 is 1 and byte 65536 is 5.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + i / 251) & 0xff);
        const QString path = sandbox().path(QStringLiteral("f%1").arg(size));
        writeFile(path, bytes);
        // Starts with old content, so the read has to replace what the buffer held. For the file
        // of size 0 this is the whole point: the result must be empty and not "left over".
        QByteArray read("left over");
        EXPECT_TRUE(readWholeRegularFile(path, read)) << size;
        EXPECT_EQ(read, bytes) << size;
        const FileDigest digest = digestFile(FileDigestRequest{path, true, true});
        EXPECT_TRUE(digest.read) << size;
        EXPECT_EQ(digest.sha1, QCryptographicHash::hash(bytes, QCryptographicHash::Sha1)) << size;
        EXPECT_EQ(digest.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)) << size;
    }
    const QString folder = sandbox().path(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A folder can be opened but has no content to read, and the other path does not exist. Both
    // must be reported as unread with an error text, and not as an empty file with a valid digest.
    for (const QString& path : {folder, sandbox().path(QStringLiteral("missing"))}) {
        QByteArray read;
        EXPECT_FALSE(readWholeRegularFile(path, read)) << path.toStdString();
        const FileDigest digest = digestFile(FileDigestRequest{path, true, true});
        EXPECT_FALSE(digest.read) << path.toStdString();
        EXPECT_FALSE(digest.error.isEmpty()) << path.toStdString();
    }
}

TEST_F(StaticCodeTest, DiskImageSignatureAndTicket)
{
    cstest::installKitRoot();
    const QString image = sandbox().path(QStringLiteral("Sample.dmg"));
    writeFile(image, cstest::makeSignedDiskImage(developerId(), QByteArray(kxtest::kFixtureTeamID)));
    const StaticCode code = open(image);
    EXPECT_EQ(code.kind(), CodeKind::DiskImage);
    const CodeCheck check = code.validate(0);
    ASSERT_TRUE(check.ok()) << check.reason.toStdString();
    EXPECT_EQ(code.signingInformation().format, QStringLiteral("disk image"));
    // Checked before any ticket is stapled: a valid signature alone does not make the image
    // notarized.
    EXPECT_FALSE(NotarizationTicket::checkStapled(code).ok());

    const kx::security::Identity notary = notaryIdentity();
    const QDateTime issued = QDateTime::currentDateTimeUtc();
    auto ticket = NotarizationTicket::sign({code.cdhash()}, issued, notary);
    ASSERT_TRUE(ticket) << ticket.error().toStdString();
    // Stapling changes the image's file, so it is opened again afterwards. The signature must
    // still be valid, which means that the ticket may not disturb what the signature covers.
    ASSERT_TRUE(NotarizationTicket::staple(image, *ticket));
    const StaticCode stapled = open(image);
    EXPECT_TRUE(stapled.validate(0).ok());
    const CodeCheck notarized = NotarizationTicket::checkStapled(stapled);
    EXPECT_TRUE(notarized.ok()) << notarized.reason.toStdString();

    // A ticket for other code, and one signed by a key that is no notary.
    auto otherTicket = NotarizationTicket::sign({QByteArray(20, 'x')}, issued, notary);
    // The foreign ticket has a genuine notary signature and names a hash of the usual 20 bytes, so
    // it fails for naming other code and for no other reason.
    ASSERT_TRUE(NotarizationTicket::staple(image, *otherTicket));
    EXPECT_FALSE(NotarizationTicket::checkStapled(open(image)).ok());
    EXPECT_FALSE(NotarizationTicket::read(cstest::makeCms("x", {}, {}, developerId())));

    // A changed byte of the image's data breaks its signature.
    flipByte(image, 100);
    EXPECT_EQ(open(image).validate(0).status, errSecCSSignatureFailed);
}

TEST_F(StaticCodeTest, FlatFileSignatureInExtendedAttributes)
{
    const QString script = sandbox().path(QStringLiteral("run.sh"));
    writeFile(script, "#!/bin/sh\necho hello\n");
    // Tries an attribute first, because some file systems refuse them. The test is then skipped,
    // as a failure would say something about the machine and not about the code. The probe is
    // removed again, so the script is truly without attributes when it is checked as unsigned.
    if (!kx::xattr::set(script, QStringLiteral("com.apple.cs.probe"), "1"))
        GTEST_SKIP() << "the file system takes no user extended attributes";
    kx::xattr::remove(script, QStringLiteral("com.apple.cs.probe"));
    EXPECT_FALSE(open(script).isSigned());
    EXPECT_EQ(open(script).validate(0).status, errSecCSUnsigned);
    // A script has no architectures, so an unsigned one is reported without the "In architecture"
    // line that a Mach-O gets.
    EXPECT_TRUE(open(script).validate(0).details.isEmpty());

    CodeDirectory cd;
    cd.identifier = "run";
    cd.flags = cdflags::kAdhoc;
    // The exponent of the page size: 2 to the power of 12 is 4096. The script has 21 bytes, so a
    // single page covers it.
    cd.pageSizeLog2 = 12;
    const QByteArray bytes = readFile(script);
    cd.setCodeLimit(std::uint64_t(bytes.size()));
    const QByteArray requirements = RequirementSet().serialize();
    // Binds the requirement set to the directory through slot 2. The bytes hashed here are the
    // same ones stored in the attribute below; a set without a matching hash would not belong to
    // this signature.
    cd.setSpecialSlotHash(2, sha256(requirements));
    cd.computeCodeHashes(bytes);
    ASSERT_TRUE(kx::xattr::set(script, QStringLiteral("com.apple.cs.CodeDirectory"), cd.serialize()));
    ASSERT_TRUE(kx::xattr::set(script, QStringLiteral("com.apple.cs.CodeRequirements"), requirements));
    // The signature is ad hoc, so there is no CMS to store and the attribute holds a blob with an
    // empty body. Together the three attributes take the place of the signature block that a
    // Mach-O carries inside the file.
    ASSERT_TRUE(kx::xattr::set(script, QStringLiteral("com.apple.cs.CodeSignature"), wrapBlob({})));
    const StaticCode code = open(script);
    EXPECT_EQ(code.signingInformation().format, QStringLiteral("generic"));
    EXPECT_TRUE(code.validate(0).ok());
    // One letter is exchanged and the length stays at 21 bytes, so the code limit still fits and
    // the page's hash is what gives the change away.
    writeFile(script, "#!/bin/sh\necho hullo\n");
    EXPECT_EQ(open(script).validate(0).status, errSecCSSignatureFailed);
}

// Builds the options for a codesign --verify call; deep and strict stay off unless asked for, so a
// case names just what it needs.
VerifyOptions options(int verbosity, bool deep = false, bool strict = false)
{
    VerifyOptions result;
    result.verbosity = verbosity;
    result.deep = deep;
    result.strict = strict;
    return result;
}

// Checks the exact lines and their order as well as the exit code, since scripts may read the
// output of codesign. The cases go from silence through a mixed run to a changed resource and a
// path that does not exist.
TEST_F(StaticCodeTest, CodesignVerifyLines)
{
    const QString app = sandbox().path(QStringLiteral("Sample.app"));
    cstest::makeSignedApp(app, {{QStringLiteral("MacOS/helper"), readFile(kxtest::fixture(QStringLiteral("macho/dylib-arm64-macos11.0")))}});
    const QString unsignedFile = copyFixture(QStringLiteral("macho/exe-x86_64-macos10.14"));

    // With default options success prints nothing at all; the exit code alone carries the result.
    ToolReport quiet = codesignVerify({app}, {});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_TRUE(quiet.lines.isEmpty());

    ToolReport report = codesignVerify({app, unsignedFile}, options(2, true, true));
    const QString helper = app + QStringLiteral("/Contents/MacOS/helper");
    // The nested item's lines come before those of the app that contains it. The unsigned file
    // follows with its own two lines, so one failing path neither hides the good result of another
    // nor prevents it, but it does make the exit code 1 for the whole run.
    EXPECT_EQ(report.lines, (QStringList{
                                QStringLiteral("--prepared:") + helper,
                                QStringLiteral("--validated:") + helper,
                                app + QStringLiteral(": valid on disk"),
                                app + QStringLiteral(": satisfies its Designated Requirement"),
                                unsignedFile + QStringLiteral(": code object is not signed at all"),
                                QStringLiteral("In architecture: x86_64"),
                            }));
    EXPECT_EQ(report.exitCode, 1);

    writeFile(app + QStringLiteral("/Contents/Resources/a.txt"), "changed");
    report = codesignVerify({app}, options(4));
    // The greater verbosity adds no lines about success to a failed check: the app's message comes
    // first, followed by the details from validation as they are, without the app's path in front
    // of them.
    EXPECT_EQ(report.lines, (QStringList{app + QStringLiteral(": a sealed resource is missing or invalid"),
                                         QStringLiteral("file modified: ") + app + QStringLiteral("/Contents/Resources/a.txt")}));
    EXPECT_EQ(report.exitCode, 1);
    report = codesignVerify({sandbox().path(QStringLiteral("gone.app"))}, options(1));
    // A missing path is described in the system's words for a missing file, not in those of the
    // status that opening it gives.
    EXPECT_EQ(report.lines, QStringList{sandbox().path(QStringLiteral("gone.app")) + QStringLiteral(": No such file or directory")});
    EXPECT_EQ(report.exitCode, 1);
}

} // namespace
