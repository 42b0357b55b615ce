// Icon-set folders written and read back, asset catalogues compiled by the
// actool stand-in (or scripts in its place), and the platform image.
#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "tests/app/tools/icons/IconProgramTest.h"
#include "tests/app/tools/icons/IconTestImages.h"

#include "app/tools/icons/IconImageEngine.h"
#include "app/tools/icons/icnsObject.h"

#include "shared/kit/ApplicationInfo.h"

#include "platform/core/RuntimeException.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Plistlib.h"
#include "tests/support/Program.h"
#include "tests/support/ItemFlags.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

namespace {

using icontest::elementWithImage;
using icontest::maxDifference;
using icontest::maxVisibleDifference;
using icontest::pattern;
using icontest::photo;

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike;
// tests that care which it is ask QFileInfo as well.
QByteArray readIconSet(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Missing parent folders are made first, so a test can name a file inside a set that does not
// exist yet. The ASSERT leaves only this helper on failure; the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Qt's own PNG encoding, not passed through the shrinking tool, which makes its length a ceiling
// for what the tool writes.
QByteArray pngBytes(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// The file as python3's json reads it, written back compactly in its key order.
std::string pythonJson(const QString& path)
{
    // Python dictionaries keep insertion order, so comparing the returned text checks the order of
    // the keys as well as their values. A failed run is recorded but does not stop the test.
    const auto run = kxtest::runProgram(
        "python3", {"-c", "import json,sys; print(json.dumps(json.load(open(sys.argv[1], encoding='utf-8')), "
                          "separators=(',',':'), ensure_ascii=False))",
                    path});
    EXPECT_TRUE(run.ok()) << run;
    return run.outText().trimmed().toStdString();
}

// The closing part of each expected Contents.json, with author before version because pythonJson
// keeps the order found in the file.
std::string infoJson()
{
    return "{\"author\":\"" + Tarnkit::infoLocalizedAppName().toStdString() + "\",\"version\":1}";
}

std::string entry(const char* file, const char* scale, const char* size)
{
    return std::string("{\"filename\":\"") + file + "\",\"idiom\":\"mac\",\"scale\":\"" + scale + "\",\"size\":\"" + size
        + "\"}";
}

// Identifiers in element order with repeats kept, for checks where either matters.
QStringList iconSetTypes(const icnsObject& icon)
{
    QStringList out;
    for (const auto& element : icon.elements)
        out << element->identifier();
    return out;
}

// Drops order and repeats, for sets read back from a folder, where the tests make no demand on the
// order of the elements.
QSet<QString> typeSet(const icnsObject& icon)
{
    const QStringList list = iconSetTypes(icon);
    return QSet<QString>(list.begin(), list.end());
}

QImage filled(int side, QRgb colour)
{
    QImage picture(side, side, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

// Each test writes its set inside its own sandbox, so sets left by one test are not seen by
// another.
class icnsIconSetTest : public icontest::IconProgramTest {
protected:
    QString setPath() { return sandbox().path("Icon.iconset"); }
};

TEST_F(icnsIconSetTest, StoredPNGIsShrunkAndImagesAreEncoded)
{
    // The stored bytes and the picture differ, so the file shows which was used.
    const QImage stored = photo(128);
    // The image is plain red while the data set on the next line holds the photo. A file close to
    // the photo therefore proves that the stored bytes were shrunk, and that the image was not
    // encoded again.
    auto ic07 = elementWithImage("ic07", filled(128, qRgba(200, 10, 10, 255)));
    ic07->data = kx::MemoryBlock::fromBytes(pngBytes(stored));
    QString error;
    const auto sample = icnsObject::openICNSFile(kx::FileItem(kxtest::fixture("icons/Sample.icns")), error);
    ASSERT_TRUE(sample);
    auto is32 = sample->elementViaIdentifier("is32");
    // Decodes the classic data so that the element has an image to encode; its stored bytes are
    // not PNG and could not go into the set as they are.
    is32->dataToImage();
    icnsObject icon;
    icon.elements = {ic07, elementWithImage("ic13", pattern(256, 256)), is32};

    ASSERT_TRUE(icon.writeToIconset(kx::FileItem(setPath()), error)) << error.toStdString();
    QImage file128, file256, file16, expected16;
    ASSERT_TRUE(file128.load(setPath() + "/icon_128x128.png"));
    ASSERT_TRUE(file256.load(setPath() + "/icon_128x128@2x.png"));
    ASSERT_TRUE(file16.load(setPath() + "/icon_16x16.png"));
    ASSERT_TRUE(expected16.load(kxtest::fixture("icons/icon_16.png")));
    // Real pngquant: the PNGs are smaller than plain encodings, and lossy.
    EXPECT_LT(QFileInfo(setPath() + "/icon_128x128.png").size(), pngBytes(stored).size());
    // 24 leaves room for pngquant's lossy palette.
    EXPECT_LE(maxVisibleDifference(file128, stored), 24);
    EXPECT_EQ(file256.size(), QSize(256, 256));
    EXPECT_LE(maxVisibleDifference(file16, expected16), 24);   // decoded from the classic data
    // The upper bound alone would also accept a negative result, so the lower one is checked
    // separately.
    EXPECT_GE(maxVisibleDifference(file16, expected16), 0);
    expectNoScratchFiles();

    EXPECT_EQ(pythonJson(setPath() + "/Contents.json"),
              "{\"images\":[" + entry("icon_128x128.png", "1x", "128x128") + ","
                  + entry("icon_128x128@2x.png", "2x", "128x128") + "," + entry("icon_16x16.png", "1x", "16x16")
                  + "],\"info\":" + infoJson() + "}");
    // Indented, not compact.
    EXPECT_TRUE(readIconSet(setPath() + "/Contents.json").contains("\n  \"info\""));
}

TEST_F(icnsIconSetTest, FileNamesFollowPointSizeAndScale)
{
    // The comparison further down demands a difference of 0, which the lossy output of the real
    // pngquant could not promise.
    useCopyingTool();
    struct Case {
        const char* type;
        int pixels;
        const char* file;
        const char* scale;
        const char* size;
    } const cases[] = {
        {"icp4", 16, "icon_16x16.png", "1x", "16x16"},       {"ic11", 32, "icon_16x16@2x.png", "2x", "16x16"},
        {"icsb", 18, "icon_18x18.png", "1x", "18x18"},       {"icsB", 36, "icon_18x18@2x.png", "2x", "18x18"},
        {"ICN#", 32, "icon_32x32.png", "1x", "32x32"},       {"ic12", 64, "icon_32x32@2x.png", "2x", "32x32"},
        {"ich8", 48, "icon_48x48.png", "1x", "48x48"},       {"icp6", 64, "icon_64x64.png", "1x", "64x64"},
        {"it32", 128, "icon_128x128.png", "1x", "128x128"},  {"ic14", 512, "icon_256x256@2x.png", "2x", "256x256"},
        {"ic09", 512, "icon_512x512.png", "1x", "512x512"},  {"ic10", 1024, "icon_512x512@2x.png", "2x", "512x512"},
        {"zzzz", 8, "icon_0x0.png", "1x", "0x0"},
    };
    icnsObject icon;
    std::string images;
    for (const Case& c : cases) {
        icon.elements.append(elementWithImage(c.type, pattern(c.pixels, c.pixels)));
        // The expected list is built in the order of the elements, since the images list must
        // follow it.
        if (!images.empty())
            images += ',';
        images += entry(c.file, c.scale, c.size);
    }
    QString error;
    ASSERT_TRUE(icon.writeToIconset(kx::FileItem(setPath()), error)) << error.toStdString();
    for (const Case& c : cases) {
        QImage written;
        ASSERT_TRUE(written.load(setPath() + "/" + c.file)) << c.file;
        EXPECT_EQ(maxVisibleDifference(written, pattern(c.pixels, c.pixels)), 0) << c.file;
    }
    EXPECT_EQ(pythonJson(setPath() + "/Contents.json"), "{\"images\":[" + images + "],\"info\":" + infoJson() + "}");
}

TEST_F(icnsIconSetTest, OlderSetIsReplacedAndSameNamesOverwrite)
{
    useCopyingTool();
    // An older set with a stale picture, a stale description and a file that is no part of a set.
    // The first two must be replaced and notes.txt must stay.
    writeAll(setPath() + "/icon_16x16.png", "old");
    writeAll(setPath() + "/Contents.json", "{\"old\": true}");
    writeAll(setPath() + "/notes.txt", "mine");
    // The inner folder makes this one non-empty, so it cannot be removed as an empty directory or
    // overwritten as a file; the write must still put a picture in its place.
    ASSERT_TRUE(QDir(setPath()).mkpath("icon_32x32.png/inside"));   // a folder in the way
    kx::FileItem folder(setPath());
    ASSERT_TRUE(kxtest::setExtensionHidden(folder, true));

    icnsObject icon;
    // is32 and icp4 are both 16 points at 1x and so share icon_16x16.png. Their patterns differ,
    // which shows whose picture ended up in the file.
    icon.elements = {elementWithImage("is32", pattern(16, 16)), elementWithImage("icp4", pattern(16, 16, true)),
                     elementWithImage("il32", pattern(32, 32))};
    QString error;
    ASSERT_TRUE(icon.writeToIconset(folder, error)) << error.toStdString();
    QImage written;
    ASSERT_TRUE(written.load(setPath() + "/icon_16x16.png"));
    EXPECT_EQ(maxDifference(written, pattern(16, 16, true)), 0);   // the later element's
    EXPECT_TRUE(QFileInfo(setPath() + "/icon_32x32.png").isFile());
    EXPECT_EQ(readIconSet(setPath() + "/notes.txt"), "mine");
    // The shared file is listed twice, once for each element that produced it.
    EXPECT_EQ(pythonJson(setPath() + "/Contents.json"),
              "{\"images\":[" + entry("icon_16x16.png", "1x", "16x16") + "," + entry("icon_16x16.png", "1x", "16x16")
                  + "," + entry("icon_32x32.png", "1x", "32x32") + "],\"info\":" + infoJson() + "}");
    // The flag was set on the older folder and has to outlast its replacement.
    EXPECT_TRUE(kx::FileItem(setPath()).extensionHidden());
}

TEST_F(icnsIconSetTest, EmptyIconAndEmptyEncodings)
{
    useCopyingTool();
    icnsObject empty;
    // A marker text: a successful write must leave the caller's error string as it was.
    QString error = "untouched";
    ASSERT_TRUE(empty.writeToIconset(kx::FileItem(setPath()), error));
    // Hidden files are listed too, so that a leftover scratch file with a leading dot would show.
    EXPECT_EQ(QDir(setPath()).entryList(QDir::Files | QDir::Hidden), QStringList({"Contents.json"}));
    EXPECT_EQ(pythonJson(setPath() + "/Contents.json"), "{\"images\":[],\"info\":" + infoJson() + "}");

    // An image that holds no picture encodes to nothing: no file, no entry.
    icnsObject icon;
    icon.elements = {elementWithImage("ic07", QImage()), elementWithImage("is32", pattern(16, 16))};
    const QString other = sandbox().path("Other.iconset");
    ASSERT_TRUE(icon.writeToIconset(kx::FileItem(other), error));
    EXPECT_EQ(QDir(other).entryList(QDir::Files), QStringList({"Contents.json", "icon_16x16.png"}));
    EXPECT_EQ(error, "untouched");

    // No image and no data at all is a fault of the caller.
    icnsObject broken;
    // The sound element stands first, so its picture is already written when the second one
    // throws. The set is then left partly filled, without the Contents.json that is written after
    // the images.
    broken.elements = {elementWithImage("il32", pattern(32, 32)), std::make_shared<icnsElement>()};
    broken.elements[1]->setIdentifier("ic07");
    const QString third = sandbox().path("Broken.iconset");
    EXPECT_THROW(broken.writeToIconset(kx::FileItem(third), error), kx::NilObjectException);
    EXPECT_TRUE(QFileInfo(third + "/icon_32x32.png").isFile());
    EXPECT_FALSE(QFileInfo(third + "/Contents.json").exists());
    EXPECT_THROW(broken.writeToIconset(kx::FileItem(), error), kx::NilObjectException);
}

TEST_F(icnsIconSetTest, ShrinkingFailureStopsTheWrite)
{
    // The third run fails.
    const QString counter = sandbox().path("runs");
    // Every run adds a line to the counter file, and from the third line on the script prints to
    // stderr and exits with 3. Otherwise it copies its second argument to its fourth, the places
    // where the tool is given its input and output.
    useProgramFolder(QStringLiteral("#!/bin/sh\necho x >> '%1'\n"
                                    "if [ $(wc -l < '%1') -ge 3 ]; then echo '  bad input  ' >&2; exit 3; fi\n"
                                    "cp \"$2\" \"$4\"\n")
                         .arg(counter)
                         .toUtf8());
    icnsObject icon;
    // One run for each element: is32 and il32 succeed as runs one and two, and ic07 fails as run
    // three.
    for (const char* type : {"is32", "il32", "ic07", "ic08"})
        icon.elements.append(elementWithImage(type, pattern(16, 16)));
    QString error;
    EXPECT_FALSE(icon.writeToIconset(kx::FileItem(setPath()), error));
    // The message carries the exit status in brackets and the tool's stderr with the surrounding
    // spaces trimmed.
    EXPECT_EQ(error, "pngquant failed (3): bad input");
    EXPECT_EQ(QDir(setPath()).entryList(QDir::Files), QStringList({"icon_16x16.png", "icon_32x32.png"}));
    expectNoScratchFiles();
}

TEST_F(icnsIconSetTest, RealToolFailuresAreReported)
{
    // Bytes that claim to be PNG but are not: pngquant refuses them.
    auto fake = std::make_shared<icnsElement>();
    fake->setIdentifier("ic07");
    // The eight signature bytes are correct and the rest is not. With no image set, these bytes
    // are all the element has to offer, so they reach the tool as they stand.
    fake->data = kx::MemoryBlock::fromBytes(QByteArray("\x89PNG\r\n\x1a\n but nothing more"));
    icnsObject icon;
    icon.elements = {fake};
    QString error;
    EXPECT_FALSE(icon.writeToIconset(kx::FileItem(setPath()), error));
    // Only the start is compared, because the status and wording after it are pngquant's own.
    EXPECT_TRUE(error.startsWith("pngquant failed (")) << error.toStdString();
    EXPECT_FALSE(QFileInfo(setPath() + "/Contents.json").exists());
    expectNoScratchFiles();

    // No tool beside the program at all.
    useProgramFolder();
    icon.elements = {elementWithImage("ic07", pattern(128, 128))};
    // Cleared so that the message of the first failure cannot satisfy the check of the second.
    error.clear();
    EXPECT_FALSE(icon.writeToIconset(kx::FileItem(setPath()), error));
    // 127 is the status a shell gives for a command it cannot find.
    EXPECT_TRUE(error.startsWith("pngquant failed (127)")) << error.toStdString();
}

// The set's folder swapped for a link while the tool runs: its images are
// written beneath the folder as held, never where the link leads.
TEST_F(icnsIconSetTest, ImagesAreNotWrittenThroughALinkPutAtTheSetsName)
{
    const QString victim = sandbox().path("Victim");
    QDir().mkpath(victim);
    QDir().mkpath(setPath());
    const QString aside = sandbox().path("Aside.iconset");
    // The first run finds a real folder at the set's name, moves it aside and puts a link to
    // Victim there. Any later run sees the link and only copies. The swap thus happens after the
    // writer has opened the set and before the picture is put in place.
    useProgramFolder(QStringLiteral("#!/bin/sh\n[ -L '%1' ] || { mv '%1' '%2' && ln -s '%3' '%1'; }\ncp \"$2\" \"$4\"\n")
                         .arg(setPath(), aside, victim)
                         .toUtf8());
    icnsObject icon;
    icon.elements = {elementWithImage("is32", pattern(16, 16))};
    QString error;
    // The result is not checked; what counts here is where the files land.
    icon.writeToIconset(kx::FileItem(setPath()), error);
    // Confirms that the swap took place, without which the checks below would prove nothing.
    ASSERT_TRUE(QFileInfo(setPath()).isSymLink());
    EXPECT_TRUE(QDir(victim).entryList({"*.png"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFileInfo(aside + "/icon_16x16.png").isFile());
    // The set's description goes beneath the held folder too.
    EXPECT_FALSE(QFileInfo::exists(victim + "/Contents.json"));
    EXPECT_TRUE(QFileInfo(aside + "/Contents.json").isFile());
}

TEST_F(icnsIconSetTest, ContentsFileFailureIsReported)
{
    useCopyingTool();
    const QString contents = setPath() + "/Contents.json";
    // The hook returns an errno to make an operation fail, or 0 to let it go on. It matches the
    // full path of Contents.json, so the image files are written normally.
    kx::FileItem::setFaultHook([contents](const QString&, const QString& path) { return path == contents ? EACCES : 0; });
    icnsObject icon;
    icon.elements = {elementWithImage("is32", pattern(16, 16))};
    QString error;
    const bool written = icon.writeToIconset(kx::FileItem(setPath()), error);
    // The hook is static and would carry over into later tests, so it is cleared before anything
    // is checked.
    kx::FileItem::setFaultHook({});
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains("errorCode: ")) << error.toStdString();
    EXPECT_TRUE(QFileInfo(setPath() + "/icon_16x16.png").isFile());
}

TEST_F(icnsIconSetTest, ReadsBackTheTenKnownFiles)
{
    useCopyingTool();
    icnsObject icon;
    icon.elements = {elementWithImage("icp4", pattern(16, 16)), elementWithImage("ic07", pattern(128, 128))};
    QString error = "untouched";
    ASSERT_TRUE(icon.writeToIconset(kx::FileItem(setPath()), error));
    const auto back = icnsObject::openIconSet(kx::FileItem(setPath()), error);
    ASSERT_TRUE(back);
    // The element written as icp4 comes back as is32: the file name records only size and scale,
    // and icon_16x16.png is read as is32.
    ASSERT_EQ(typeSet(*back), QSet<QString>({"is32", "ic07"}));
    const auto is32 = back->elementViaIdentifier("is32");
    EXPECT_EQ(is32->maskIdentifier, "s8mk");
    // The element holds the PNG file's bytes unchanged, even under a classic type, and no image
    // exists until dataToImage is called.
    EXPECT_EQ(is32->data.toByteArray(), readIconSet(setPath() + "/icon_16x16.png"));
    EXPECT_FALSE(is32->image);
    EXPECT_EQ(back->elementViaIdentifier("ic07")->data.toByteArray(), readIconSet(setPath() + "/icon_128x128.png"));

    const QString other = sandbox().path("Other.iconset");
    // Upper case in the name must not matter. The 18 point picture, the hidden file and the
    // description beside it are passed over without an error.
    writeAll(other + "/ICON_16X16.PNG", pngBytes(pattern(16, 16)));
    writeAll(other + "/icon_18x18.png", pngBytes(pattern(18, 18)));
    writeAll(other + "/.DS_Store", "finder");
    writeAll(other + "/Contents.json", "{}");
    const auto mixed = icnsObject::openIconSet(kx::FileItem(other), error);
    ASSERT_TRUE(mixed);
    EXPECT_EQ(iconSetTypes(*mixed), QStringList({"is32"}));
    EXPECT_EQ(error, "untouched");
}

// png2icns output through an icon set and back: the same pixels.
TEST_F(icnsIconSetTest, Png2icnsFileRoundTripsThroughASet)
{
    useCopyingTool();
    QString error;
    const auto icon = icnsObject::openICNSFile(kx::FileItem(kxtest::fixture("icons/Sample.icns")), error);
    ASSERT_TRUE(icon);
    // The write needs pictures, and the classic elements hold only encoded data until they are
    // decoded here.
    for (const auto& element : icon->elements)
        element->dataToImage();
    ASSERT_TRUE(icon->writeToIconset(kx::FileItem(setPath()), error)) << error.toStdString();
    const auto back = icnsObject::openIconSet(kx::FileItem(setPath()), error);
    ASSERT_TRUE(back);
    EXPECT_EQ(typeSet(*back), QSet<QString>({"is32", "il32", "ic07", "ic08"}));
    // The side both names the original picture to compare with and selects the allowed difference.
    for (const auto& [type, side] : {std::pair{"is32", 16}, {"il32", 32}, {"ic07", 128}, {"ic08", 256}}) {
        const auto element = back->elementViaIdentifier(type);
        ASSERT_TRUE(element) << type;
        element->dataToImage();
        QImage original;
        ASSERT_TRUE(original.load(kxtest::fixture(QStringLiteral("icons/icon_%1.png").arg(side))));
        const int difference = maxVisibleDifference(element->qimage(), original);
        EXPECT_GE(difference, 0) << type;
        EXPECT_LE(difference, side == 256 ? 24 : 0) << type;   // ic08 was JPEG 2000 in the icns file
    }
}

// Runs with a small icon of two elements, the copying tool and a recorded workspace, so that a
// test can see whether the result was revealed.
class icnsAssetCatalogueTest : public icontest::IconProgramTest {
protected:
    void SetUp() override
    {
        IconProgramTest::SetUp();
        useCopyingTool();
        // Set before the start-up calls below, which make the workspace that writes this record.
        sandbox().setEnv("KX_WORKSPACE_RECORD", sandbox().path("workspace.jsonl").toUtf8());
        // The reveal goes through the shared workspace, which start-up makes.
        Foundation::init();
        AppKit::consoleInit();
        // The space in the folder's name checks that paths survive being passed to the compiler.
        QDir().mkpath(sandbox().path("Out dir"));
        icon.elements = {elementWithImage("ic07", pattern(128, 128)), elementWithImage("is32", pattern(16, 16))};
    }
    QString output() { return sandbox().path("Out dir/Icon.generatedAssetsCar"); }
    // Empty when nothing was recorded, because a missing file reads as empty.
    QByteArray revealed() { return readIconSet(sandbox().path("workspace.jsonl")); }

    icnsObject icon;
};

TEST_F(icnsAssetCatalogueTest, CompilesWithTheStandIn)
{
    QString error;
    ASSERT_TRUE(icon.createAssestsCar(kx::FileItem(output()), error)) << error.toStdString();
    const QString catalogue = output() + "/Icon.xcassets";
    // The outer description has only the info part; the images are listed in the one inside
    // Icon.appiconset.
    EXPECT_EQ(pythonJson(catalogue + "/Contents.json"), "{\"info\":" + infoJson() + "}");
    EXPECT_TRUE(QFileInfo(catalogue + "/Icon.appiconset/icon_128x128.png").isFile());
    EXPECT_TRUE(QFileInfo(catalogue + "/Icon.appiconset/Contents.json").isFile());
    EXPECT_TRUE(readIconSet(output() + "/Assets.car").startsWith("KXCAR001"));
    // The relative partial property list lands in the output folder.
    EXPECT_EQ(kxtest::plistlib::read(output() + "/test/partial.plist")["CFBundleIconName"].toString(), "Icon");
    EXPECT_TRUE(revealed().contains("\"reveal\"")) << revealed().toStdString();
    EXPECT_TRUE(revealed().contains(output().toUtf8())) << revealed().toStdString();
}

TEST_F(icnsAssetCatalogueTest, PassesTheArgumentsAndReplacesAPlainFile)
{
    // A plain file at the output path must give way to a folder.
    writeAll(output(), "a plain file");
    const QString arguments = sandbox().path("arguments");
    // The script records its working folder and then one argument a line. It also creates an empty
    // Assets.car, since a run that leaves no catalogue counts as failed. The second argument ends
    // in a slash, so the file name can follow it directly.
    sandbox().replaceTool("/usr/bin/actool", QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > '%1'\n"
                                                            ": > \"$2Assets.car\"\n")
                                                 .arg(arguments)
                                                 .toUtf8());
    QString error;
    ASSERT_TRUE(icon.createAssestsCar(kx::FileItem(output()), error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(output()).isDir());
    // The first line is the working folder. It equals the output folder, which is why the relative
    // path given last ends up inside it.
    EXPECT_EQ(QString::fromUtf8(readIconSet(arguments)).split('\n', Qt::SkipEmptyParts),
              QStringList({output(), "--compile", output() + "/", output() + "/Icon.xcassets", "--platform", "macosx",
                           "--minimum-deployment-target", "10.13", "--app-icon", "Icon",
                           "--output-partial-info-plist", "test/partial.plist"}));
}

TEST_F(icnsAssetCatalogueTest, CompilerStatusAndOutput)
{
    // Success takes a catalogue made by this run as well as an acceptable status: 1 passes with
    // one, 0 fails without one or with one dated 2001, and 2 fails regardless. The error is the
    // status, a space and the trimmed output, so status 2 gives "2 it broke" and a silent run
    // gives "0 ".
    struct Case {
        const char* name;
        const char* script;
        bool result;
        const char* error;
    } const cases[] = {
        {"status 1 with a catalogue", "touch \"$2Assets.car\"; echo warning; exit 1", true, ""},
        {"status 2", "touch \"$2Assets.car\"; printf '  it broke \\n\\n'; exit 2", false, "2 it broke"},
        {"status 0 without a catalogue", "echo done", false, "0 done"},
        {"status 0 with an old catalogue", "touch -d '2001-01-01' \"$2Assets.car\"", false, "0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A catalogue left by the case before must not count for this one.
        QDir(output()).removeRecursively();
        sandbox().replaceTool("/usr/bin/actool", QByteArray("#!/bin/sh\n") + c.script + "\n");
        QString error;
        EXPECT_EQ(icon.createAssestsCar(kx::FileItem(output()), error), c.result);
        if (!c.result) {
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST_F(icnsAssetCatalogueTest, UnwritableCatalogueDescriptionStopsBeforeTheCompiler)
{
    const QString ran = sandbox().path("ran");
    // The script leaves a file behind, so its absence shows that the compiler was never started.
    sandbox().replaceTool("/usr/bin/actool", QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(ran).toUtf8());
    const QString contents = output() + "/Icon.xcassets/Contents.json";
    kx::FileItem::setFaultHook([contents](const QString&, const QString& path) { return path == contents ? EACCES : 0; });
    QString error;
    const bool result = icon.createAssestsCar(kx::FileItem(output()), error);
    kx::FileItem::setFaultHook({});
    EXPECT_FALSE(result);
    EXPECT_EQ(error, QStringLiteral("Failed to create \"Contents.json\" file %1").arg(EACCES));
    EXPECT_FALSE(QFileInfo::exists(ran));
    EXPECT_TRUE(revealed().isEmpty());
    // The icon set is written before the catalogue's own description, so it is already there when
    // that step fails.
    EXPECT_TRUE(QFileInfo(output() + "/Icon.xcassets/Icon.appiconset/Contents.json").isFile());
}

TEST(icnsPlatformImage, RepresentationsLargestFirst)
{
    icnsObject icon;
    // Neither the 16 pixel picture nor the second ic07, with its 64 pixels, may appear among the
    // sizes below; for a repeated type the first element is used.
    icon.elements = {elementWithImage("icp4", pattern(16, 16)), elementWithImage("ic07", pattern(128, 128)),
                     elementWithImage("ic10", pattern(1024, 1024)), elementWithImage("ic07", pattern(64, 64))};
    const QIcon image = icon.NSImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image.availableSizes(), QList<QSize>({QSize(1024, 1024), QSize(128, 128)}));
    // The answer is square and fits the smaller side asked for: 512 by 256 gives 256 by 256.
    EXPECT_EQ(image.actualSize(QSize(512, 256)), QSize(256, 256));

    icnsObject none;
    // An icon without a usable size still gives an icon that is not null, only with an empty list
    // of sizes.
    none.elements = {elementWithImage("icp4", pattern(16, 16))};
    const QIcon blank = none.NSImage();
    EXPECT_FALSE(blank.isNull());
    EXPECT_TRUE(blank.availableSizes().isEmpty());

    // With neither image nor data this element makes the whole call throw, although the others are
    // complete.
    auto bare = std::make_shared<icnsElement>();
    bare->setIdentifier("il32");
    icon.elements.append(bare);
    EXPECT_THROW(icon.NSImage(), kx::NilObjectException);
}

TEST(icnsPlatformImage, DrawsFromTheBestResolution)
{
    IconImageEngine engine(QSizeF(128, 128));
    // With nothing added there is nothing to choose, and the answer is a null pointer.
    EXPECT_EQ(engine.representationFor(QSize(16, 16)), nullptr);
    // Pixels and points are given separately: the second and third both have 256 pixels, but for
    // 128 and 256 points.
    engine.addRepresentation(pattern(1024, 1024), QSizeF(512, 512));
    engine.addRepresentation(pattern(256, 256), QSizeF(128, 128));
    engine.addRepresentation(pattern(256, 256), QSizeF(256, 256));
    engine.addRepresentation(pattern(32, 32), QSizeF(32, 32));
    // The choice is the smallest picture with at least the pixels wanted, or the largest when none
    // is big enough. 32 pixels take the 32 one (index 3), 33 go up to 256, 300 to 1024, and 4096
    // stays at 1024. Of the two with 256 pixels, index 1 is taken.
    struct Case {
        QSize pixels;
        int chosen;
    } const cases[] = {{{16, 16}, 3}, {{32, 32}, 3}, {{33, 33}, 1}, {{256, 256}, 1}, {{300, 300}, 0}, {{4096, 4096}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(engine.representationFor(c.pixels), &engine.representations()[c.chosen]) << c.pixels.width();
    EXPECT_EQ(engine.representations()[0].pointSize, QSizeF(512, 512));
}

} // namespace
