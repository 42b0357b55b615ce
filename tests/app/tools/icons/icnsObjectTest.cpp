#include "tests/app/tools/icons/IconProgramTest.h"
#include "tests/app/tools/icons/IconTestImages.h"

#include "app/tools/icons/icnsObject.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SwapForLink.h"
#include "tests/support/ItemFlags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using icontest::elementWithImage;
using icontest::pattern;

QByteArray be32(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray blockBytes(const QByteArray& type, const QByteArray& body)
{
    return type + be32(quint32(body.size() + 8)) + body;
}

// A file of the given blocks with the right total, or `total` when given.
QByteArray icns(const QByteArray& blocks, qint64 total = -1)
{
    return "icns" + be32(quint32(total < 0 ? blocks.size() + 8 : total)) + blocks;
}

std::shared_ptr<icnsObject> read(const QByteArray& bytes, QString& error)
{
    return icnsObject::createFromData(kx::MemoryBlock::fromBytes(bytes), error);
}

QStringList types(const icnsObject& icon)
{
    QStringList out;
    for (const auto& element : icon.elements)
        out << element->identifier();
    return out;
}

// The block types of a file, in file order.
QList<QByteArray> blockTypes(const QByteArray& file)
{
    QList<QByteArray> out;
    for (qsizetype pos = 8; pos + 8 <= file.size();) {
        out << file.mid(pos, 4);
        pos += qFromBigEndian<quint32>(file.constData() + pos + 4);
    }
    return out;
}

TEST(icnsObjectRead, NotAnIcnsFile)
{
    for (const QByteArray& bytes : {QByteArray("ICNS\0\0\0\x08", 8), QByteArray("icn"), QByteArray(), QByteArray("PK\3\4....")}) {
        QString error = "untouched";
        EXPECT_FALSE(read(bytes, error));
        EXPECT_EQ(error, "This is not a ICNS file.");
    }
}

TEST(icnsObjectRead, CorruptedBlocks)
{
    const QByteArray good = blockBytes("ic07", "PNGDATA");
    struct Case {
        const char* name;
        QByteArray file;
        QStringList types;
        QString error;   // empty: untouched
    } const cases[] = {
        {"header only", icns({}), {}, "Block \"\" is corrupted."},
        {"length 8", icns("abcd" + be32(8) + good), {"ic07"}, "Block \"abcd\" is corrupted."},
        {"negative length", icns("neg1" + be32(0x80000000u) + good), {}, "Block \"neg1\" is corrupted."},
        // A bad length ends the walk: what follows is that block's data, not a header.
        {"past the total", icns("long" + be32(400) + good), {}, "Block \"long\" is corrupted."},
        {"first one named", icns("bad1" + be32(8) + good + "bad2" + be32(0)), {"ic07"}, "Block \"bad1\" is corrupted."},
        {"length 0 in a real file", icns(good + "ic08" + be32(0) + blockBytes("abcd", "xyz")), {"ic07"},
         "Block \"ic08\" is corrupted."},
        {"length 0x7ffffff0", icns(good + "ic08" + be32(0x7ffffff0u) + good), {"ic07"}, "Block \"ic08\" is corrupted."},
        {"truncated header", icns(good + "ic0", 200), {"ic07"}, "Block \"ic0\" is corrupted."},
        {"truncated data", icns(good + "it32" + be32(100) + "abc", 200), {"ic07"},
         "Block \"it32\" is cut short: 3 of its 92 data bytes are in the file."},
        {"stored total ignores the rest", icns(good + good, 8 + good.size()), {"ic07"}, ""},
        {"total past the end", icns(good + good, 8 + 2 * good.size() + 100), {"ic07", "ic07"},
         QStringLiteral("The header gives the icon's length as %1 bytes, but the file is %2 bytes long.")
             .arg(8 + 2 * good.size() + 100)
             .arg(8 + 2 * good.size())},
        {"total inside a whole block", icns(good + blockBytes("ic12", "PNGDATA2"), 8 + good.size() + 4), {"ic07"},
         QStringLiteral("The header gives the icon's length as %1 bytes, but the file is %2 bytes long.")
             .arg(8 + good.size() + 4)
             .arg(8 + good.size() + 16)},
        {"our empty icon", icns("TOC " + be32(8)), {}, "Block \"TOC \" is corrupted."},
        {"skipped blocks", icns(blockBytes("TOC ", "12345678") + blockBytes("icnV", "abcd") + blockBytes("name", "n")
                                + blockBytes("info", "i") + good + good),
         {"ic07", "ic07"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto icon = read(c.file, error);
        ASSERT_TRUE(icon);
        EXPECT_EQ(types(*icon), c.types);
        EXPECT_EQ(error, c.error);
    }
}

TEST(icnsObjectRead, MasksAttachWhereverTheyStand)
{
    const QByteArray mask(256, '\x7f');
    QString error;
    const auto icon = read(icns(blockBytes("s8mk", mask) + blockBytes("is32", "A") + blockBytes("is32", "B")
                                + blockBytes("il32", "C") + blockBytes("x8mk", "dropped")),
                           error);
    ASSERT_TRUE(icon);
    EXPECT_EQ(types(*icon), QStringList({"is32", "is32", "il32"}));
    EXPECT_EQ(icon->elements[0]->maskData.toByteArray(), mask);
    EXPECT_EQ(icon->elements[1]->maskData.toByteArray(), mask);
    EXPECT_FALSE(icon->elements[0]->maskData == icon->elements[1]->maskData);   // copies
    EXPECT_FALSE(icon->elements[2]->maskData);
    EXPECT_TRUE(error.isEmpty());
}

TEST(icnsObjectRead, FileReaderErrors)
{
    QString error;
    EXPECT_FALSE(icnsObject::openICNSFile(kx::FileItem("/nonexistent/Missing.icns"), error));
    EXPECT_EQ(error, "Security prevents us from reading \"Missing.icns\".");
}

TEST(icnsObjectWrite, EmptyIconIsSixteenBytes)
{
    icnsObject icon;
    icon.elements.append(std::make_shared<icnsElement>());   // no image: left out
    const QByteArray bytes = icon.createICNSData().toByteArray();
    EXPECT_EQ(bytes, QByteArray("icns") + be32(16) + "TOC " + be32(8));
}

// Fresh PNG elements go through the shrinking tool, whose scratch files live
// in the caches folder of a home of the test's own.
class icnsObjectWriteTest : public icontest::IconProgramTest {};

TEST_F(icnsObjectWriteTest, BlocksSortedByWidthWithTableOfContents)
{
    useCopyingTool();
    icnsObject icon;
    icon.elements.append(elementWithImage("is32", pattern(16, 16)));
    icon.elements.append(elementWithImage("ic07", pattern(128, 128)));
    icon.elements.append(elementWithImage("ic10", pattern(1024, 1024)));
    const QByteArray file = icon.createICNSData().toByteArray();
    EXPECT_EQ(qFromBigEndian<quint32>(file.constData() + 4), quint32(file.size()));
    const QList<QByteArray> blocks = blockTypes(file);
    ASSERT_EQ(blocks.size(), 5);
    EXPECT_EQ(blocks[0], "TOC ");
    EXPECT_EQ(blocks[1], "ic10");
    EXPECT_EQ(blocks[2], "ic07");
    EXPECT_EQ(QSet<QByteArray>({blocks[3], blocks[4]}), QSet<QByteArray>({"is32", "s8mk"}));
    // The table lists every following block with its length.
    EXPECT_EQ(qFromBigEndian<quint32>(file.constData() + 12), 8u + 8u * 4u);
    qsizetype pos = 16 + 32;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(file.mid(16 + 8 * i, 4), file.mid(pos, 4));
        EXPECT_EQ(file.mid(16 + 8 * i + 4, 4), file.mid(pos + 4, 4));
        pos += qFromBigEndian<quint32>(file.constData() + pos + 4);
    }
    EXPECT_EQ(pos, file.size());
    EXPECT_EQ(types(icon), QStringList({"is32", "ic07", "ic10"}));   // list order kept
}

TEST(icnsObjectWrite, ReadBytesWriteBackUnchanged)
{
    QFile in(kxtest::fixture("icons/Sample.icns"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    QString error;
    const auto icon = read(original, error);
    ASSERT_TRUE(icon);
    for (const auto& element : icon->elements)
        element->dataToImage();
    // Nothing changed: the file comes back byte for byte, in its own order
    // and with its table of contents as it had it.
    const QByteArray written = icon->createICNSData().toByteArray();
    EXPECT_EQ(written, original);
    const auto again = read(written, error);
    ASSERT_TRUE(again);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(types(*again), types(*icon));
    // One element fewer: the file is made anew, widest first, with its table.
    icon->elements.removeLast();
    const QByteArray edited = icon->createICNSData().toByteArray();
    EXPECT_EQ(blockTypes(edited).first(), "TOC ");
    const auto fewer = read(edited, error);
    ASSERT_TRUE(fewer);
    EXPECT_EQ(fewer->elements.size(), icon->elements.size());
    for (const auto& element : icon->elements) {
        const auto written = again->elementViaIdentifier(element->identifier());
        ASSERT_TRUE(written);
        EXPECT_EQ(written->data.toByteArray(), element->data.toByteArray());
        EXPECT_EQ(written->maskData.isNull(), element->maskData.isNull());
        if (element->maskData) {
            EXPECT_EQ(written->maskData.toByteArray(), element->maskData.toByteArray());
        }
    }
}

// What the reader could not read is told with its size and where it begins,
// so that a save can ask before it drops it.
TEST(icnsObjectRead, TellsWhatItLeftUnread)
{
    const QByteArray good = blockBytes("ic07", "PNGDATA");
    const struct {
        const char* name;
        QByteArray file;
        qint64 bytes;
        QString from;
    } cases[] = {
        {"whole", icns(good + good), 0, ""},
        {"bad length", icns(good + "ic08" + be32(0x7ffffff0u) + good), 8 + good.size(), "ic08"},
        {"negative length first", icns("neg1" + be32(0x80000000u) + good), 8 + good.size(), "neg1"},
        {"cut data", icns(good + "it32" + be32(100) + "abc", 200), 11, "it32"},
        {"cut header", icns(good + "ic0", 200), 3, "ic0"},
        {"past the stated total", icns(good + good, 8 + good.size()), good.size(), ""},
        {"total inside a whole block", icns(good + good, 8 + good.size() + 4), good.size(), ""},
        {"header only", icns({}), 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto icon = read(c.file, error);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->unreadBytes, c.bytes);
        EXPECT_EQ(icon->unreadFrom, c.from);
    }
}

// The blocks that hold no picture (a version, a name, a property list written
// by plistlib, an empty block) go back byte for byte, listed in the table of
// contents that is built anew; icns2png reads the result and names them.
TEST(icnsObjectWrite, BlocksWithoutPicturesAreKeptByteForByte)
{
    QFile in(kxtest::fixture("icons/Extras.icns"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    // The blocks of a file by type, in file order, walked here.
    const auto walk = [](const QByteArray& file) {
        QList<QPair<QByteArray, QByteArray>> out;
        for (qsizetype pos = 8; pos + 8 <= file.size();) {
            const quint32 length = qFromBigEndian<quint32>(file.constData() + pos + 4);
            out.append({file.mid(pos, 4), file.mid(pos + 8, length - 8)});
            pos += std::max<quint32>(length, 8);
        }
        return out;
    };
    // An empty block at the end, inside the stated total.
    const QByteArray file = icns(original.mid(8) + blockBytes("zero", ""));
    QString error;
    const auto icon = read(file, error);
    ASSERT_TRUE(icon);
    for (const auto& element : icon->elements)
        element->dataToImage();
    // The editor's Copy as Icon writes a clone.
    const QByteArray written = icon->clone()->createICNSData().toByteArray();
    const auto before = walk(file);
    const auto after = walk(written);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.first().first, "TOC ");
    for (const auto& block : before) {
        SCOPED_TRACE(block.first.toStdString());
        if (block.first == "TOC ")
            continue;
        EXPECT_EQ(std::count(after.begin(), after.end(), block), 1);
    }
    QByteArray toc;
    for (qsizetype i = 1; i < after.size(); ++i)
        toc += after[i].first + be32(quint32(after[i].second.size() + 8));
    EXPECT_EQ(after.first().second, toc);

    QTemporaryDir dir;
    const QString path = dir.filePath("Extras.icns");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(icon->createICNSData().toByteArray()) > 0);
    out.close();
    const auto listed = kxtest::runProgram("icns2png", {"-l", path});
    for (const char* line : {"'icnV' value: 12.000000", "'name' 0x0 0-bit (4 bytes)", "'info' 0x0 0-bit (", "'it32' 128x128"})
        EXPECT_TRUE(listed.outText().contains(line)) << line << "\n" << listed;
}

class icnsObjectFileTest : public kxtest::SandboxTest {};

TEST_F(icnsObjectFileTest, WriteKeepsHiddenExtensionAndReadsBack)
{
    const QString path = sandbox().path("Icon.icns");
    QFile(path).open(QIODevice::WriteOnly);
    kx::FileItem file(path);
    ASSERT_TRUE(kxtest::setExtensionHidden(file, true));
    icnsObject icon;
    icon.elements.append(elementWithImage("ic07", pattern(128, 128)));
    QString error;
    ASSERT_TRUE(icon.writeToICNSFile(file, error, "iconEditor.FileSave")) << error.toStdString();
    EXPECT_TRUE(kx::FileItem(path).extensionHidden());
    const auto back = icnsObject::openICNSFile(kx::FileItem(path), error);
    ASSERT_TRUE(back);
    EXPECT_EQ(types(*back), QStringList({"ic07"}));

    EXPECT_FALSE(icon.writeToICNSFile(kx::FileItem(sandbox().path("no/such/dir/Icon.icns")), error, "x"));
    EXPECT_EQ(error, "No such file or directory");
}

// The chosen folder swapped for a link once the icon is saved: the Finder
// flag goes on the icon beneath the folder as held, not on the file of that
// name where the link leads.
TEST_F(icnsObjectFileTest, TheFinderFlagIsNotSetThroughALinkPutAtTheFolder)
{
    kxtest::SwapPlaces places = kxtest::swapPlacesIn(sandbox().scratch(), "Icon.icns");
    QFile(places.folder + "/Icon.icns").open(QIODevice::WriteOnly);
    ASSERT_TRUE(kxtest::setExtensionHidden(kx::FileItem(places.folder + "/Icon.icns"), true));
    kx::FileItem::setFaultHook(places.onFirst("setattr"));
    icnsObject icon;
    icon.elements.append(elementWithImage("ic07", pattern(128, 128)));
    QString error;
    const bool written = icon.writeToICNSFile(kx::FileItem(places.folder + "/Icon.icns"), error, "iconEditor.FileSave");
    kx::FileItem::setFaultHook({});
    ASSERT_TRUE(places.swapped);
    EXPECT_TRUE(written) << error.toStdString();
    EXPECT_FALSE(kx::FileItem(places.victim + "/Icon.icns").extensionHidden());
    EXPECT_TRUE(kx::FileItem(places.aside + "/Icon.icns").extensionHidden());
    EXPECT_GT(QFileInfo(places.aside + "/Icon.icns").size(), 0);
}

// The blocks of an icns file, TOC left out, as "type sha1" lines in file
// order, walked by a reader of the test's own; or, with more arguments, a
// file joined of the blocks of the others and of the extra blocks given as
// type=text, in that order.
const char* kBlockWalker = R"(import hashlib, struct, sys
def blocks(path):
    b = open(path, "rb").read()
    pos, out = 8, []
    while pos + 8 <= len(b):
        kind, length = struct.unpack(">4sI", b[pos:pos + 8])
        if length < 8:
            break
        if kind != b"TOC ":
            out.append((kind, b[pos + 8:pos + length]))
        pos += length
    return out
if len(sys.argv) == 2:
    for kind, body in blocks(sys.argv[1]):
        print(kind.decode("latin-1"), hashlib.sha1(body).hexdigest())
    sys.exit(0)
joined = []
for arg in sys.argv[2:]:
    if "=" in arg:
        kind, text = arg.split("=", 1)
        joined.append((kind.encode(), text.encode()))
    else:
        joined += blocks(arg)
body = b"".join(k + struct.pack(">I", len(v) + 8) + v for k, v in joined)
open(sys.argv[1], "wb").write(b"icns" + struct.pack(">I", len(body) + 8) + body)
)";

// Each type's blocks in the order the file holds them.
QMap<QString, QStringList> blocksByType(const QString& walked)
{
    QMap<QString, QStringList> out;
    for (const QString& line : walked.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out[line.section(QLatin1Char(' '), 0, 0)] << line.section(QLatin1Char(' '), 1);
    return out;
}

// Two icons png2icns made, joined with their masks and with two of each block
// that carries no picture: a save with no edit, as the editor makes it after
// decoding every element, keeps every block, those of one type in their order.
TEST_F(icnsObjectFileTest, EveryBlockOfAFileSurvivesASaveWithNoEdit)
{
    QStringList parts;
    for (const QColor& colour : {QColor(200, 10, 30, 120), QColor(10, 200, 30, 255)}) {
        QStringList pngs;
        for (int side : {16, 32}) {
            QImage picture(side, side, QImage::Format_ARGB32);
            picture.fill(colour);
            pngs << sandbox().path(QStringLiteral("%1_%2.png").arg(parts.size()).arg(side));
            ASSERT_TRUE(picture.save(pngs.last()));
        }
        parts << sandbox().path(QStringLiteral("part%1.icns").arg(parts.size()));
        const auto made = kxtest::runProgram("png2icns", QStringList{parts.last()} + pngs);
        ASSERT_TRUE(made.ok()) << made;
    }
    const QString joined = sandbox().path("Joined.icns");
    const auto join = kxtest::runProgram("python3", QStringList{"-c", kBlockWalker, joined} + parts
                                                        + QStringList{"name=one", "info=<plist/>", "icnV=AAAA", "name=two",
                                                                      "info=<dict/>", "icnV=BBBB", "x8mk=alone"});
    ASSERT_TRUE(join.ok()) << join;
    const auto before = kxtest::runProgram("python3", {"-c", kBlockWalker, joined});
    ASSERT_TRUE(before.ok()) << before;
    const QMap<QString, QStringList> original = blocksByType(before.outText());
    for (const char* type : {"is32", "s8mk", "il32", "l8mk", "name", "info", "icnV"})
        ASSERT_EQ(original.value(type).size(), 2) << type << "\n" << before;

    QString error;
    const auto icon = icnsObject::openICNSFile(kx::FileItem(joined), error);
    ASSERT_TRUE(icon) << error.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(types(*icon), QStringList({"is32", "il32", "is32", "il32"}));
    // Each element decodes with the mask block that followed it.
    EXPECT_NE(icon->elements[0]->maskData.toByteArray(), icon->elements[2]->maskData.toByteArray());
    for (const auto& element : icon->elements) {
        icon->decodeImage(*element);
        ASSERT_TRUE(element->image) << element->identifier().toStdString();
    }
    const QString saved = sandbox().path("Saved.icns");
    ASSERT_TRUE(icon->writeToICNSFile(kx::FileItem(saved), error, "iconEditor.FileSave")) << error.toStdString();
    const auto after = kxtest::runProgram("python3", {"-c", kBlockWalker, saved});
    ASSERT_TRUE(after.ok()) << after;
    EXPECT_EQ(blocksByType(after.outText()), original) << before.outText().toStdString() << "\n" << after;
    const auto listed = kxtest::runProgram("icns2png", {"-l", saved});
    EXPECT_EQ(listed.outText().count(QStringLiteral("'is32'")), 2) << listed;
}

// Fewer mask blocks of a type than elements naming it: the later elements
// decode with the last block, which is written once, and still when the
// element that came with it is removed.
TEST(icnsObjectWrite, AMaskReadForSeveralElementsIsWrittenOnce)
{
    const QByteArray mask(256, '\x7f');
    QString error;
    const auto icon = read(icns(blockBytes("is32", "A") + blockBytes("s8mk", mask) + blockBytes("is32", "B")), error);
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->elements.size(), 2);
    EXPECT_EQ(icon->elements[1]->maskData.toByteArray(), mask);
    const auto picture = [](icnsObject& written) {
        written.fileBytes.clear();   // made anew, not the file as it was read
        for (const auto& element : written.elements)
            element->setImage(pattern(16, 16));
        return blockTypes(written.createICNSData().toByteArray());
    };
    EXPECT_EQ(picture(*icon->clone()), (QList<QByteArray>{"TOC ", "is32", "s8mk", "is32"}));
    const auto without = icon->clone();
    without->elements.removeFirst();
    EXPECT_EQ(picture(*without), (QList<QByteArray>{"TOC ", "is32", "s8mk"}));
}

TEST(icnsObjectLookup, ElementViaIdentifierAndClone)
{
    icnsObject icon;
    auto small = std::make_shared<icnsElement>();
    small->setIdentifier("icsb");
    auto first = std::make_shared<icnsElement>();
    first->setIdentifier("icsB");
    auto second = std::make_shared<icnsElement>();
    second->setIdentifier("icsB");
    icon.elements = {small, first, second};
    EXPECT_EQ(icon.elementViaIdentifier("icsB"), first);
    EXPECT_FALSE(icon.elementViaIdentifier("ICSB"));
    EXPECT_FALSE(icnsObject().elementViaIdentifier("icsB"));

    const auto copy = icon.clone();
    copy->elements.removeFirst();
    EXPECT_EQ(icon.elements.size(), 3);
    EXPECT_NE(copy->elements[0], first);
    EXPECT_EQ(copy->elements[0]->identifier(), "icsB");
}

} // namespace
