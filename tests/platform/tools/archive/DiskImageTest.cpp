/*
 * Takes folders through ISO 9660 and UDIF and back: they are made into an ISO image, wrapped as a
 * disk image, expanded, listed and unpacked, and the results are compared with what dmg2img, 7zz
 * and bsdtar see. For the refusals, many tests patch fields of a good image at known offsets, then
 * check the exact message and that nothing was left in the destination. The DiskImage fixture
 * builds a volume and its ISO before a test, while the plain tests make what they need themselves.
 * Images are read in place, so the byte arrays behind them have to outlive them.
 */
#include "platform/tools/archive/BigEndian.h"
#include "platform/tools/archive/IsoFolders.h"
#include "platform/tools/archive/IsoImage.h"
#include "platform/tools/archive/Udif.h"

#include "platform/core/BeneathRoot.h"

#include "tests/platform/tools/ToolTest.h"

#include <QRegularExpression>

#include <zlib.h>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace kx::archive;
using kx::Expected;
using kxtest::fixture;

// A file that cannot be opened reads as empty, just like a file without bytes, so a comparison
// shows the failure when the other side is known to hold something.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The assertion leaves this helper but not the calling test. The file is flushed and closed when
// it goes out of scope, so other programs can read it as soon as this returns.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class DiskImage : public kxtest::ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        // What an image of an application holds: the bundle and a link to /Applications.
        m_volume = sandbox().path("Volume");
        QDir().mkpath(m_volume);
        kxtest::makeSampleApp(m_volume + "/Sample.app");
        // link-outside: a disk image's link to /Applications, as images hold it
        ASSERT_TRUE(QFile::link("/Applications", m_volume + "/Applications"));
        // The tests share this ISO as the disk that goes into their images. It is made anew for
        // each test, from a volume with an executable, plain files and a symbolic link.
        const Expected<QByteArray> iso = makeIsoImage(m_volume, "Sample 1.2");
        ASSERT_TRUE(iso) << iso.error().toStdString();
        m_iso = *iso;
    }

    // The source tree stays on disk so that files read out of the image can be compared with it.
    QString m_volume;
    QByteArray m_iso;
};

// Writes the same disk in four formats and requires the identical bytes back. The formats differ
// in how chunks are compressed, so one payload is enough to compare them.
TEST_F(DiskImage, EveryFormatExpandsToTheSameDiskForOurReaderAndOthers)
{
    struct Row {
        DiskImageFormat format;
        const char* description;
        bool dmg2imgReadsIt; // dmg2img has no xz
    };
    for (const Row& row : {Row{DiskImageFormat::UDZO, "UDIF read-only compressed (zlib)", true},
                           Row{DiskImageFormat::UDBZ, "UDIF read-only compressed (bzip2)", true},
                           Row{DiskImageFormat::ULMO, "UDIF read-only compressed (lzma)", false},
                           Row{DiskImageFormat::UDRO, "UDIF read-only", true}}) {
        const std::string name = diskImageFormatName(row.format).toStdString();
        SCOPED_TRACE(name);
        // The last argument is the partition's name as it is stored in the image.
        const Expected<QByteArray> image = writeUdif(m_iso, row.format, "whole disk (ISO9660 : 0)");
        ASSERT_TRUE(image) << image.error().toStdString();
        const QString path = sandbox().path(QString::fromStdString(name) + ".dmg");
        writeAll(path, *image);

        const Expected<UdifImage> read = UdifImage::read(*image);
        ASSERT_TRUE(read) << read.error().toStdString();
        EXPECT_EQ(read->format(), row.format);
        EXPECT_EQ(diskImageFormatDescription(read->format()), row.description);
        const Expected<QByteArray> disk = read->expand();
        ASSERT_TRUE(disk) << disk.error().toStdString();
        // The comparison covers the whole disk, so padding added after the last chunk would fail
        // as well as a wrong byte inside one.
        EXPECT_EQ(*disk, m_iso);

        // 7zz tests the checksums with its own code, which would catch a CRC that our writer and
        // reader both compute wrongly. It also covers the xz format that dmg2img is not asked to
        // read.
        const auto tested = kxtest::runProgram("7zz", {"t", "-tdmg", path});
        EXPECT_TRUE(tested.ok() && tested.outText().contains("Everything is Ok")) << tested;
        if (row.dmg2imgReadsIt) {
            const QString restored = sandbox().path(QString::fromStdString(name) + ".iso");
            const auto converted = kxtest::runProgram("dmg2img", {"-s", path, restored});
            ASSERT_TRUE(converted.ok()) << converted;
            EXPECT_EQ(readAll(restored), m_iso);
        }
    }
}

// Checks the file modes and the link through dmg2img and bsdtar, then the entries and file bytes
// through our own reader. The first half needs none of our reading code, so it judges the writer
// alone.
TEST_F(DiskImage, TheImageKeepsModesAndTheApplicationsLink)
{
    const Expected<QByteArray> image = writeUdif(m_iso, DiskImageFormat::UDZO, "whole disk (ISO9660 : 0)");
    ASSERT_TRUE(image);
    const QString path = sandbox().path("Sample.dmg");
    writeAll(path, *image);
    const QString restored = sandbox().path("Sample.iso");
    ASSERT_TRUE(kxtest::runProgram("dmg2img", {"-s", path, restored}).ok());
    const auto listing = kxtest::runProgram("bsdtar", {"-tvf", restored});
    ASSERT_TRUE(listing.ok()) << listing;
    EXPECT_TRUE(listing.outText().contains(QRegularExpression("lrwxrwxrwx .* Applications -> /Applications\n"))) << listing;
    EXPECT_TRUE(listing.outText().contains(QRegularExpression("-rwxr-xr-x .* Sample.app/Contents/MacOS/Sample\n")));
    EXPECT_TRUE(listing.outText().contains(QRegularExpression("-rw-r--r-- .* Sample.app/Contents/Info.plist\n")));

    // Our own reader sees the same files, with their bytes.
    const Expected<QList<IsoEntry>> entries = listIsoImage(*UdifImage::read(*image)->expand());
    ASSERT_TRUE(entries) << entries.error().toStdString();
    bool sawLink = false;
    // The target has to be kept as the text "/Applications". Whether it exists on the machine
    // running the test plays no part.
    for (const IsoEntry& entry : *entries)
        sawLink |= entry.path == "Applications" && entry.linkTarget == "/Applications";
    EXPECT_TRUE(sawLink);
    EXPECT_EQ(*readIsoFile(m_iso, "Sample.app/Contents/Info.plist"), readAll(m_volume + "/Sample.app/Contents/Info.plist"));
}

// A format that cannot be written gives an error and no image, instead of falling back to another
// format without saying so.
TEST_F(DiskImage, LzfseImagesAreRefusedWithAReason)
{
    const Expected<QByteArray> image = writeUdif(m_iso, DiskImageFormat::ULFO, "whole disk");
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), "ULFO images cannot be made: this system has no LZFSE compressor");
}

// Every hostile image, and one that would put a file where the folder has
// one: the folder keeps exactly what it held, and the reason names the entry.
TEST_F(DiskImage, ARefusedImageLeavesTheFolderAsItWasAndNamesTheEntry)
{
    const QString victim = sandbox().path("victim");
    // This folder lies outside the destination and starts empty, so a file appearing in it later
    // means an entry got out of the folder it was unpacked into.
    QDir().mkpath(victim);
    QList<kxtest::HostileArchive> images = kxtest::hostileArchives("iso", sandbox().path("images"), victim);
    // The count is checked so that an image that was not made cannot drop out of the loop
    // unnoticed.
    ASSERT_EQ(images.size(), 5);
    QDir().mkpath(sandbox().path("colliding/mine"));
    // This file collides with nothing and could be unpacked. If extraction stopped halfway at the
    // collision, it would be left behind and show up in the tree comparison.
    writeAll(sandbox().path("colliding/fine.txt"), "fine");
    writeAll(sandbox().path("colliding/mine/keep.txt"), "theirs");
    const QString colliding = sandbox().path("images/colliding.iso");
    // The -R option writes Rock Ridge entries, which keep the lower-case names, so the collision
    // has the spelling that the folder uses.
    ASSERT_EQ(kxtest::runProgram("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-o", colliding, sandbox().path("colliding")}).exitCode, 0);
    images.append({"a file where the folder has one", colliding, "mine/keep.txt"});

    const QString folder = sandbox().path("dest");
    for (const kxtest::HostileArchive& hostile : images) {
        SCOPED_TRACE(hostile.attack.toStdString());
        // The folder is rebuilt for each image, so a failure with one cannot change the outcome
        // for the next.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + "/mine");
        writeAll(folder + "/mine/keep.txt", "mine");
        // One description serves both modes: the second attempt is compared with the state before
        // the first, so anything the first left behind would fail there too.
        const QMap<QString, QString> before = kxtest::describeTree(folder);
        for (const VolumeModes modes : {VolumeModes::ReadOnly, VolumeModes::AsStored}) {
            const Expected<bool> unpacked = extractIsoImage(readAll(hostile.archive), folder, modes);
            ASSERT_FALSE(unpacked);
            EXPECT_TRUE(unpacked.error().startsWith(hostile.refused + ": ")) << unpacked.error().toStdString();
            EXPECT_EQ(kxtest::describeTree(folder), before);
            EXPECT_TRUE(QDir(victim).isEmpty());
        }
    }
    kxtest::ranAgainAsNobody();
}

// libarchive reads a folder whole into one buffer of the size its record
// states: a record stating gigabytes is refused before libarchive sees it,
// from memory, from a file and when listed, naming the folder, in either
// tree. So are Rock Ridge entries that continue in a loop, which libarchive
// would follow for good.
TEST_F(DiskImage, AFolderStatingMoreThanTheImageHoldsIsRefusedUnread)
{
    // The image gets two trees over the same files: the primary one with Rock Ridge (-R) and the
    // Joliet one (-J). The patches below use records from both.
    const QString source = sandbox().path("folders");
    QDir().mkpath(source + "/sub");
    writeAll(source + "/sub/file.txt", "file");
    const QString iso = sandbox().path("folders.iso");
    ASSERT_EQ(kxtest::runProgram("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-J", "-o", iso, source}).exitCode, 0);
    const QByteArray made = readAll(iso);
    QDir().mkpath(sandbox().path("sound"));
    ASSERT_TRUE(extractIsoImage(made, sandbox().path("sound"))) << "the image as made is sound";

    // The size of a directory record at `at`, both of its byte orders.
    const auto stating = [](QByteArray bytes, qsizetype at, quint32 size) {
        // ISO 9660 stores a number little-endian and then big-endian, here at offsets 10 and 14.
        // Setting both keeps them in agreement, whichever one a reader takes. 34 MiB is
        // 0x02200000, so the bytes become 00 00 20 02 and 02 20 00 00.
        for (int i = 0; i < 4; ++i) {
            bytes[at + 10 + i] = char(size >> (8 * i));
            bytes[at + 14 + i] = char(size >> (8 * (3 - i)));
        }
        return bytes;
    };
    // The primary volume descriptor is sector 16, and the root folder's directory record starts at
    // byte 156 of it: 32768 + 156 = 32924.
    const qsizetype primaryRoot = 16 * 2048 + 156;
    // Reads the little-endian half of such a pair. The casts to quint8 stop a byte of 0x80 or more
    // from being sign-extended into the bits above it.
    const auto le32 = [&made](qsizetype at) {
        return quint32(quint8(made[at])) | quint32(quint8(made[at + 1])) << 8 | quint32(quint8(made[at + 2])) << 16 |
               quint32(quint8(made[at + 3])) << 24;
    };
    // A record's location field, at offset 2, counts blocks and not bytes, hence the factor of
    // 2048.
    const qsizetype rootFolder = qsizetype(le32(primaryRoot + 2)) * 2048;
    // A record's name starts 33 bytes into it. The search begins at the root folder, because the
    // same name can occur earlier, in the path tables. If nothing is found, -1 - 33 gives -34,
    // which the assertion below catches.
    const qsizetype subRecord = made.indexOf("SUB", rootFolder) - 33;
    ASSERT_GT(subRecord, rootFolder);
    // 34 MiB is 35651584 bytes, just above the limit of 33554432 (32 MiB). With the image grown to
    // 40 MiB, the size limit is the check that refuses it and not the end of the image.
    QByteArray large = stating(made, subRecord, 34u << 20);
    large.resize(40 << 20); // the folder lies inside the image, but no folder is that large
    // The same in the Joliet tree, whose names are UCS-2.
    qsizetype jolietRoot = -1;
    // A Joliet tree hangs from a supplementary descriptor: type 2, with an escape sequence
    // starting with "%/" at offset 88. Sector 16 is the primary descriptor, so the search starts
    // after it, and it stops at the first match.
    for (qsizetype sector = 17; sector < 32 && jolietRoot < 0; ++sector) {
        const qsizetype at = sector * 2048;
        if (quint8(made[at]) == 2 && made[at + 88] == '%' && made[at + 89] == '/')
            jolietRoot = qsizetype(le32(at + 156 + 2)) * 2048;
    }
    ASSERT_GT(jolietRoot, 0);
    // The explicit length of 6 is needed because the big-endian names contain zero bytes, and a
    // plain string literal would end at the first one.
    const qsizetype jolietSub = made.indexOf(QByteArray("\0s\0u\0b", 6), jolietRoot) - 33;
    ASSERT_GT(jolietSub, jolietRoot);
    QByteArray largeJoliet = stating(made, jolietSub, 34u << 20);
    largeJoliet.resize(40 << 20);
    // SUB's Rock Ridge entries continue in the volume's last block (zeros
    // xorriso pads it with), whose one entry continues there again: its 36
    // bytes of "PX" become a continuation entry ("CE", 28 bytes) and padding.
    QByteArray looping = made;
    // The system use bytes follow the 33 fixed bytes and the three letters of the name. A name of
    // odd length has no padding byte after it, so they start at offset 36.
    const qsizetype px = subRecord + 33 + 3;
    ASSERT_EQ(made.mid(px, 3), QByteArray("PX\x24", 3));
    // The descriptor's field at offset 80 is the volume's size in blocks, so the last block has
    // that number less one.
    const quint32 last = le32(16 * 2048 + 80) - 1;
    // The slice runs to the end of the file, so this shows that the block is zeros and also that
    // nothing follows it.
    ASSERT_EQ(made.mid(qsizetype(last) * 2048), QByteArray(2048, '\0'));
    const auto continuation = [&looping](qsizetype at, quint32 block) {
        // 0x1c is the entry's length of 28 and 1 its version. Then come the block, the offset in
        // that block and the length of the continuation area at 4, 12 and 20, with both byte
        // orders of each. The offset is 0 and the length 28, so the area is exactly one such
        // entry.
        looping.replace(at, 4, QByteArray("CE\x1c\x01", 4));
        for (const auto& [field, value] : {std::pair{4, block}, {12, 0u}, {20, 28u}}) {
            for (int i = 0; i < 4; ++i) {
                looping[at + field + i] = char(value >> (8 * i));
                looping[at + field + 4 + i] = char(value >> (8 * (3 - i)));
            }
        }
    };
    continuation(px, last);
    // The 28 bytes of the continuation entry and these 8 of padding fill the 36 bytes that "PX"
    // had, so the entries after it keep their places.
    looping.replace(px + 28, 4, QByteArray("PD\x08\x01", 4));
    // This entry names the block it lies in, which closes the loop.
    continuation(qsizetype(last) * 2048, last);
    // SUB's entries continue in the image's first block (the system area,
    // zeros), where continuation entries k = 0, 1, … each lead to the area
    // of the k entries before them: every area lies in the image and none is
    // met twice, but the chain, one entry shorter each step, is longer than
    // the image in all.
    QByteArray longChain = made;
    const auto entry = [&longChain](qsizetype at, quint32 offset, quint32 length) {
        // The layout is the one used for the loop, but the block is fixed at 0 while the offset
        // and length vary.
        longChain.replace(at, 4, QByteArray("CE\x1c\x01", 4));
        for (const auto& [field, value] : {std::pair{4, 0u}, {12, offset}, {20, length}}) {
            for (int i = 0; i < 4; ++i) {
                longChain[at + field + i] = char(value >> (8 * i));
                longChain[at + field + 4 + i] = char(value >> (8 * (3 - i)));
            }
        }
    };
    quint32 entries = 1;
    // The areas are 28n, 28(n - 1), … 28 bytes long, 14n(n + 1) together, and this finds the
    // smallest n whose sum exceeds the image. For 409600 bytes, n = 170 gives 406980 and goes on,
    // while n = 171 gives 411768 and stops. The 64-bit factor keeps the product from wrapping.
    while (14ull * entries * (entries + 1) <= quint64(made.size()))
        ++entries;
    // The system area is the 16 blocks before the primary descriptor. A longer chain would
    // overwrite the descriptor, and the image would be refused for another reason.
    ASSERT_LE(28 * entries, 16u * 2048) << "the chain fits the system area";
    // Entry 0 gets a length of 0, which ends the chain.
    for (quint32 k = 0; k < entries; ++k)
        entry(qsizetype(28 * k), 0, 28 * k);
    entry(px, 0, 28 * entries);
    longChain.replace(px + 28, 4, QByteArray("PD\x08\x01", 4));

    // The reason is the complete message, so a row fails if an image is refused by a different
    // check from the one it was built for.
    struct Row {
        const char* what;
        QByteArray image;
        QString reason;
    };
    // The helper returns a patched copy, so the rows do not affect each other. The row stating 1
    // << 20 bytes stays below the 32 MiB limit on purpose: it gets past that check and is refused
    // for reaching beyond the image.
    const QList<Row> rows = {
        {"the fuzzing finding", readAll(kxtest::sourceDir() + "/tests/fuzz/iso-extract-crashes/root-folder-stating-4-gib"),
         "the ISO image's folder \"/\" states 4261414912 bytes, more than the 33554432 a folder may hold"},
        {"a root past the end", stating(made, primaryRoot, 0x7fff0000),
         "the ISO image's folder \"/\" states 2147418112 bytes, more than the 33554432 a folder may hold"},
        {"a folder past the end", stating(made, subRecord, 1 << 20),
         QStringLiteral("the ISO image's folder \"/SUB\" states 1048576 bytes at block %1, beyond the image's %2 bytes")
             .arg(le32(subRecord + 2))
             .arg(made.size())},
        {"a folder larger than any", large,
         "the ISO image's folder \"/SUB\" states 35651584 bytes, more than the 33554432 a folder may hold"},
        {"a Joliet folder larger than any", largeJoliet,
         "the ISO image's folder \"/sub\" states 35651584 bytes, more than the 33554432 a folder may hold"},
        {"Rock Ridge continuations in a loop", looping,
         "the ISO image's entry \"/SUB\" continues its Rock Ridge entries in a loop"},
        {"Rock Ridge continuations longer than the image", longChain,
         "the ISO image's entry \"/SUB\" continues its Rock Ridge entries past what the image holds"},
    };
    const QString folder = sandbox().path("dest");
    QDir().mkpath(folder);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The three ways in (bytes, an open file and the listing) must give the same message, so a
        // caller gets no different answer by choosing another one.
        const Expected<bool> fromMemory = extractIsoImage(row.image, folder);
        ASSERT_FALSE(fromMemory);
        EXPECT_EQ(fromMemory.error(), row.reason);
        writeAll(sandbox().path("patched.iso"), row.image);
        // The test owns this descriptor and closes it straight after the call, before the
        // assertions, so a failing row does not leave it open.
        const int fd = ::open(QFile::encodeName(sandbox().path("patched.iso")).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const Expected<bool> fromFile = extractIsoImage(fd, folder);
        ::close(fd);
        ASSERT_FALSE(fromFile);
        EXPECT_EQ(fromFile.error(), row.reason);
        const auto listed = listIsoImage(row.image);
        ASSERT_FALSE(listed);
        EXPECT_EQ(listed.error(), row.reason);
        // The rows share one folder, so whatever one of them unpacked would fail here.
        EXPECT_TRUE(QDir(folder).isEmpty());
    }
}

// A volume descriptor whose root directory record is longer than the usual
// 34 bytes (68: system use bytes after them) is read by its record's stated
// start, from memory, from a file and when listed.
TEST_F(DiskImage, ARootRecordLongerThanUsualIsReadByItsStart)
{
    // The image is good apart from one byte, and it has to be listed and unpacked as though that
    // byte had not changed.
    const QString source = sandbox().path("long-root");
    QDir().mkpath(source + "/sub");
    writeAll(source + "/sub/file.txt", "file");
    const QString iso = sandbox().path("long-root.iso");
    ASSERT_EQ(kxtest::runProgram("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-J", "-o", iso, source}).exitCode, 0);
    QByteArray image = readAll(iso);
    // The usual length is checked first, so the patch below is known to hit the root record's
    // length byte.
    ASSERT_EQ(quint8(image[16 * 2048 + 156]), 34);
    // The block and size fields keep their places near the start of the record, so it still leads
    // to the same root folder. Code that expects exactly 34 bytes would miss it.
    image[16 * 2048 + 156] = char(68);
    // The run from a file opens this path again, so the patched bytes have to replace the ones
    // xorriso wrote.
    writeAll(iso, image);

    const auto listed = listIsoImage(image);
    ASSERT_TRUE(listed) << listed.error().toStdString();
    QStringList paths;
    for (const IsoEntry& entry : *listed)
        paths << entry.path;
    EXPECT_TRUE(paths.contains("sub/file.txt")) << paths.join(", ").toStdString();
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from a file" : "from memory");
        // The two runs unpack into folders of their own, so the second cannot pass on files that
        // the first left.
        const QString folder = sandbox().path(fromFile ? "from-file" : "from-memory");
        QDir().mkpath(folder);
        const int fd = fromFile ? ::open(QFile::encodeName(iso).constData(), O_RDONLY | O_CLOEXEC) : -1;
        const Expected<bool> extracted = fromFile ? extractIsoImage(fd, folder) : extractIsoImage(image, folder);
        if (fd >= 0)
            ::close(fd);
        ASSERT_TRUE(extracted) << extracted.error().toStdString();
        EXPECT_EQ(readAll(folder + "/sub/file.txt"), "file");
    }
    kxtest::ranAgainAsNobody();
}

// The walk before libarchive reads each byte of the image once at most: 63
// volume descriptors that all lead to one root of 16 folders of 32 MiB (on
// zeros: a small disk image expands to it) cost what the 512 MiB image
// holds, not 63 times that. The bytes asked of the reader are counted.
TEST(IsoFolderWalk, ReadsEachByteOfTheImageOnceWhateverItsDescriptorsState)
{
    // The root sits at block 100, clear of the descriptors in sectors 16 to 79. A folder has 32
    // MiB / 2048 = 16384 blocks, which is the largest size the walk accepts.
    constexpr quint32 kBlock = 2048;
    constexpr quint32 kRoot = 100;
    constexpr quint32 kFolderBlocks = (32u << 20) / kBlock;
    const auto put32 = [](QByteArray& bytes, qsizetype at, quint32 value) {
        // Writes the value little-endian and then big-endian, eight bytes in all, as the record's
        // block and size fields need.
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = char(value >> (8 * i));
            bytes[at + 4 + i] = char(value >> (8 * (3 - i)));
        }
    };
    // A directory record of a folder (one-byte names; "\0" and "\1" are "." and "..").
    const auto record = [&put32](char name, quint32 extent, quint32 size) {
        // The record has 33 fixed bytes and a name of one. Byte 25 holds the flags, where 0x02
        // marks a folder, and byte 32 is the length of the name.
        QByteArray bytes(34, '\0');
        bytes[0] = 34;
        put32(bytes, 2, extent);
        put32(bytes, 10, size);
        bytes[25] = 0x02;
        bytes[32] = 1;
        bytes[33] = name;
        return bytes;
    };
    struct Case {
        const char* what;
        quint32 secondFolder;   // where the second folder starts, past the first
        const char* reason;     // empty: walked
    };
    // In the first case /B starts where /A ends. In the second it starts one block after the start
    // of /A, so the two share 16383 blocks.
    const QList<Case> cases = {
        {"folders of their own", kFolderBlocks, ""},
        {"folders that overlap", 1, "the ISO image's folders \"/B\" and \"/A\" share their bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Just the first 101 blocks exist in memory. The folders after them are zeros that the
        // reader makes up, so the test does not allocate half a gigabyte.
        QByteArray head((kRoot + 1) * kBlock, '\0');
        // A folder starts with its own entry and its parent's. The root is its own parent, so both
        // lead to the same block.
        QByteArray folder = record('\0', kRoot, kBlock) + record('\1', kRoot, kBlock);
        quint32 next = kRoot + 1;
        for (int i = 0; i < 16; ++i) {
            folder += record(char('A' + i), next, kFolderBlocks * kBlock);
            // The case changes just the step from the first folder to the second: from block 101
            // it goes to 16485 or to 102. The later folders follow one another without a gap.
            next += i == 0 ? c.secondFolder : kFolderBlocks;
        }
        // The root states a size of one block, so its 18 records of 34 bytes, 612 in all, have to
        // fit in one.
        ASSERT_LE(folder.size(), qsizetype(kBlock));
        head.replace(kRoot * kBlock, folder.size(), folder);
        // Sectors 16 to 78 are the 63 descriptors, the first primary and the others supplementary,
        // and they lead to the same root. Bytes 128 and 129 hold the block size of 2048 as 00 08.
        for (quint32 sector = 16; sector < 79; ++sector) {
            const qsizetype at = qsizetype(sector) * kBlock;
            head[at] = char(sector == 16 ? 1 : 2);
            head.replace(at + 1, 5, "CD001");
            head[at + 128] = char(kBlock & 0xff);
            head[at + 129] = char(kBlock >> 8);
            head.replace(at + 156, 34, record('\0', kRoot, kBlock));
        }
        // Type 255 ends the list of descriptors, so a reader stops at sector 79.
        head[79 * kBlock] = char(255);
        head.replace(79 * kBlock + 1, 5, "CD001");
        // After the loop, next is the block just past the last folder. Another folder's length is
        // added, so the folders lie well inside the image: in the first case (262245 + 16384) *
        // 2048 = 570632192 bytes.
        const std::uint64_t imageSize = std::uint64_t(next + kFolderBlocks) * kBlock;
        std::uint64_t asked = 0;
        // The buffer is zeroed first and the stored head copied over it, so a read across the end
        // of the head comes out as head and then zeros. The test on the offset keeps the
        // subtraction below it from wrapping. Requests are counted by the length asked for,
        // whether or not bytes are stored there.
        const auto reader = [&head, &asked](std::uint64_t offset, char* into, std::size_t length) {
            asked += length;
            std::memset(into, 0, length);
            if (offset < std::uint64_t(head.size()))
                std::memcpy(into, head.constData() + offset, std::min<std::size_t>(length, std::size_t(head.size() - offset)));
            return true;
        };
        const auto walked = checkIsoFolders(reader, imageSize);
        if (*c.reason) {
            ASSERT_FALSE(walked);
            EXPECT_EQ(walked.error(), c.reason);
        } else {
            EXPECT_TRUE(walked) << walked.error().toStdString();
        }
        // This holds for the refused case too. Walking the folders again for another descriptor
        // would ask for about 512 MiB more and go over the limit.
        EXPECT_LE(asked, imageSize) << "the walk asked for " << asked << " bytes of an image of " << imageSize;
    }
}

// A move into a folder the user may not write into fails part-way: what went
// in before it goes out again. Root may write there, so the image goes in;
// the test runs again as nobody. The files' bytes together are capped.
TEST_F(DiskImage, AnImageThatFailsPartWayLeavesTheFolderAsItWasAndItsFilesAreCapped)
{
    const QString source = sandbox().path("partway");
    QDir().mkpath(source + "/ro");
    // This file goes into the writable top folder and the other into a folder that will be
    // read-only, so the first may already be in place when the second fails and then has to be
    // taken out again.
    writeAll(source + "/aaa.txt", "NEW");
    writeAll(source + "/ro/new.txt", "new");
    const QString iso = sandbox().path("partway.iso");
    ASSERT_EQ(kxtest::runProgram("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-o", iso, source}).exitCode, 0);

    const QString folder = sandbox().path("dest");
    QDir().mkpath(folder + "/ro");
    ASSERT_EQ(::chmod(QFile::encodeName(folder + "/ro").constData(), 0555), 0);
    // The kernel is asked instead of the user id being compared, so the expected outcome follows
    // what the process may really do.
    const bool mayWrite = ::access(QFile::encodeName(folder + "/ro").constData(), W_OK) == 0;
    const QMap<QString, QString> before = kxtest::describeTree(folder);
    const Expected<bool> unpacked = extractIsoImage(readAll(iso), folder, VolumeModes::AsStored);
    if (mayWrite) {
        ASSERT_TRUE(unpacked) << unpacked.error().toStdString();
        EXPECT_EQ(readAll(folder + "/aaa.txt"), "NEW");
        EXPECT_EQ(readAll(folder + "/ro/new.txt"), "new");
    } else {
        ASSERT_FALSE(unpacked);
        // The entry is named relative to the destination, followed by the system's reason.
        EXPECT_EQ(unpacked.error(), "ro/new.txt: Permission denied");
        EXPECT_EQ(kxtest::describeTree(folder), before);
    }
    // Hidden entries count, so a leftover working folder would be seen. A finished unpacking
    // leaves aaa.txt and ro, a failed one leaves just ro.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), mayWrite ? 2 : 1);
    ::chmod(QFile::encodeName(folder + "/ro").constData(), 0755);

    const QString capped = sandbox().path("capped");
    QDir().mkpath(capped);
    // The two files hold 3 bytes each. Neither passes the limit of 5 alone, but 3 + 3 = 6 does, so
    // the limit applies to the sum and the error names the second file.
    const Expected<bool> tooMuch = extractIsoImage(readAll(iso), capped, VolumeModes::AsStored, 5);
    ASSERT_FALSE(tooMuch);
    EXPECT_EQ(tooMuch.error(), "ro/new.txt: the image's files hold more than the 5 bytes allowed");
    // The first file fits the limit and must still not remain.
    EXPECT_TRUE(QDir(capped).isEmpty());
    kxtest::ranAgainAsNobody();
}

// Builds a volume with a hard link, two symbolic links, a read-only folder and set dates, then
// unpacks it in both modes and compares what the file system reports.
TEST_F(DiskImage, AnUnpackedVolumeKeepsHardLinksLinksModesAndDates)
{
    const QString source = sandbox().path("volume");
    QDir().mkpath(source + "/Tools/Locked");
    writeAll(source + "/Tools/run", "#!/bin/sh\n");
    writeAll(source + "/Tools/data", "shared");
    writeAll(source + "/Tools/Locked/inside", "in");
    ASSERT_EQ(::link(QFile::encodeName(source + "/Tools/data").constData(),
                     QFile::encodeName(source + "/Tools/again").constData()), 0);
    // link-outside: a disk image's link to /Applications, as images hold it
    ASSERT_TRUE(QFile::link("/Applications", source + "/Applications"));
    // The target is relative, unlike that of the link to /Applications, so both kinds pass through
    // the image.
    ASSERT_TRUE(QFile::link("Tools/run", source + "/run"));
    // lstat looks at the entry itself and does not follow a link. A failed call gives 07777, which
    // matches none of the expected modes, so a missing entry fails the comparison.
    const auto modeOf = [](const QString& path) {
        struct stat status {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 07777u;
    };
    ::chmod(QFile::encodeName(source + "/Tools/run").constData(), 0755);
    ::chmod(QFile::encodeName(source + "/Tools/data").constData(), 0640);
    // Dates are set after the last file is written, because adding an entry to a folder changes
    // the folder's own date. A later chmod leaves the modification date alone.
    const QStringList dated = {"Tools", "Tools/Locked", "Tools/Locked/inside", "Tools/run", "Tools/data"};
    for (const QString& name : dated) {
        // The first time is the access date, the second the modification date. The names have
        // different lengths (5, 12, 19, 9 and 10), so their dates differ and a mix-up between two
        // entries would show.
        const timespec times[2] = {{1500000000, 0}, {1500000000 + name.size(), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source + "/" + name).constData(), times, 0), 0);
    }
    ::chmod(QFile::encodeName(source + "/Tools/Locked").constData(), 0555);
    const QString iso = sandbox().path("volume.iso");
    // The locked folder is read-only just while the image is made, so that 0555 is what gets
    // stored. It is made writable again afterwards so that the sandbox can be cleared.
    ASSERT_EQ(kxtest::runProgram("xorriso", {"-as", "mkisofs", "-quiet", "-R", "-o", iso, source}).exitCode, 0);
    ::chmod(QFile::encodeName(source + "/Tools/Locked").constData(), 0755);

    struct Expectation {
        VolumeModes modes;
        QMap<QString, unsigned> modeByName;
    };
    // ReadOnly takes the write bits off and leaves the rest: 0755 & 0555 is 0555, and 0640 & 0555
    // is 0440, so no right to read or execute is added. AsStored gives back the modes of the
    // source.
    const QList<Expectation> expectations = {
        {VolumeModes::ReadOnly, {{"Tools", 0555}, {"Tools/Locked", 0555}, {"Tools/run", 0555}, {"Tools/data", 0440}}},
        {VolumeModes::AsStored, {{"Tools", 0755}, {"Tools/Locked", 0555}, {"Tools/run", 0755}, {"Tools/data", 0640}}},
    };
    for (const Expectation& expectation : expectations) {
        const QString folder = sandbox().path(expectation.modes == VolumeModes::ReadOnly ? "read-only" : "as-stored");
        QDir().mkpath(folder);
        const Expected<bool> unpacked = extractIsoImage(readAll(iso), folder, expectation.modes);
        ASSERT_TRUE(unpacked) << unpacked.error().toStdString();
        // QDir lists a link whose target does not exist under System, so the check does not depend
        // on the machine having /Applications. The default order ignores case, which puts "run"
        // before "Tools".
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList({"Applications", "run", "Tools"}));
        for (auto it = expectation.modeByName.begin(); it != expectation.modeByName.end(); ++it)
            EXPECT_EQ(modeOf(folder + "/" + it.key()), *it) << it.key().toStdString();
        // A folder's date changes when something is put into it, so these match only if dates are
        // set after a folder's contents are in place.
        for (const QString& name : dated)
            EXPECT_EQ(QFileInfo(folder + "/" + name).lastModified().toSecsSinceEpoch(), 1500000000 + name.size()) << name.toStdString();
        struct stat data {}, again {};
        ASSERT_EQ(::stat(QFile::encodeName(folder + "/Tools/data").constData(), &data), 0);
        ASSERT_EQ(::stat(QFile::encodeName(folder + "/Tools/again").constData(), &again), 0);
        // The same inode number means one file with two names. Two copies with equal contents
        // would pass the content check below but not this one.
        EXPECT_EQ(data.st_ino, again.st_ino) << "a hard link stays one";
        EXPECT_EQ(readAll(folder + "/Tools/again"), "shared");
        // The folder ends up without write permission, so its file has to go in before the folder
        // gets its final mode.
        EXPECT_EQ(readAll(folder + "/Tools/Locked/inside"), "in");
        EXPECT_EQ(QFileInfo(folder + "/Applications").symLinkTarget(), "/Applications");
        // symLinkTarget gives an absolute path even for a relative link, so this expects the
        // target inside the destination.
        EXPECT_EQ(QFile::symLinkTarget(folder + "/run"), folder + "/Tools/run");
        // Read-only folders are the test's to remove.
        auto root = kx::BeneathRoot::open(folder);
        ASSERT_TRUE(root && root->removeAll("Tools"));
    }
    kxtest::ranAgainAsNobody();
}

// Folders at the eighth level move to "rr_moved": two of one name there are
// refused (libarchive crashes on them), deeper ones move with their parents.
TEST(IsoImageDepth, SameNamedFoldersEightDeepAreRefusedNotCrashedOn)
{
    // A row lists the folders to make and, for the refused pair, the complete error. Rows without
    // an error must give an image that lists both files.
    struct Row {
        QStringList folders;
        QString error;
    };
    // With "a" or "b" in front, this makes seven levels, so the name after it lies on the eighth.
    // The second row stops at the seventh, where nothing moves. In the third, "one" and "two" are
    // on the eighth and differ, and the folders named "same" are below them.
    const QString seven = "d1/d2/d3/d4/d5/d6/";
    const QList<Row> rows{
        {{"a/" + seven + "same", "b/" + seven + "same"},
         "the folders \"a/d1/d2/d3/d4/d5/d6/same\" and \"b/d1/d2/d3/d4/d5/d6/same\" lie 8 levels deep with the same "
         "name, which an ISO 9660 image made here cannot hold"},
        {{"a/d1/d2/d3/d4/d5/same", "b/d1/d2/d3/d4/d5/same"}, {}},
        {{"a/" + seven + "one/same", "b/" + seven + "two/same"}, {}},
    };
    for (const Row& row : rows) {
        // A sandbox of its own keeps one row's tree out of the next row's image.
        kxtest::Sandbox box;
        const QString root = box.path("tree");
        for (const QString& folder : row.folders) {
            QDir().mkpath(root + "/" + folder);
            QFile file(root + "/" + folder + "/f");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const Expected<QByteArray> iso = makeIsoImage(root, "Deep");
        if (row.error.isEmpty()) {
            ASSERT_TRUE(iso) << iso.error().toStdString();
            const auto entries = listIsoImage(*iso);
            ASSERT_TRUE(entries);
            int files = 0;
            // Taking "/f" off a path must leave one of the row's folders. This counts the files
            // under their original paths, so a file listed under "rr_moved" would be missing from
            // the two expected.
            for (const IsoEntry& entry : *entries)
                files += entry.path.endsWith("/f") && row.folders.contains(entry.path.chopped(2));
            EXPECT_EQ(files, 2) << row.folders.join(' ').toStdString();
        } else {
            ASSERT_FALSE(iso);
            EXPECT_EQ(iso.error(), row.error);
        }
    }
}

// Reads an image that our own writer did not make, so the reader is not tested just against its
// own counterpart.
TEST(DiskImageReader, ReadsTheScriptMadeFixture)
{
    // Other readers agree: dmg2img gives back the 32 KiB, 7zz finds no CRC error.
    kxtest::Sandbox box;
    const QString restored = box.path("Plain.img");
    const auto converted = kxtest::runProgram("dmg2img", {"-s", fixture("dmg/Plain.dmg"), restored});
    ASSERT_TRUE(converted.ok()) << converted;
    EXPECT_EQ(QFileInfo(restored).size(), 32 * 1024);
    const auto tested = kxtest::runProgram("7zz", {"t", "-tdmg", fixture("dmg/Plain.dmg")});
    EXPECT_TRUE(tested.ok() && tested.outText().contains("Everything is Ok")) << tested;

    const QByteArray file = readAll(fixture("dmg/Plain.dmg"));
    const Expected<UdifImage> image = UdifImage::read(file);
    ASSERT_TRUE(image) << image.error().toStdString();
    EXPECT_EQ(image->format(), DiskImageFormat::UDRO);
    const Expected<QByteArray> disk = image->expand();
    ASSERT_TRUE(disk) << disk.error().toStdString();
    EXPECT_EQ(disk->size(), 32 * 1024);
    // Byte 1024 is the start of sector 2. Text at a known place shows that the sectors are in
    // order, which the size alone would not.
    EXPECT_EQ(disk->mid(1024, 18), "Kestrix test image");
    EXPECT_EQ(*disk, readAll(restored));
}

// A disk grows as its chunks are expanded: sectors of zero fill between raw
// chunks, which store no bytes, come out as zeros, as other readers make them.
TEST(DiskImageReader, ZeroFillBetweenChunksExpandsAsOtherReadersExpandIt)
{
    kxtest::Sandbox box;
    const QString image = box.path("Gap.dmg");
    const auto made = kxtest::runProgram("python3", {kxtest::sourceDir() + "/tests/fixtures/dmg/make-udif.py", image, "--zero-fill"});
    ASSERT_TRUE(made.ok()) << made;
    const QString restored = box.path("Gap.img");
    const auto converted = kxtest::runProgram("dmg2img", {"-s", image, restored});
    ASSERT_TRUE(converted.ok()) << converted;
    const QByteArray file = readAll(image);
    const Expected<UdifImage> read = UdifImage::read(file);
    ASSERT_TRUE(read) << read.error().toStdString();
    const Expected<QByteArray> disk = read->expand();
    ASSERT_TRUE(disk) << disk.error().toStdString();
    // The zero fill stores nothing in the file but still counts towards the disk's size of 64
    // sectors.
    EXPECT_EQ(disk->size(), 32 * 1024);
    // The text starts at sector 50, after the gap. If the reader left the gap out, it would come
    // up too early.
    EXPECT_EQ(disk->mid(50 * 512, 13), "after the gap");
    // Sectors 16 to 47, or bytes 8192 to 24575, have to be zeros and not whatever the memory held
    // before.
    EXPECT_EQ(disk->mid(16 * 512, 32 * 512), QByteArray(32 * 512, '\0'));
    EXPECT_EQ(*disk, readAll(restored));
}

// A disk expanded into a file is the disk expanded in memory, and the one
// dmg2img makes, for an image of every kind of chunk; its zero fill, gaps and
// chunks of zeros stay holes, so 1 GiB of zero fill takes no room.
TEST(DiskImageReader, ADiskExpandedIntoAFileIsTheSameDiskWithItsZerosAsHoles)
{
    kxtest::Sandbox box;
    const QString makeUdif = kxtest::sourceDir() + "/tests/fixtures/dmg/make-udif.py";
    // The first 2 MiB are zeros and the last one has a counter at the start of each 4096 bytes, so
    // the disk has chunks that can become holes as well as one that has to be stored.
    QByteArray payload(3 * 1024 * 1024, '\0');
    for (qsizetype i = 2 * 1024 * 1024; i < payload.size(); i += 4096)
        payload[i] = char(i / 4096);
    const auto udzo = writeUdif(payload, DiskImageFormat::UDZO, "whole disk");
    ASSERT_TRUE(udzo);
    writeAll(box.path("Zlib.dmg"), *udzo);
    ASSERT_TRUE(kxtest::runProgram("python3", {makeUdif, box.path("Gap.dmg"), "--zero-fill"}).ok());
    // The claim is counted in sectors of 512 bytes: 2097152 of them are 1 GiB.
    ASSERT_TRUE(kxtest::runProgram("python3", {makeUdif, box.path("Zero1GiB.dmg"), "--zero-claim", "2097152"}).ok());
    struct Row {
        const char* name;
        qint64 size;
        qint64 mostStored; // bytes the file may take on disk
    };
    // For Zlib.dmg the limit is 1 MiB out of 3, so its two megabytes of zeros must not take up
    // room. The limit for Gap.dmg is its whole size, so there the contents are what matters.
    for (const Row& row : {Row{"Zlib.dmg", 3 << 20, 1 << 20}, Row{"Gap.dmg", 32 * 1024, 32 * 1024}, Row{"Zero1GiB.dmg", qint64(1) << 30, 1 << 20}}) {
        SCOPED_TRACE(row.name);
        const QByteArray file = readAll(box.path(row.name));
        const Expected<UdifImage> image = UdifImage::read(file);
        ASSERT_TRUE(image) << image.error().toStdString();
        const Expected<kx::FileDescriptor> expanded = image->expandIntoScratchFile();
        ASSERT_TRUE(expanded) << expanded.error().toStdString();
        struct stat info {};
        ASSERT_EQ(::fstat(expanded->get(), &info), 0);
        EXPECT_EQ(info.st_size, row.size);
        // st_blocks counts units of 512 bytes, whatever block size the file system uses.
        EXPECT_LE(qint64(info.st_blocks) * 512, row.mostStored);
        // The 1 GiB disk is judged by its size and its room on disk, without being read into
        // memory.
        if (row.size > (64 << 20))
            continue;
        // The buffer is filled with ones, so bytes that were not read cannot pass for the zeros of
        // a hole. pread starts at offset 0 wherever the expansion left the file's position.
        QByteArray bytes(row.size, '\1');
        ASSERT_EQ(::pread(expanded->get(), bytes.data(), size_t(bytes.size()), 0), row.size);
        EXPECT_EQ(bytes, *image->expand());
        const QString restored = box.path(QString(row.name) + ".img");
        ASSERT_TRUE(kxtest::runProgram("dmg2img", {"-s", box.path(row.name), restored}).ok());
        EXPECT_EQ(bytes, readAll(restored));
    }
    // A TMPDIR that names nothing refuses the scratch file in a line naming
    // it (the framework's path for it is empty, and no name is joined to that).
    const QString missing = box.path("missing");
    // This comes last, because the expansions above need a temporary folder that works.
    box.setEnv("TMPDIR", QFile::encodeName(missing));
    const Expected<kx::FileDescriptor> refused = UdifImage::read(readAll(box.path("Zlib.dmg")))->expandIntoScratchFile();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "no scratch file for the expanded disk: The temporary folder \"" + missing
                                   + "\" cannot be used: No such file or directory");
    // The missing folder must not be created as a way round the error.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// One field of a real image changed per row; the message names what is wrong.
TEST(DiskImageReader, BrokenImagesNameTheirFault)
{
    QByteArray payload(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < payload.size(); i += 4096)
        payload[i] = char(i / 4096);
    // The trailer is the last 512 bytes of the file, and the offsets in the rows count from its
    // start. The disk is 3 MiB, or 6144 sectors.
    const QByteArray good = *writeUdif(payload, DiskImageFormat::UDZO, "whole disk");
    const qsizetype koly = good.size() - 512;
    // Works on a copy, and the replacement has the length of what it replaces, so a row differs
    // from the good image in one field and keeps its size.
    const auto patched = [&](qsizetype at, QByteArray bytes) {
        QByteArray copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    const auto u64 = [](std::uint64_t v) { QByteArray b; putU64(b, v); return b; };
    const auto u32 = [](std::uint32_t v) { QByteArray b; putU32(b, v); return b; };
    struct Row {
        QByteArray file;
        bool readFails;
        QString message;
    };
    const std::uint32_t dataCrc = *readU32(good, std::uint64_t(koly) + 88);
    // Faults of structure are found by read(), while wrong checksums come up only when the disk is
    // expanded, which is what readFails tells apart. Flipping one bit of the stored CRC32 is sure
    // to give a different value, whatever the payload.
    QList<Row> rows{
        {good.left(100), true, "the file is smaller than a UDIF trailer"},
        {patched(koly, "kolx"), true, "no \"koly\" trailer"},
        {patched(koly + 8, u32(511)), true, "the trailer's header size 511 is not 512"},
        {patched(koly + 32, u64(std::uint64_t(good.size()))), true, "the data fork lies outside the file"},
        {patched(koly + 224, u64(0)), true, "the resource list lies outside the file"},
        {patched(koly + 492, u64(1)), true, "partition table 0: its sectors lie outside the disk"},
        {patched(koly + 492, u64(std::uint64_t(1) << 21)), true, "the trailer claims 2097152 sectors, but the chunks fill only 6144 of them"},
        {patched(koly + 88, u32(dataCrc ^ 1)), false, "the data fork does not match its CRC32"},
        {patched(koly + 360, u32(0)), false, "the master checksum does not match the partitions' CRC32s"},
    };
    // A chunk that does not inflate, in a data fork whose CRC32 was made to match.
    QByteArray spoiled = patched(10, "\xff\xff\xff\xff");
    // The CRC32 is computed again over the spoiled data fork and written into the trailer.
    // Otherwise the checksum would be reported first and the chunk that does not inflate would not
    // be reached.
    const auto dataLength = qsizetype(*readU64(good, std::uint64_t(koly) + 32));
    const auto spoiledCrc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(spoiled.constData()), uInt(dataLength)));
    spoiled.replace(koly + 88, 4, u32(spoiledCrc));
    rows.append({spoiled, false, "partition 0, chunk 0: a zlib chunk does not inflate to 1048576 bytes"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message.toStdString());
        const Expected<UdifImage> image = UdifImage::read(row.file);
        if (row.readFails) {
            ASSERT_FALSE(image);
            EXPECT_EQ(image.error(), row.message);
            continue;
        }
        ASSERT_TRUE(image) << image.error().toStdString();
        const Expected<QByteArray> disk = image->expand();
        ASSERT_FALSE(disk);
        EXPECT_EQ(disk.error(), row.message);
        // Expanding into a file has to find the same fault, in the same words, as expanding in
        // memory.
        const Expected<kx::FileDescriptor> file = image->expandIntoScratchFile();
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error(), row.message);
    }
    // A disk larger than the caller allows is not expanded.
    const Expected<QByteArray> limited = UdifImage::read(good)->expand(1024 * 1024);
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error(), "the disk's 3145728 bytes are more than the 1048576 allowed");
}

} // namespace

namespace {

// A disk is made as its chunks are expanded: a few kilobytes whose partition
// table and trailer claim 1 GiB, with every CRC32 made to match the claimed
// disk, are refused before anything is allocated for them, by the reader and
// by hdiutil.
TEST_F(DiskImage, AClaimNoChunkFillsIsRefusedBeforeItCostsMemory)
{
    // The script is told to claim 2097152 sectors, which is 1 GiB, while its chunks fill 64
    // sectors, or 32 KiB.
    const QString image = sandbox().path("Claims1GiB.dmg");
    const auto made = kxtest::runProgram("python3", {kxtest::sourceDir() + "/tests/fixtures/dmg/make-udif.py", image, "--claim", "2097152"});
    ASSERT_TRUE(made.ok()) << made;
    const QByteArray file = readAll(image);
    ASSERT_LT(file.size(), 64 * 1024);
    const Expected<UdifImage> read = UdifImage::read(file);
    // This does not end the test on failure, so hdiutil is still measured if the reader accepts
    // the image.
    EXPECT_FALSE(read);
    if (!read) {
        EXPECT_EQ(read.error(), "the trailer claims 2097152 sectors, but the chunks fill only 64 of them");
    }

    // Starting at -1 tells a peak that was not measured from a real one, and the check for more
    // than 0 below relies on it.
    qint64 peakKib = -1;
    const auto attached = measuredTool("/usr/bin/hdiutil", {"attach", image}, peakKib);
    EXPECT_EQ(attached.exitCode, 1) << attached;
    EXPECT_GT(peakKib, 0);
    // The limit is 256 MiB, a quarter of the claimed disk, so allocating the disk before refusing
    // it would go over.
    EXPECT_LT(peakKib, 256 * 1024) << "hdiutil attach held " << peakKib << " KiB";
}

TEST_F(DiskImage, ALicenceAgreementIsCarriedAndReportedByImageinfo)
{
    for (const bool licence : {false, true}) {
        SCOPED_TRACE(licence);
        // An empty licence argument means no agreement, and the same calls are made for both cases
        // so that the flag is seen to go both ways.
        const Expected<QByteArray> image =
            writeUdif(m_iso, DiskImageFormat::UDZO, "whole disk (ISO9660 : 0)", licence ? QByteArray("Terms of use.") : QByteArray());
        ASSERT_TRUE(image);
        EXPECT_EQ(UdifImage::read(*image)->hasLicence(), licence);
        const QString path = sandbox().path(licence ? "Licensed.dmg" : "Free.dmg");
        writeAll(path, *image);
        // Still an image other readers take.
        EXPECT_TRUE(kxtest::runProgram("dmg2img", {"-s", path, sandbox().path("restored.iso")}).ok());
        const auto info = kxtest::runProgram(sandbox().toolbox() + "/usr/bin/hdiutil", {"imageinfo", "-plist", path});
        ASSERT_TRUE(info.ok()) << info;
        // Python parses the property list from standard input and prints a Python value, hence the
        // capitals in True and False. The output is passed on as raw bytes.
        const auto read = kxtest::runProgram("python3", {"-c",
            "import sys, plistlib\nprint(plistlib.loads(sys.stdin.buffer.read())['Properties']['Software License Agreement'])"},
            [&] { kxtest::RunOptions o; o.input = info.out; return o; }());
        EXPECT_EQ(read.outText().trimmed(), licence ? QStringLiteral("True") : QStringLiteral("False")) << read;

        // A converted copy carries the same agreement, or none.
        const QString copy = sandbox().path(licence ? "Licensed copy.dmg" : "Free copy.dmg");
        // The conversion reads the image and writes a new one, so an agreement that is not handed
        // on between the two would be lost here.
        const auto converted =
            kxtest::runProgram(sandbox().toolbox() + "/usr/bin/hdiutil", {"convert", path, "-format", "UDZO", "-o", copy});
        ASSERT_TRUE(converted.ok()) << converted;
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The bytes are kept in a variable because the image read from them is still used by the
        // checks that follow.
        const QByteArray copied = file.readAll();
        const auto reread = UdifImage::read(copied);
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->hasLicence(), licence);
        EXPECT_EQ(reread->licence(), licence ? QByteArray("Terms of use.") : QByteArray());
        EXPECT_TRUE(kxtest::runProgram("dmg2img", {"-s", copy, sandbox().path("restored-copy.iso")}).ok());
    }
}

} // namespace
