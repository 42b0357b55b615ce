// The help index file: the fixed bytes of a known index, the reader's bounds on
// damaged files, and the writer/reader round trip.

#include "app/tools/help/MimeBase64.h"
#include "app/tools/help/TWLexiconCreator.h"
#include "app/tools/help/TWLexiconReader.h"

#include "platform/core/RuntimeException.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

namespace {

// "abc" → "x" and "help" → "y": magic, version 1, no meta, 2 entries,
// hashMin = hash("abc"), hashScale ≈ 8.49647246456, slots at 36 and 47.
const QByteArray kTwoEntryIndex = QByteArray::fromHex(
    "746c6578" "0100" "0000" "02000000"
    "d69714bf858d3540" "0c468da331fe2040"
    "24000000" "2f000000"
    "0100" "03" "616263" "01000000" "78"
    "0100" "04" "68656c70" "01000000" "79");

// The same index with every number big endian.
const QByteArray kTwoEntryIndexBigEndian = QByteArray::fromHex(
    "6c657874" "0001" "0000" "00000002"
    "40358d85bf1497d6" "4020fe31a38d460c"
    "00000024" "0000002f"
    "0001" "03" "616263" "00000001" "78"
    "0001" "04" "68656c70" "00000001" "79");

std::unique_ptr<TWLexiconReader> readerOf(const QByteArray& bytes, QString& error)
{
    return TWLexiconReader::createReaderWithMemoryBlock(kx::MemoryBlock::fromBytes(bytes), error);
}

// A file that can't be opened gives the same empty array as an empty file, so compare the result
// with bytes that are not empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A key of `length` ASCII letters that do not repeat early, so long keys differ.
QString longKey(int length)
{
    QString key;
    // Steps of 7 through 26 letters give a, h, o, v, c and so on, and repeat after 26 characters.
    // A shorter key is the start of a longer one, so two such keys differ in length alone.
    for (int i = 0; i < length; ++i)
        key.append(QLatin1Char(char('a' + (i * 7) % 26)));
    return key;
}

class TWLexiconTest : public kxtest::SandboxTest {};

TEST(TWLexiconHashTest, WorkedExampleAndReferenceValues)
{
    // The key is encoded twice: "abc" becomes "YWJj", and that becomes "WVdKag==".
    EXPECT_EQ(HelpIndex::encodeBase64MIME(HelpIndex::encodeBase64MIME("abc")), QByteArray("WVdKag=="));
    TWLexiconCreator lexicon;
    EXPECT_NEAR(lexicon.makeHash("abc"), 21.5528220582, 1e-9);
    // Exact equality is intended. The hash of "abc" is stored in the index as hashMin, so a change
    // in the last bit would change the file's bytes.
    EXPECT_EQ(lexicon.makeHash("abc"), 21.55282205822717);

    // From an independent implementation (python3 base64 + struct). Keys this
    // long keep a CR LF of the second encoding inside the folded bytes; with
    // LF alone or no breaks they would hash to 21.0904894508 and 21.6511370637.
    EXPECT_EQ(lexicon.makeHash(longKey(120).toUtf8()), 22.079233378725114);
    EXPECT_EQ(lexicon.makeHash(longKey(200).toUtf8()), 19.992077996616235);
    EXPECT_EQ(lexicon.makeHash(QString::fromUtf8("überprüfung").toUtf8()), 20.429742217164407);
    EXPECT_EQ(lexicon.makeHash(QString::fromUtf8("日本語").toUtf8()), 21.504392762476332);

    // Lower case is applied before hashing, so the spellings of a word share one hash. makeHash
    // itself is given bytes and refuses an empty key with an exception.
    EXPECT_EQ(TWLexiconReader::hashBytesOfKey(QStringLiteral("Sign")), QByteArray("sign"));
    EXPECT_THROW(lexicon.makeHash(QByteArray()), kx::OutOfBoundsException);
}

TEST(TWLexiconHashTest, MimeLinesBreakAfter76Characters)
{
    // Base64 of 42 and 43 bytes stays on one line once; encoded again, only the
    // 43-byte key's text passes 76 characters. From 58 bytes on the first one breaks.
    struct Case {
        int length;
        bool firstBreaks;
        bool secondBreaks;
    };
    // Base64 turns each started group of 3 bytes into 4 characters. 42 bytes give 56 characters,
    // and those give exactly 76, which still fit on one line. 43 bytes give 60 and then 80, so the
    // second pass breaks. 57 bytes fill the first line with 76, and 58 give 80 and break it.
    for (const Case& c : {Case{42, false, false}, Case{43, false, true}, Case{57, false, true}, Case{58, true, true}}) {
        SCOPED_TRACE(c.length);
        const QByteArray once = HelpIndex::encodeBase64MIME(longKey(c.length).toUtf8());
        const QByteArray twice = HelpIndex::encodeBase64MIME(once);
        EXPECT_EQ(once.contains("\r\n"), c.firstBreaks);
        EXPECT_EQ(twice.contains("\r\n"), c.secondBreaks);
        if (c.secondBreaks) {
            EXPECT_EQ(twice.indexOf("\r\n"), 76);
            // Breaks stand between lines, not after the last one; a trailing CR LF would be more
            // input for the next pass and change the hash.
            EXPECT_FALSE(twice.endsWith("\r\n"));
        }
        // replace() changes the array it is called on, so it works on a copy. Without its breaks,
        // the second text must decode to the first, including any break the first contains.
        EXPECT_EQ(QByteArray::fromBase64(QByteArray(twice).replace("\r\n", "")), once);
    }
}

// The header takes 28 bytes and the two slots 4 each, so the data starts at 36. The bucket of
// "abc" takes 2 + 1 + 3 + 4 + 1 = 11 bytes, which puts the next at 47, and the 12 bytes of "help"
// end the block at 59.
TEST(TWLexiconWriterTest, TwoEntriesGiveTheFixedBytes)
{
    TWLexiconCreator writer;
    writer.setValue(QStringLiteral("abc"), QStringLiteral("x"));
    writer.setValue(QStringLiteral("help"), QStringLiteral("y"));
    const kx::MemoryBlock block = writer.createMemoryBlock();
    ASSERT_TRUE(block);
    // Compared as hex so that a mismatch prints readable bytes.
    EXPECT_EQ(block.toByteArray().toHex(), kTwoEntryIndex.toHex());
    EXPECT_EQ(writer.creationStats,
              QStringLiteral("Count: 2; hash: 21.5528 ~ 30.0493; collisions: 0%; size: 59; indicies@: 28; data@: 36"));
    // The built writer reads its own block.
    EXPECT_EQ(writer.value(QStringLiteral("HELP")), QStringLiteral("y"));
}

TEST_F(TWLexiconTest, WriteToFileReplacesTheFileWithTheIndex)
{
    const QString path = sandbox().path(QStringLiteral("TWHelpViewer.tlex"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is longer than the 59 bytes of the index, so a write that did not cut the
    // file would leave a tail of z and fail the comparison.
    old.write(QByteArray(500, 'z'));
    old.close();

    TWLexiconCreator writer;
    writer.setValue(QStringLiteral("abc"), QStringLiteral("x"));
    writer.setValue(QStringLiteral("help"), QStringLiteral("y"));
    QString error;
    ASSERT_TRUE(writer.writeToFile(kx::FileItem(path), error)) << error.toStdString();
    EXPECT_EQ(fileBytes(path), kTwoEntryIndex);
}

TEST_F(TWLexiconTest, WriterFailures)
{
    QString error;
    TWLexiconCreator writer;
    writer.setValue(QStringLiteral("abc"), QStringLiteral("x"));
    EXPECT_FALSE(writer.writeToFile(kx::FileItem(), error));
    EXPECT_EQ(error, QStringLiteral("NIL folderitem"));

    const QString path = sandbox().path(QStringLiteral("denied.tlex"));
    // The hook fails writes to this one path and holds a reference to the local path, so it has to
    // be cleared before the test ends.
    kx::FileItem::setFaultHook([&](const QString& operation, const QString& at) {
        return operation == QStringLiteral("write") && at == path ? EACCES : 0;
    });
    EXPECT_FALSE(writer.writeToFile(kx::FileItem(path), error));
    kx::FileItem::setFaultHook({});
    EXPECT_EQ(error, QStringLiteral("Unable to create the file because of error: 13"));

    // A key the one-byte length cannot hold: nothing is written.
    TWLexiconCreator tooLong;
    // 256 is the first length that does not fit in one byte; the round trip test covers 255.
    tooLong.setValue(longKey(256), QStringLiteral("[]"));
    const QString refused = sandbox().path(QStringLiteral("refused.tlex"));
    EXPECT_FALSE(tooLong.writeToFile(kx::FileItem(refused), error));
    EXPECT_EQ(error, QStringLiteral("Generating the data failed."));
    // The data is generated before the file is created, so a refused key leaves no file behind.
    EXPECT_FALSE(QFile::exists(refused));

    TWLexiconCreator emptyKey;
    // makeHash throws on an empty key, but writeToFile reports it like the key that is too long,
    // with false and the general message.
    emptyKey.setValue(QString(), QStringLiteral("[]"));
    EXPECT_FALSE(emptyKey.writeToFile(kx::FileItem(refused), error));
    EXPECT_EQ(error, QStringLiteral("Generating the data failed."));
}

TEST_F(TWLexiconTest, IndexWithoutEntriesIsValidAndFindsNothing)
{
    const QString path = sandbox().path(QStringLiteral("empty.tlex"));
    TWLexiconCreator writer;
    QString error;
    ASSERT_TRUE(writer.writeToFile(kx::FileItem(path), error));
    // With no entries the file is the bare 28 byte header: count, hashMin and hashScale are all
    // zero and no slot table follows.
    EXPECT_EQ(fileBytes(path).toHex(),
              QByteArray("746c6578" "0100" "0000" "00000000" "0000000000000000" "0000000000000000"));

    std::unique_ptr<TWLexiconReader> reader = TWLexiconReader::createReaderWithFile(kx::FileItem(path), error);
    ASSERT_TRUE(reader) << error.toStdString();
    EXPECT_EQ(reader->entryCount, 0u);
    EXPECT_EQ(reader->value(QStringLiteral("signing")), QString());
    // A lookup in an empty table must end as an ordinary miss with a reason, although there is no
    // slot to look at.
    EXPECT_EQ(reader->lastErrorMessage, QStringLiteral("\"signing\" was not found; no matching index 0"));
}

TEST_F(TWLexiconTest, RoundTripOfManyKeys)
{
    // Long keys around the Base64 line lengths, non-ASCII keys, the longest
    // key the layout holds, and enough ordinary keys to share buckets.
    QStringList keys = {longKey(42), longKey(43), longKey(57), longKey(58), longKey(255),
                        QString::fromUtf8("Überprüfung"), QString::fromUtf8("Signatur prüfen"),
                        QString::fromUtf8("日本語"), QString::fromUtf8("STRASSE")};
    for (int i = 0; i < 300; ++i)
        keys.append(QStringLiteral("keyword %1").arg(i));

    TWLexiconCreator writer;
    // Each value contains its own key, so a lookup that lands on a neighbour in a shared bucket
    // shows up as a wrong value.
    for (const QString& key : keys)
        writer.setValue(key, QStringLiteral("[{\"for\":\"%1\"}]").arg(key));
    const QString path = sandbox().path(QStringLiteral("many.tlex"));
    QString error;
    ASSERT_TRUE(writer.writeToFile(kx::FileItem(path), error)) << error.toStdString();

    std::unique_ptr<TWLexiconReader> reader = TWLexiconReader::createReaderWithFile(kx::FileItem(path), error);
    ASSERT_TRUE(reader) << error.toStdString();
    // No two of these keys are equal when case is ignored; otherwise they would merge and the
    // count would be lower.
    EXPECT_EQ(reader->entryCount, quint32(keys.size()));
    EXPECT_TRUE(reader->littleEndian());
    EXPECT_EQ(reader->dataFormatVersion(), 1);
    EXPECT_EQ(reader->folderItemValue, kx::FileItem(path));
    for (const QString& key : keys)
        EXPECT_EQ(reader->value(key), QStringLiteral("[{\"for\":\"%1\"}]").arg(key)) << key.toStdString();
    // Case folding has to cover letters outside ASCII too: the key was stored with a capital Ü.
    EXPECT_FALSE(reader->value(QString::fromUtf8("überprüfung")).isEmpty());
    EXPECT_FALSE(reader->value(QString::fromUtf8("SIGNATUR PRÜFEN")).isEmpty());

    EXPECT_EQ(reader->value(QStringLiteral("not a keyword")), QString());
    // The rest of the message depends on whether the lookup fails at the slot or inside a bucket,
    // so just the start is compared.
    EXPECT_TRUE(reader->lastErrorMessage.startsWith(QStringLiteral("\"not a keyword\" was not found")));
}

// The key has 11 characters but 13 bytes in UTF-8, and the value 9 characters but 12 bytes.
// Lengths counted in characters would cut both short and put the reader out of step.
TEST_F(TWLexiconTest, NonAsciiKeysAreSizedInBytes)
{
    TWLexiconCreator writer;
    writer.setValue(QString::fromUtf8("Überprüfung"), QString::fromUtf8("Prüfung ✓"));
    const kx::MemoryBlock block = writer.createMemoryBlock();
    ASSERT_TRUE(block);
    // 28 + one slot + bucket count + (1 + 13 + 4 + 12).
    EXPECT_EQ(block.size(), 28 + 4 + 2 + 1 + 13 + 4 + 12);
    EXPECT_TRUE(block.toByteArray().endsWith(QString::fromUtf8("Prüfung ✓").toUtf8()));
}

TEST(TWLexiconWriterTest, KeysIgnoringCaseAreOneEntry)
{
    TWLexiconCreator writer;
    writer.setValue(QStringLiteral("sign"), QStringLiteral("first"));
    writer.setValue(QStringLiteral("Sign"), QStringLiteral("second"));
    const kx::MemoryBlock block = writer.createMemoryBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(writer.entryCount, 1u);
    // One entry: the scale is not finite and the only bucket is slot 0, whose
    // key keeps the first spelling.
    EXPECT_FALSE(std::isfinite(block.doubleValue(20)));
    // The slot at 28 points to 32, right behind the table. There the bucket count takes 2 bytes
    // and the key length 1, so the key begins at 35.
    EXPECT_EQ(block.uint32(28), 32u);
    EXPECT_EQ(block.bytes(35, 4), QByteArray("sign"));

    QString error;
    std::unique_ptr<TWLexiconReader> reader = TWLexiconReader::createReaderWithMemoryBlock(block, error);
    ASSERT_TRUE(reader);
    // The second setValue replaced the value although the first spelling of the key was kept.
    EXPECT_EQ(reader->value(QStringLiteral("SIGN")), QStringLiteral("second"));
    // Every key maps to slot 0, so a missing word fails in the bucket.
    EXPECT_EQ(reader->value(QStringLiteral("notarize")), QString());
    EXPECT_EQ(reader->lastErrorMessage, QStringLiteral("\"notarize\" was not found in the lexicon: no matching entry"));
}

TEST(TWLexiconReaderTest, ByteOrderFollowsTheMagic)
{
    QByteArray otherMagic = kTwoEntryIndex;
    // A magic that is neither of the two known ones does not stop the reader; such data is read as
    // little endian.
    otherMagic.replace(0, 4, "ABCD");
    for (const QByteArray& bytes : {kTwoEntryIndex, kTwoEntryIndexBigEndian, otherMagic}) {
        QString error;
        std::unique_ptr<TWLexiconReader> reader = readerOf(bytes, error);
        ASSERT_TRUE(reader) << error.toStdString();
        // Of the three inputs, just the one starting with "lext" is big endian.
        EXPECT_EQ(reader->littleEndian(), !bytes.startsWith("lext"));
        EXPECT_EQ(reader->entryCount, 2u);
        EXPECT_EQ(reader->value(QStringLiteral("ABC")), QStringLiteral("x"));
        EXPECT_EQ(reader->value(QStringLiteral("help")), QStringLiteral("y"));
        EXPECT_TRUE(reader->metaValue().isNull());
    }
}

TEST(TWLexiconReaderTest, FailedLookupKeepsItsReasonUntilTheNextFailure)
{
    QString error;
    std::unique_ptr<TWLexiconReader> reader = readerOf(kTwoEntryIndex, error);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->value(QStringLiteral("Sign")), QString());
    const QString reason = reader->lastErrorMessage;
    EXPECT_TRUE(reason.startsWith(QStringLiteral("\"Sign\" was not found"))) << reason.toStdString();
    EXPECT_EQ(reader->value(QStringLiteral("abc")), QStringLiteral("x"));
    // A successful lookup does not clear the message, so a caller can't tell success or failure
    // from lastErrorMessage alone.
    EXPECT_EQ(reader->lastErrorMessage, reason);
    EXPECT_THROW(reader->value(QString()), kx::OutOfBoundsException);
}

TEST(TWLexiconReaderTest, VersionsAboveOneAreRefused)
{
    for (const quint16 version : {0, 1, 2, 300}) {
        QByteArray bytes = kTwoEntryIndex;
        // The version is stored low byte first at 4 and 5: 300 becomes 2c 01. Version 0 is
        // accepted like 1.
        bytes[4] = char(version & 0xff);
        bytes[5] = char(version >> 8);
        QString error;
        std::unique_ptr<TWLexiconReader> reader = readerOf(bytes, error);
        if (version <= 1) {
            ASSERT_TRUE(reader);
            EXPECT_EQ(reader->dataFormatVersion(), version);
            EXPECT_TRUE(error.isEmpty());
        } else {
            EXPECT_FALSE(reader);
            EXPECT_EQ(error, QStringLiteral("The data is using a newer format (%1) that what the TWLexiconReader "
                                            "understands (1).").arg(version));
        }
    }
}

TEST(TWLexiconReaderTest, DamagedDataNeverReadsOutside)
{
    // Overwrites as many bytes as it is given, so the size stays 59 and all other offsets keep
    // their meaning.
    auto with = [](qsizetype at, const QByteArray& replacement) {
        QByteArray bytes = kTwoEntryIndex;
        bytes.replace(at, replacement.size(), replacement);
        return bytes;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* openError;   // empty: opens
        const char* abcReason;   // lookup of "abc"; empty: found
    };
    // Opening checks the header, meta and slot table against the size; buckets are checked during
    // the lookup. The count ffffffff needs 28 + 4 × 4294967295 = 17179869208 bytes, a sum that
    // would wrap in 32 bits and then look small enough. A bucket count of 65535 still finds "abc",
    // since the match is the first entry. Cutting at 44 leaves the slot table whole but splits the
    // value length of "abc".
    const Case cases[] = {
        {"shorter than the magic", kTwoEntryIndex.left(3), "The index is incomplete: it needs 8 bytes but the data has 3.", ""},
        {"header cut", kTwoEntryIndex.left(20), "The index is incomplete: it needs 28 bytes but the data has 20.", ""},
        {"meta runs past the end", with(6, QByteArray::fromHex("ffff")),
         "The index is incomplete: it needs 65563 bytes but the data has 59.", ""},
        {"slot table cut", kTwoEntryIndex.left(33), "The index is incomplete: it needs 36 bytes but the data has 33.", ""},
        {"entry count far too big", with(8, QByteArray::fromHex("ffffffff")),
         "The index is incomplete: it needs 17179869208 bytes but the data has 59.", ""},
        {"slot offset past the end", with(28, QByteArray::fromHex("ffffff7f")), "",
         "\"abc\" was not found; no matching index 0"},
        {"bucket count past the end", with(36, QByteArray::fromHex("ffff")), "",
         ""},
        {"key length past the end", with(38, QByteArray::fromHex("ff")), "",
         "\"abc\" was not found in the lexicon: no matching entry"},
        {"value length past the end", with(42, QByteArray::fromHex("ffffffff")), "",
         "\"abc\" was not found in the lexicon: no matching entry"},
        {"buckets cut", kTwoEntryIndex.left(44), "", "\"abc\" was not found in the lexicon: no matching entry"},
    };
    // The lookup of "help" at the end has no expected value; it just has to return whatever the
    // damage.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        std::unique_ptr<TWLexiconReader> reader = readerOf(c.bytes, error);
        if (*c.openError) {
            EXPECT_FALSE(reader);
            EXPECT_EQ(error, QString::fromUtf8(c.openError));
            continue;
        }
        ASSERT_TRUE(reader) << error.toStdString();
        const QString value = reader->value(QStringLiteral("abc"));
        if (*c.abcReason) {
            EXPECT_EQ(value, QString());
            EXPECT_EQ(reader->lastErrorMessage, QString::fromUtf8(c.abcReason));
        } else {
            EXPECT_EQ(value, QStringLiteral("x"));
        }
        (void)reader->value(QStringLiteral("help"));
    }
}

TEST_F(TWLexiconTest, OpeningFailures)
{
    // Filled beforehand so that the next check proves the message was replaced.
    QString error = QStringLiteral("stale");
    EXPECT_FALSE(TWLexiconReader::createReaderWithFile(kx::FileItem(), error));
    EXPECT_EQ(error, QStringLiteral("No file"));
    const QString path = sandbox().path(QStringLiteral("TWHelpViewer.tlex"));
    // Has to run before the file is written below, because the path must not exist yet.
    EXPECT_FALSE(TWLexiconReader::createReaderWithFile(kx::FileItem(path), error));
    EXPECT_EQ(error, QStringLiteral("File doesn't exist"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kTwoEntryIndex);
    file.close();
    // The file now exists, so the failure comes from reading it and carries the system's code, EIO
    // being 5.
    kx::FileItem::setFaultHook([](const QString& operation, const QString&) {
        return operation == QStringLiteral("read") ? EIO : 0;
    });
    EXPECT_FALSE(TWLexiconReader::createReaderWithFile(kx::FileItem(path), error));
    kx::FileItem::setFaultHook({});
    EXPECT_EQ(error, QStringLiteral("Unable to open the file, error code: 5"));

    // A null stream is treated as a caller's mistake and throws, whereas file problems come back
    // as an empty pointer with a message.
    EXPECT_THROW(TWLexiconReader::createReaderWithBinaryStream(nullptr, error), kx::NilObjectException);
}

TEST_F(TWLexiconTest, MetaObjectIsStoredAndReadBack)
{
    TWLexiconCreator writer;
    writer.meta = kx::JSONItem::parse(QStringLiteral("{\"book\":\"Kestrix Help\",\"pages\":3}"));
    writer.setValue(QStringLiteral("abc"), QStringLiteral("x"));
    const kx::MemoryBlock block = writer.createMemoryBlock();
    ASSERT_TRUE(block);
    QString error;
    std::unique_ptr<TWLexiconReader> reader = TWLexiconReader::createReaderWithMemoryBlock(block, error);
    ASSERT_TRUE(reader);
    const kx::JSONItem meta = reader->metaValue();
    ASSERT_FALSE(meta.isNull());
    EXPECT_EQ(meta.value(QStringLiteral("book")).toString(), QStringLiteral("Kestrix Help"));
    // The meta text sits between the header's meta length and the entry count, so this lookup
    // shows that the later positions are shifted by its length.
    EXPECT_EQ(reader->value(QStringLiteral("abc")), QStringLiteral("x"));

    QByteArray broken = kTwoEntryIndex;
    // Three bytes go in where the meta text belongs, and the length at byte 6 is set to match. The
    // slot offsets still hold their old values, so this reader is used for its meta alone.
    broken.insert(8, "{no");
    broken[6] = 3;
    reader = readerOf(broken, error);
    ASSERT_TRUE(reader);
    // Broken meta does not prevent opening; the error surfaces when metaValue() is called.
    EXPECT_THROW(reader->metaValue(), kx::JSONException);
}

TEST_F(TWLexiconTest, StreamOwnership)
{
    const QString path = sandbox().path(QStringLiteral("index.tlex"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kTwoEntryIndex);
    file.close();

    auto stream = std::make_shared<kx::BinaryStream>(kx::BinaryStream::open(kx::FileItem(path)));
    QString error;
    std::unique_ptr<TWLexiconReader> reader = TWLexiconReader::createReaderWithBinaryStream(stream, error);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->value(QStringLiteral("help")), QStringLiteral("y"));
    // A reader given a stream from outside must leave it open when it is destroyed, while one that
    // opened the file itself must close it, as the second half shows.
    reader.reset();
    // The caller's stream is still open.
    stream->setPosition(0);
    EXPECT_EQ(stream->read(4), QByteArray("tlex"));

    // Counts the process's open descriptors through /proc, so it needs Linux. The System flag
    // brings in entries such as sockets and pipes. Listing the directory may use a descriptor
    // itself, but it does so in each call, so differences remain meaningful.
    const auto openFiles = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size(); };
    const qsizetype before = openFiles();
    reader = TWLexiconReader::createReaderWithFile(kx::FileItem(path), error);
    ASSERT_TRUE(reader);
    // The reader keeps its file open for as long as it lives instead of loading it and closing it.
    EXPECT_EQ(openFiles(), before + 1);
    reader.reset();
    EXPECT_EQ(openFiles(), before);
}

} // namespace
