// One inspection of a folder serves the signer and the validator. The table
// lays out every bundle layout either reader meets and pins down what each
// takes from it and how each words a refusal: the signer signs a Contents
// folder or a framework's only version, the validator wants a Contents folder
// with Info.plist or MacOS, a Current link, or a root Info.plist.

#include "platform/security/BundleLayout.h"
#include "platform/security/CodeOnDisk.h"
#include "platform/security/SignedItem.h"
#include "platform/security/StaticCode.h"
#include "platform/security/StaticCodeStatus.h"

#include "tests/platform/security/StaticCodeFixtures.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

using namespace kx::codesign;
using cstest::writeFile;

// The executable name goes into the XML without escaping, so pass only names free of markup
// characters. Both callers' rows use "Demo", which matches the file they put beside the plist.
QByteArray infoPlist(const char* executable)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>CFBundleIdentifier</key><string>com.example.demo</string>"
                      "<key>CFBundleExecutable</key><string>")
        + executable + "</string></dict></plist>\n";
}

// Creates the parent folders first, so a row can name a deep path in one call. The ASSERT leaves
// only this helper: it records a fatal failure, but the code that called it carries on.
void put(const QString& root, const QString& relative, const QByteArray& bytes)
{
    const QString path = root + QLatin1Char('/') + relative;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    writeFile(path, bytes);
}

// The target is stored as given, so a relative one is resolved from the link's own folder: "A" at
// Versions/Current leads to Versions/A. No parent folder is made here, so framework() has to run
// before a link is put in Versions.
void link(const QString& root, const QString& relative, const QString& target)
{
    ASSERT_TRUE(QFile::link(target, root + QLatin1Char('/') + relative));
}

// Makes one version and nothing around it: no Current link and no links at the top. A row adds
// Current itself, or calls this twice with different names to get two sibling versions.
void framework(const QString& root, const QString& version)
{
    put(root, "Versions/" + version + "/Resources/Info.plist", infoPlist("Demo"));
    // Plain text is enough for the main executable, because the rows built on this expect the
    // layout to be accepted or refused by its folders and links, not by what the executable holds.
    put(root, "Versions/" + version + "/Demo", "not Mach-O");
}

// Two fields choose which others are read. With signerBase set, signerError is ignored; with it
// null, signerError must hold the expected text. A validatorShape other than None is checked with
// validatorSealRoot, and None is checked with validatorStatus.
struct LayoutCase {
    const char* name;
    // Gets the path of a folder that already exists and fills it.
    std::function<void(const QString&)> build;
    const char* signerBase;       // relative to the folder; nullptr: refused
    const char* signerError;
    BundleShape validatorShape;   // None: refused
    OSStatus validatorStatus;
    // Relative to the folder like signerBase; an empty string means the folder itself is the seal
    // root.
    const char* validatorSealRoot;
};

class CodeOnDiskTest : public kxtest::SandboxTest {};

TEST_F(CodeOnDiskTest, SignerAndValidatorEachTakeTheirOwnLayouts)
{
    // Neighbouring rows differ in one thing. Contents with only MacOS gives
    // errSecCSNoMainExecutable, Contents with only Resources gives errSecCSBadBundleFormat, and
    // the signer words both alike. One version without Current is enough for the signer but not
    // for the validator. The link "../Versions/A" does lead back to the real version A, yet both
    // refuse it, since it is a path and not the plain name of a sibling.
    const LayoutCase cases[] = {
        {"app", [](const QString& r) { put(r, "Contents/Info.plist", infoPlist("Demo")); put(r, "Contents/MacOS/Demo", "x"); },
         "Contents", nullptr, BundleShape::AppLike, 0, "Contents"},
        {"contents without Info.plist", [](const QString& r) { put(r, "Contents/MacOS/Demo", "x"); },
         nullptr, "the bundle has no readable Info.plist", BundleShape::None, errSecCSNoMainExecutable, nullptr},
        {"contents with neither Info.plist nor MacOS", [](const QString& r) { put(r, "Contents/Resources/a.txt", "x"); },
         nullptr, "the bundle has no readable Info.plist", BundleShape::None, errSecCSBadBundleFormat, nullptr},
        {"framework with Current", [](const QString& r) { framework(r, "A"); link(r, "Versions/Current", "A"); },
         "Versions/A", nullptr, BundleShape::Framework, 0, "Versions/A"},
        {"framework with one version and no Current", [](const QString& r) { framework(r, "A"); },
         "Versions/A", nullptr, BundleShape::None, errSecCSBadBundleFormat, nullptr},
        {"framework with two versions and no Current", [](const QString& r) { framework(r, "A"); framework(r, "B"); },
         nullptr, "the framework has no current version", BundleShape::None, errSecCSBadBundleFormat, nullptr},
        {"Current leaving the framework", [](const QString& r) { framework(r, "A"); link(r, "Versions/Current", "../Versions/A"); },
         nullptr, "the framework has no current version", BundleShape::None, errSecCSBadBundleFormat, nullptr},
        {"shallow", [](const QString& r) { put(r, "Info.plist", infoPlist("Demo")); put(r, "Demo", "x"); },
         nullptr, "the folder is not a bundle", BundleShape::Shallow, 0, ""},
        {"empty folder", [](const QString& r) { ASSERT_TRUE(QDir().mkpath(r)); },
         nullptr, "the folder is not a bundle", BundleShape::None, errSecCSBadBundleFormat, nullptr},
    };
    int index = 0;
    for (const LayoutCase& layout : cases) {
        SCOPED_TRACE(layout.name);
        // The number keeps the rows' files apart. The folder is called Demo.bundle in framework
        // rows too, so the shape has to come from the contents and not from the suffix.
        const QString root = sandbox().path(QStringLiteral("case%1/Demo.bundle").arg(index++));
        ASSERT_TRUE(QDir().mkpath(root));
        // A failed ASSERT inside build ends only the lambda, so the checks below still run on a
        // half-made folder and may add failures of their own.
        layout.build(root);

        auto signer = BundleLayout::resolve(root);
        if (layout.signerBase) {
            // ASSERT rather than EXPECT, because the next line dereferences the result. It also
            // ends the whole test, so the rows after a failing one are not run.
            ASSERT_TRUE(signer) << signer.error().toStdString();
            EXPECT_EQ(signer->base, QDir(root).filePath(layout.signerBase));
        } else {
            ASSERT_FALSE(signer);
            EXPECT_EQ(signer.error(), QString::fromUtf8(layout.signerError));
        }
        // In a nested-code place a folder with the signer's shapes (Contents,
        // Versions) is a nested bundle, signable or not; a shallow one is not.
        EXPECT_EQ(CodeOnDisk::nestedCode(root) == NestedCode::Bundle,
                  layout.signerBase != nullptr || layout.signerError != QStringLiteral("the folder is not a bundle"));

        auto validator = StaticCode::createWithPath(root);
        if (layout.validatorShape != BundleShape::None) {
            ASSERT_TRUE(validator) << validator.error().reason.toStdString();
            EXPECT_EQ(validator->bundleShape(), layout.validatorShape);
            // cleanPath brings the joined path to one form, so the empty seal root of the shallow
            // row compares as the folder itself.
            EXPECT_EQ(validator->sealRoot(), QDir::cleanPath(QDir(root).filePath(layout.validatorSealRoot)));
        } else {
            ASSERT_FALSE(validator);
            EXPECT_EQ(validator.error().status, layout.validatorStatus);
        }
    }
}

// The validator's refusal of a Current link that names no sibling version is
// its own message, apart from a folder that is no bundle at all.
TEST_F(CodeOnDiskTest, ValidatorNamesABrokenCurrentLink)
{
    const QString root = sandbox().path("Demo.framework");
    framework(root, "A");
    // Only version A exists, so this link dangles inside Versions.
    link(root, "Versions/Current", "B");
    const CodeOnDisk disk = CodeOnDisk::inspect(root);
    // The inspection keeps the link's presence apart from what it names: the link is found
    // although its target is missing, and currentVersion stays empty.
    EXPECT_TRUE(disk.hasCurrentLink);
    EXPECT_EQ(disk.currentVersion, QString());
    // Versions holds two entries here, A and Current, but the link does not count as a version.
    EXPECT_EQ(disk.onlyVersion, QStringLiteral("A"));
    auto validator = StaticCode::createWithPath(root);
    ASSERT_FALSE(validator);
    EXPECT_EQ(validator.error().reason, QStringLiteral("Versions/Current does not name a version"));
}

// A dangling link is nothing to the signer but something to the validator
// (which then fails on reading it, not on finding it); a version folder
// given directly is known by its parent's name, and is what the signer signs.
TEST_F(CodeOnDiskTest, DanglingLinksAndVersionFoldersGivenDirectly)
{
    const QString dangling = sandbox().path("dangling");
    // Nothing in this test ever creates "nowhere", so the link stays dangling and the path can
    // serve below as one that is missing altogether.
    ASSERT_TRUE(QFile::link(sandbox().path("nowhere"), dangling));
    const CodeOnDisk link = CodeOnDisk::inspect(dangling);
    // This pair of answers is what lets the two readers differ: exists follows the link to its
    // target, while isSymLink looks at the link itself.
    EXPECT_FALSE(link.exists);
    EXPECT_TRUE(link.isSymLink);
    EXPECT_FALSE(link.isFolder);
    auto signer = SignedItem::read(dangling);
    ASSERT_FALSE(signer);
    EXPECT_EQ(signer.error(), QStringLiteral("No such file or directory"));
    auto validator = StaticCode::createWithPath(dangling);
    ASSERT_FALSE(validator);
    EXPECT_EQ(validator.error().status, errSecCSStaticCodeNotFound);
    EXPECT_TRUE(validator.error().reason.endsWith(QStringLiteral(" cannot be read"))) << validator.error().reason.toStdString();
    EXPECT_FALSE(CodeOnDisk::inspect(sandbox().path("nowhere")).exists);
    EXPECT_FALSE(CodeOnDisk::inspect(QString()).exists);

    const QString root = sandbox().path("Demo.framework");
    framework(root, "A");
    // The trailing slash is deliberate: the folder must still be known as version A, and the
    // Info.plist path expected below has no doubled slash. This framework has no Current link, so
    // the version is found from the path given.
    const QString version = root + "/Versions/A/";
    EXPECT_TRUE(CodeOnDisk::inspect(version).isVersionFolder);
    auto layout = BundleLayout::resolve(version);
    ASSERT_TRUE(layout) << layout.error().toStdString();
    EXPECT_TRUE(layout->isFramework);
    EXPECT_EQ(layout->infoPlistPath, root + "/Versions/A/Resources/Info.plist");
}

} // namespace

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // Throws because ASSERT needs a function returning void. Without this an unreadable fixture
    // would give empty bytes, and the rows cut from it would fail in misleading ways.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// The real universal file with its slice count rewritten: 40 is past what
// the signer takes and within what the validator takes.
QByteArray withSliceCount(QByteArray bytes, std::uint32_t count)
{
    // The count is the big-endian field after the four-byte fat magic, so the bytes must number at
    // least eight. No entries are added: with 40 claimed, those after the real two are read from
    // whatever follows, which is why the validator stops at slice 2, counting from 0. The array is
    // taken by value, so the caller's copy keeps its count.
    qToBigEndian(count, bytes.data() + 4);
    return bytes;
}

// A thin file whose magic is written the other way round.
QByteArray byteSwappedMagic(QByteArray bytes)
{
    // Only the magic turns round; the other header fields stay little-endian. A reader that trusts
    // the magic then reads sizeofcmds 1288, 0x00000508, as 0x08050000, the 134545408 in the
    // validator's refusal.
    std::reverse(bytes.begin(), bytes.begin() + 4);
    return bytes;
}

// Detection and reading are judged apart: kind, universal and slices are what classify() says,
// error is what the full read says. A file can therefore be detected as Mach-O and still be
// refused.
struct Verdict {
    CodeKind kind;
    bool universal;
    int slices;             // listed entries
    const char* error;      // the reader's refusal; nullptr: read
};

struct FileCase {
    const char* name;
    // A function, so that each row makes its bytes only when its turn comes. The lambdas capture
    // the fixture arrays by reference, so those must outlive the table.
    std::function<QByteArray()> bytes;
    Verdict signer;
    Verdict validator;
};

} // namespace

// Every plain file either reader meets, from the fixture kit's real Mach-O
// and disk image to text and cut-off copies: what the shared detection says
// under each reader's limits, and what each reader then makes of the file.
TEST_F(CodeOnDiskTest, EachReaderDecidesAFileFromTheSameDetection)
{
    // The expected texts hold numbers from these very files: 1288 bytes of load commands and 49984
    // bytes in all for the thin one, two slices for the universal one. Replacing a fixture means
    // updating the rows.
    const QByteArray thin = readAll(kxtest::fixture("macho/exe-arm64-macos11.0"));
    const QByteArray thinIntel = readAll(kxtest::fixture("macho/dylib-x86_64-macos10.14"));
    const QByteArray universal = readAll(kxtest::fixture("macho/exe-universal"));
    const QByteArray image = readAll(kxtest::fixture("dmg/Plain.dmg"));

    // The cuts follow the format. At 27 bytes sizeofcmds, at offset 20, is still whole, so the
    // signer can name it, while the validator sees no Mach-O. In 8 + 20 + 10 the fat header takes
    // 8 bytes and each entry 20, so one whole entry is listed although two are claimed. A claim of
    // 40 slices is within the validator's limit and 65 is beyond it; past a reader's limit the
    // file is Generic, not an error.
    const FileCase cases[] = {
        {"thin arm64 executable", [&] { return thin; },
         {CodeKind::MachO, false, 1, nullptr}, {CodeKind::MachO, false, 1, nullptr}},
        {"thin x86_64 library", [&] { return thinIntel; },
         {CodeKind::MachO, false, 1, nullptr}, {CodeKind::MachO, false, 1, nullptr}},
        {"universal executable", [&] { return universal; },
         {CodeKind::MachO, true, 2, nullptr}, {CodeKind::MachO, true, 2, nullptr}},
        {"disk image", [&] { return image; },
         {CodeKind::DiskImage, false, 0, nullptr}, {CodeKind::DiskImage, false, 0, nullptr}},
        {"text file", [] { return QByteArray("just some text\n"); },
         {CodeKind::Generic, false, 0, nullptr}, {CodeKind::Generic, false, 0, nullptr}},
        {"empty file", [] { return QByteArray(); },
         {CodeKind::Generic, false, 0, nullptr}, {CodeKind::Generic, false, 0, nullptr}},
        {"thin cut to its magic", [&] { return thin.left(4); },
         {CodeKind::MachO, false, 1, "cputype at offset 4 extends past the end of the file"}, {CodeKind::Generic, false, 0, nullptr}},
        {"thin cut short of a whole header", [&] { return thin.left(27); },
         {CodeKind::MachO, false, 1, "sizeofcmds 1288 extends past the end of the file"}, {CodeKind::Generic, false, 0, nullptr}},
        {"thin cut to 3 bytes", [&] { return thin.left(3); },
         {CodeKind::Generic, false, 0, nullptr}, {CodeKind::Generic, false, 0, nullptr}},
        {"thin cut inside its load commands", [&] { return thin.left(64); },
         {CodeKind::MachO, false, 1, "sizeofcmds 1288 extends past the end of the file"}, {CodeKind::MachO, false, 1, "slice 1: sizeofcmds 1288 extends past the end of the slice (64 bytes)"}},
        {"thin with a big-endian magic", [&] { return byteSwappedMagic(thin); },
         {CodeKind::Generic, false, 0, nullptr}, {CodeKind::MachO, false, 1, "slice 1: sizeofcmds 134545408 extends past the end of the slice (49984 bytes)"}},
        {"universal cut to its fat header", [&] { return universal.left(8); },
         {CodeKind::MachO, true, 0, "fat header: cputype (4 bytes at offset 8) extends past the end of the 8-byte blob"}, {CodeKind::MachO, true, 0, "slice 0 lies outside the file"}},
        {"universal cut inside its second entry", [&] { return universal.left(8 + 20 + 10); },
         {CodeKind::MachO, true, 1, "slice 0 extends past the end of the file"}, {CodeKind::MachO, true, 1, "slice 0 lies outside the file"}},
        {"universal cut inside its second slice", [&] { return universal.left(universal.size() / 2); },
         {CodeKind::MachO, true, 2, "slice 1 extends past the end of the file"}, {CodeKind::MachO, true, 2, "slice 1 lies outside the file"}},
        {"universal claiming 40 slices", [&] { return withSliceCount(universal, 40); },
         {CodeKind::Generic, false, 0, nullptr}, {CodeKind::MachO, true, 40, "slice 2 lies outside the file"}},
        {"universal claiming 65 slices", [&] { return withSliceCount(universal, 65); },
         {CodeKind::Generic, false, 0, nullptr}, {CodeKind::Generic, false, 0, nullptr}},
        {"universal claiming no slice", [&] { return withSliceCount(universal, 0); },
         {CodeKind::Generic, false, 0, nullptr}, {CodeKind::Generic, false, 0, nullptr}},
    };
    int index = 0;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = c.bytes();
        // The names carry no suffix, so the kind can come only from the bytes.
        const QString path = sandbox().path(QStringLiteral("file%1").arg(index++));
        writeFile(path, bytes);

        // The same bytes are classified in memory and read from disk below, so a failure shows
        // whether detection or the reader went wrong. The limits are the only difference between
        // the two calls.
        const CodeOnDisk::FileBytes bySigner = CodeOnDisk::classify(bytes, CodeOnDisk::signerLimits);
        EXPECT_EQ(bySigner.kind, c.signer.kind);
        EXPECT_EQ(bySigner.universal, c.signer.universal);
        EXPECT_EQ(bySigner.slices.size(), c.signer.slices);
        const CodeOnDisk::FileBytes byValidator = CodeOnDisk::classify(bytes, CodeOnDisk::validatorLimits);
        EXPECT_EQ(byValidator.kind, c.validator.kind);
        EXPECT_EQ(byValidator.universal, c.validator.universal);
        EXPECT_EQ(byValidator.slices.size(), c.validator.slices);

        auto item = SignedItem::read(path);
        if (c.signer.error) {
            ASSERT_FALSE(item);
            EXPECT_EQ(item.error(), QString::fromUtf8(c.signer.error));
        } else {
            ASSERT_TRUE(item) << item.error().toStdString();
            EXPECT_EQ(item->kind, c.signer.kind);
            EXPECT_EQ(item->universal, c.signer.universal);
            // A file without slices still counts as one code: the text file lists 0 and gives 1,
            // the universal one lists 2 and gives 2.
            EXPECT_EQ(item->codes.size(), std::max(c.signer.slices, 1));
        }

        auto code = StaticCode::createWithPath(path);
        if (c.validator.error) {
            ASSERT_FALSE(code);
            // Status and message are the same for every file the validator refuses here; only the
            // reason tells the cases apart.
            EXPECT_EQ(code.error().status, errSecCSBadObjectFormat);
            EXPECT_EQ(code.error().message(), QStringLiteral("object file format unrecognized, invalid, or unsuitable"));
            EXPECT_EQ(code.error().reason, QString::fromUtf8(c.validator.error));
        } else {
            ASSERT_TRUE(code) << code.error().reason.toStdString();
            EXPECT_EQ(code->kind(), c.validator.kind);
            EXPECT_EQ(code->pieces().size(), std::max(c.validator.slices, 1));
        }
    }
}
