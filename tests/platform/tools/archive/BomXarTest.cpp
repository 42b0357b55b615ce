/*
 * Checks the bom and xar code by round trip, by comparison with cksum and bsdtar, and by damage
 * done to good archives. Broken inputs start from bytes that writeBom or writeXar made, patched at
 * a fixed offset or given a rewritten table of contents, so that a single fault is met and its
 * exact message can be compared. For xar, a fault may show in XarArchive::read, or only later in
 * open or data, and the tests hold each to its stage.
 */
#include "platform/tools/archive/Bom.h"
#include "platform/tools/archive/Xar.h"

#include "tests/platform/tools/ToolTest.h"

#include <QCryptographicHash>

#include <zlib.h>

#include <functional>

namespace {

using namespace kx::archive;
using kx::Expected;

// The POSIX checksum also takes in the input's length after its bytes, so finish has work to do
// even for empty input, where cksum prints 4294967295. The tool prints the checksum first and the
// byte count after it, hence the first field.
TEST(Cksum, MatchesThePosixTool)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArray("a"), QByteArray(100000, 'x')}) {
        CksumCrc crc;
        crc.add(bytes);
        kxtest::RunOptions options;
        options.input = bytes;
        const auto tool = kxtest::runProgram("cksum", {}, options);
        EXPECT_EQ(QString::number(crc.finish()), tool.outText().section(' ', 0, 0)) << bytes.size();
    }
}

TEST(Bom, ReadsBackWhatItWritesAcrossManyLeaves)
{
    // Order matters to writeBom: a folder has to come before whatever lies in it, so the root and
    // the bundle lead.
    QList<BomEntry> entries;
    entries.append({".", BomEntry::Kind::Folder, 0755, 0, 0, 1, 0, 0, {}});
    entries.append({"./App.app", BomEntry::Kind::Folder, 0755, 0, 0, 1, 0, 0, {}});
    // More paths than one leaf holds, so the reader walks the node and the chain.
    for (int i = 0; i < 700; ++i)
        entries.append({QStringLiteral("./App.app/file%1").arg(i, 4, 10, QLatin1Char('0')), BomEntry::Kind::File, 0644,
                        0, 0, 2, std::uint32_t(i), std::uint32_t(i * 7), {}});
    // Appended after the files although "C" sorts before "f", so the comparison by index below
    // also requires that entries come back in the order given, not sorted by name.
    entries.append({"./App.app/Current", BomEntry::Kind::Link, 0755, 0, 0, 3, 1, 0, "A"});
    const Expected<QByteArray> bom = writeBom(entries);
    ASSERT_TRUE(bom) << bom.error().toStdString();
    const Expected<QList<BomEntry>> read = readBom(*bom);
    ASSERT_TRUE(read) << read.error().toStdString();
    ASSERT_EQ(read->size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(read->at(i).path, entries[i].path);
        EXPECT_EQ(read->at(i).kind, entries[i].kind);
        EXPECT_EQ(read->at(i).checksum, entries[i].checksum);
        EXPECT_EQ(read->at(i).linkTarget, entries[i].linkTarget);
    }
    // Out of order: a path before its folder is refused.
    const Expected<QByteArray> orphan = writeBom({entries[0], {"./missing/file", BomEntry::Kind::File, 0644, 0, 0, 0, 0, 0, {}}});
    ASSERT_FALSE(orphan);
    EXPECT_EQ(orphan.error(), "\"./missing/file\" comes before its folder");
}

TEST(Bom, BrokenStoresNameTheirFault)
{
    // The smallest store used here, a root folder alone. The write is dereferenced unchecked
    // because the test above covers writing.
    const QByteArray good = *writeBom({{".", BomEntry::Kind::Folder, 0755, 0, 0, 1, 0, 0, {}}});
    // Replaces as many bytes as it is given in a copy of the good store, so the length and every
    // other offset stay as they were.
    const auto patched = [&](qsizetype at, QByteArray bytes) { QByteArray c = good; c.replace(at, bytes.size(), bytes); return c; };
    // The first 20 bytes still hold the magic but not a whole header, and get the same message as
    // a wrong magic. Bytes 16 and 24 begin the big-endian offsets of the block table and of the
    // variables; 0x7fffffff points far beyond the file.
    const QList<std::pair<QByteArray, QString>> rows{
        {good.left(20), "not a BOMStore file"},
        {patched(0, "BOMStorx"), "not a BOMStore file"},
        {patched(16, QByteArray("\x7f\xff\xff\xff", 4)), "the block table lies outside the file"},
        {patched(24, QByteArray("\x7f\xff\xff\xff", 4)), "the variables lie outside the file"},
    };
    for (const auto& [bytes, message] : rows) {
        const Expected<QList<BomEntry>> read = readBom(bytes);
        ASSERT_FALSE(read) << message.toStdString();
        EXPECT_EQ(read.error(), message);
    }
}

TEST(Xar, ReadsBackWhatItWritesAndBsdtarAgrees)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // The folder A.pkg precedes its Payload, and bsdtar's listing below is expected in this same
    // order.
    const QList<XarFile> files{{"Distribution", false, "<xml/>", 0644, time},
                               {"A.pkg", true, {}, 0755, time},
                               {"A.pkg/Payload", false, QByteArray(5000, 'p'), 0644, time}};
    // No signer is passed, which is why isSigned must be false afterwards.
    const Expected<QByteArray> bytes = writeXar(files, std::nullopt, time);
    ASSERT_TRUE(bytes) << bytes.error().toStdString();
    const Expected<XarArchive> archive = XarArchive::read(*bytes);
    ASSERT_TRUE(archive) << archive.error().toStdString();
    EXPECT_FALSE(archive->isSigned());
    ASSERT_TRUE(archive->find("A.pkg/Payload"));
    // The bound equals the file's size exactly, which is still allowed.
    EXPECT_EQ(*archive->data(*archive->find("A.pkg/Payload"), 5000), QByteArray(5000, 'p'));
    EXPECT_EQ(archive->find("A.pkg")->type, "directory");

    kxtest::Sandbox box;
    const QString path = box.path("a.xar");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*bytes);
    // Closing flushes the buffered bytes; bsdtar is another process and could otherwise read a
    // partial file.
    file.close();
    const auto listing = kxtest::runProgram("bsdtar", {"-tf", path});
    EXPECT_EQ(listing.outText(), "Distribution\nA.pkg\nA.pkg/Payload\n") << listing;
}

// A file read whole takes no more than its caller allows: bsdtar's xar
// stores it gzip-encoded, and a bound below its size refuses it by name.
TEST(Xar, AFileReadWholeTakesNoMoreThanItsCallerAllows)
{
    kxtest::Sandbox box;
    // One repeated byte compresses very well, which the check that length is below size relies on.
    const QByteArray text(100000, 'x');
    QDir().mkpath(box.path("in"));
    QFile in(box.path("in/Distribution"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(text);
    in.close();
    // The -C option makes the entry's name plain "Distribution", the name find looks up.
    const auto made = kxtest::runProgram("bsdtar", {"--format", "xar", "-cf", box.path("a.xar"), "-C", box.path("in"), "Distribution"});
    ASSERT_TRUE(made.ok()) << made;
    QFile file(box.path("a.xar"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const Expected<XarArchive> archive = XarArchive::read(bytes);
    ASSERT_TRUE(archive) << archive.error().toStdString();
    const XarEntry* entry = archive->find("Distribution");
    ASSERT_TRUE(entry);
    // These two checks make sure the rows below go through inflation, not through a plain copy of
    // stored bytes.
    ASSERT_EQ(entry->encoding, "application/x-gzip");
    ASSERT_LT(entry->length, entry->size);
    // An empty refusal means the read must succeed. The bound is inclusive: 100000 lets the 100000
    // bytes through and 99999 does not. Zero is a real bound, not a sign for no limit.
    const QList<std::pair<std::uint64_t, QString>> rows{
        {100000, {}},
        {1 << 20, {}},
        {99999, "\"Distribution\" is larger than 99999 bytes"},
        {0, "\"Distribution\" is larger than 0 bytes"},
    };
    for (const auto& [most, refusal] : rows) {
        SCOPED_TRACE(most);
        const Expected<QByteArray> read = archive->data(*entry, most);
        if (refusal.isEmpty()) {
            ASSERT_TRUE(read) << read.error().toStdString();
            EXPECT_EQ(*read, text);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), refusal);
        }
    }
}

// A file whose stated size is not what it inflates to: the stated size is
// held to the caller's bound before anything is inflated (one that states
// more than the bound is refused by it, though its bytes come to less), and
// what it inflates to is held to its stated size piece by piece (one that
// states less than the bound is refused at that size, though it inflates to
// more than the bound). restated-xar.py changes only the stated size of
// bsdtar's gzip-encoded file.
TEST(Xar, AFileIsHeldToItsStatedSizeAndItsCallersBound)
{
    kxtest::Sandbox box;
    QDir().mkpath(box.path("in"));
    QFile in(box.path("in/Distribution"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(QByteArray(100000, 'x'));
    in.close();
    const auto made = kxtest::runProgram("bsdtar", {"--format", "xar", "-cf", box.path("a.xar"), "-C", box.path("in"), "Distribution"});
    ASSERT_TRUE(made.ok()) << made;
    struct Row {
        std::uint64_t stated;
        std::uint64_t most;
        QString refusal;
    };
    // The file really inflates to 100000 bytes. Stating 1000 passes the bounds 50000 and 200000
    // and then fails on inflation, but a bound of 500 refuses it first. Stating 120000 is over
    // 110000, so the bound refuses it although 100000 would fit; within 200000 it fails because
    // inflation ends 20000 bytes short.
    const QList<Row> rows{
        {1000, 50000, "\"Distribution\" does not inflate to 1000 bytes"},
        {1000, 200000, "\"Distribution\" does not inflate to 1000 bytes"},
        {1000, 500, "\"Distribution\" is larger than 500 bytes"},
        {120000, 110000, "\"Distribution\" is larger than 110000 bytes"},
        {120000, 200000, "\"Distribution\" does not inflate to 120000 bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QStringLiteral("states %1, read within %2").arg(row.stated).arg(row.most).toStdString());
        const QString restated = box.path(QStringLiteral("states-%1.xar").arg(row.stated));
        const auto changed = kxtest::runProgram("python3", {kxtest::sourceDir() + "/tests/platform/tools/archive/restated-xar.py",
                                                            box.path("a.xar"), restated, "Distribution", QString::number(row.stated)});
        ASSERT_TRUE(changed.ok()) << changed;
        QFile file(restated);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const Expected<XarArchive> archive = XarArchive::read(file.readAll());
        ASSERT_TRUE(archive) << archive.error().toStdString();
        const XarEntry* entry = archive->find("Distribution");
        ASSERT_TRUE(entry);
        // Confirms that the script's change reached the table; without it a row could be refused
        // for another reason.
        ASSERT_EQ(entry->size, row.stated);
        const Expected<QByteArray> read = archive->data(*entry, row.most);
        ASSERT_FALSE(read) << read->size();
        EXPECT_EQ(read.error(), row.refusal);
    }
}

TEST(Xar, BrokenContainersNameTheirFault)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QByteArray good = *writeXar({{"f", false, "data", 0644, time}}, std::nullopt, time);
    const auto patched = [&](qsizetype at, QByteArray bytes) { QByteArray c = good; c.replace(at, bytes.size(), bytes); return c; };
    // The heap begins with the 20-byte SHA-1 of the compressed table, followed by the 4 bytes of
    // "data" that end the archive. Counting back 24 bytes from the end therefore finds that
    // checksum.
    const qsizetype heap = good.size() - 4 - 20;
    // Header fields are big-endian: version at 6, compressed table length at 8, plain length at
    // 16, checksum algorithm at 24. The patched lengths are 65536, past the end of this small
    // archive, and 0x10000000, which is the 268435456 in the message. Explicit lengths are needed
    // because these literals begin with NUL, which would otherwise end them at once.
    const QList<std::pair<QByteArray, QString>> rows{
        {good.left(3), "not a xar archive"},
        {good.left(20), "the xar header is cut short"},
        {patched(6, QByteArray("\0\2", 2)), "xar version 2 is not 1"},
        {patched(24, QByteArray("\0\0\0\2", 4)), "checksum algorithm 2 is not SHA-1"},
        {patched(8, QByteArray("\0\0\0\0\0\1\0\0", 8)), "the table of contents extends past the end of the file"},
        {patched(16, QByteArray("\0\0\0\0\x10\0\0\0", 8)), "the table of contents claims 268435456 bytes"},
        {patched(heap, "X"), "the table of contents does not match its checksum"},
    };
    for (const auto& [bytes, message] : rows) {
        const Expected<XarArchive> read = XarArchive::read(bytes);
        ASSERT_FALSE(read) << message.toStdString();
        EXPECT_EQ(read.error(), message);
    }
    // The file's own checksum guards its bytes.
    const QByteArray spoiled = patched(good.size() - 1, "X");
    // The last byte belongs to the file's data, not to the table, so reading the archive still
    // succeeds and the damage shows only when data checks the file.
    const Expected<XarArchive> read = XarArchive::read(spoiled);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->data(read->entries().first(), 4).error(), "\"f\" does not match its checksum");
}

// The archive's table of contents with `edit` applied, compressed and
// checksummed again as a writer would: the heap stays as it was.
QByteArray withTable(const QByteArray& archive, const std::function<void(QByteArray&)>& edit)
{
    // Reads a big-endian 64-bit field. The cast to quint8 keeps a byte of 0x80 or more from being
    // sign-extended over the bits already gathered.
    const auto u64 = [&archive](qsizetype at) {
        quint64 value = 0;
        for (int i = 0; i < 8; ++i)
            value = value << 8 | quint8(archive[at + i]);
        return value;
    };
    // The header's own length is taken from bytes 4 and 5, so a header longer than the fixed
    // fields is carried over whole.
    const qsizetype header = qsizetype(quint8(archive[4])) << 8 | quint8(archive[5]);
    const qsizetype packedLength = qsizetype(u64(8));
    QByteArray table(qsizetype(u64(16)), '\0');
    uLongf plainLength = uLongf(table.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(table.data()), &plainLength,
                         reinterpret_cast<const Bytef*>(archive.constData() + header), uLong(packedLength)),
              Z_OK);
    // The edit may lengthen or shorten the table, so both lengths written to the header are taken
    // after it.
    edit(table);
    QByteArray packed(qsizetype(compressBound(uLong(table.size()))), '\0');
    uLongf length = uLongf(packed.size());
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(table.constData()),
                       uLong(table.size())),
              Z_OK);
    packed.truncate(qsizetype(length));
    // Keeps the first 8 bytes, writes the new compressed and plain lengths as 8 bytes each, then
    // copies the rest of the header from byte 24.
    QByteArray out = archive.left(8);
    for (const quint64 value : {quint64(packed.size()), quint64(table.size())})
        for (int i = 7; i >= 0; --i)
            out.append(char(value >> (8 * i)));
    out += archive.mid(24, header - 24) + packed;
    // Cut at the old compressed length, since that is where the heap starts in the input. File
    // offsets in a xar table count from the heap's start, so they hold even if the new table has
    // another length.
    QByteArray heap = archive.mid(header + packedLength);
    // The heap's first 20 bytes must match the new compressed table, or XarArchive::read would
    // refuse the archive before any entry's size is looked at.
    heap.replace(0, 20, QCryptographicHash::hash(packed, QCryptographicHash::Sha1));
    return out + heap;
}

// An entry whose table states another size than its stored bytes can give
// is refused when it is opened, before a byte of it is handed on: stored
// as it is, its size is its length; zlib-encoded, no more than zlib can
// inflate from its length. A size each can give reads back.
TEST(Xar, AnEntryWhoseSizeItsBytesCannotGiveIsRefusedBeforeItsFirstByte)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    QByteArray plain;
    // Gives scattered numbers, 0 7919 5831 3743 and so on, without repeats because 10007 is prime,
    // so the text compresses only modestly and its true size stays far below the limit worked out
    // later.
    for (int i = 0; i < 1000; ++i)
        plain += QByteArray::number(i * 7919 % 10007) + ' ';
    QByteArray packed(qsizetype(compressBound(uLong(plain.size()))), '\0');
    uLongf packedLength = uLongf(packed.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedLength,
                       reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size())),
              Z_OK);
    // The buffer was sized for the worst case; the unused zeros after the stream would otherwise
    // become part of the entry.
    packed.truncate(qsizetype(packedLength));
    const QByteArray stored = *writeXar({{"f", false, "data", 0644, time}}, std::nullopt, time);
    // The writer is handed bytes that are already compressed and records them as an ordinary file;
    // stating then relabels that entry as encoded.
    const QByteArray encoded = *writeXar({{"f", false, packed, 0644, time}}, std::nullopt, time);
    // The one entry's stated size; zlib-encoded, its encoding and the checksum of what it inflates to.
    const QByteArray plainSha1 = QCryptographicHash::hash(plain, QCryptographicHash::Sha1).toHex();
    // Here length is the size the writer recorded and size is the one to claim. The count of 1
    // proves that the replacement touches a single place in the table.
    const auto stating = [&plainSha1](const QByteArray& archive, qsizetype length, quint64 size, bool gzip) {
        return withTable(archive, [&](QByteArray& table) {
            const QByteArray was = "<size>" + QByteArray::number(length) + "</size>";
            EXPECT_EQ(table.count(was), 1);
            table.replace(was, "<size>" + QByteArray::number(size) + "</size>");
            if (!gzip)
                return;
            table.replace("application/octet-stream", "application/x-gzip");
            // The opening tag is 33 characters long and a SHA-1 in hex is 40, so this overwrites
            // exactly the digest. It must be that of the inflated text, or the row with the true
            // size would fail on its checksum.
            const qsizetype at = table.indexOf("<extracted-checksum style=\"sha1\">") + 33;
            table.replace(at, 40, plainSha1);
        });
    };
    const qsizetype length = packed.size();
    // Deflate expands a byte to at most about 1032, and 64 more are allowed on top. For a length
    // of 100 the limit would be 103264, and the row below would claim 103265.
    const quint64 most = quint64(length) * 1032 + 64;
    struct Row {
        const char* what;
        QByteArray archive;
        QByteArray given; // empty: refused
    };
    // The last row claims 2^64 - 1, which would turn into -1 in a signed 64-bit count, so the
    // check has to compare without such a conversion.
    const QList<Row> rows = {
        {"stored, its size its length", stating(stored, 4, 4, false), "data"},
        {"stored, a byte more than its length", stating(stored, 4, 5, false), {}},
        {"stored, a byte less than its length", stating(stored, 4, 3, false), {}},
        {"zlib-encoded, its size", stating(encoded, length, quint64(plain.size()), true), plain},
        {"zlib-encoded, more than zlib inflates from its length", stating(encoded, length, most + 1, true), {}},
        {"zlib-encoded, more than a 64-bit count of bytes", stating(encoded, length, ~quint64(0), true), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Expected<XarArchive> archive = XarArchive::read(row.archive);
        ASSERT_TRUE(archive) << archive.error().toStdString();
        const XarEntry& entry = archive->entries().first();
        auto opened = archive->open(entry);
        // With the largest possible bound, the caller's limit cannot be what refuses the entry;
        // only the check of its size against its stored bytes can.
        const Expected<QByteArray> data = archive->data(entry, ~std::uint64_t(0));
        if (!row.given.isEmpty()) {
            ASSERT_TRUE(opened) << opened.error().toStdString();
            // If data fails, its error text is compared instead, so the test's output shows the
            // reason.
            EXPECT_EQ(data ? *data : data.error().toUtf8(), row.given);
            continue;
        }
        ASSERT_FALSE(opened) << "opened, to be refused only as its bytes come";
        EXPECT_TRUE(opened.error().startsWith("\"f\" ")) << opened.error().toStdString();
        ASSERT_FALSE(data);
        // Both ways in must refuse with the same message, so data may not get further than open
        // does.
        EXPECT_EQ(data.error(), opened.error());
    }
}

} // namespace
