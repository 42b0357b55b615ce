/*
 * Opens a help index and looks up values by key. The file and memory-block factories both wrap
 * their source in a stream and go through createReaderWithBinaryStream, which checks the header
 * and slot table before handing out a reader. value() hashes the folded key, maps the hash to a
 * slot, follows the slot's offset to a bucket and compares the keys stored there one by one.
 * Lookups move the position of the one shared stream, so they must not overlap.
 */
#include "app/tools/help/TWLexiconReader.h"

#include "app/tools/help/MimeBase64.h"

#include "platform/core/RuntimeException.h"
#include "shared/kit/LetterCase.h"

#include <QtEndian>

#include <cmath>

namespace {

QString incompleteIndex(quint64 needed, qint64 available)
{
    return QStringLiteral("The index is incomplete: it needs %1 bytes but the data has %2.")
        .arg(needed)
        .arg(available);
}

} // namespace

TWLexiconReader::TWLexiconReader() = default;

TWLexiconReader::~TWLexiconReader()
{
    // The file and memory-block factories set the flag for streams they made themselves. An
    // exception leaving a destructor would end the program, so a failing close is swallowed.
    if (theStream && closeStreamOnDestruction) {
        try {
            theStream->close();
        } catch (const kx::IOException&) {
            // Only read from: nothing of the caller's can be lost here.
        }
    }
}

std::unique_ptr<TWLexiconReader> TWLexiconReader::createReaderWithFile(const kx::FileItem& file, QString& error)
{
    error.clear();
    if (file.isNull()) {
        error = QStringLiteral("No file");
        return nullptr;
    }
    if (!file.exists()) {
        error = QStringLiteral("File doesn't exist");
        return nullptr;
    }
    std::shared_ptr<kx::BinaryStream> stream;
    try {
        stream = std::make_shared<kx::BinaryStream>(kx::BinaryStream::open(file));
    } catch (const kx::IOException& failure) {
        error = QStringLiteral("Unable to open the file, error code: ") + QString::number(failure.errorNumber());
        return nullptr;
    }
    std::unique_ptr<TWLexiconReader> reader = createReaderWithBinaryStream(stream, error);
    if (!reader)
        return nullptr;
    reader->closeStreamOnDestruction = true;
    reader->folderItemValue = file;
    return reader;
}

std::unique_ptr<TWLexiconReader> TWLexiconReader::createReaderWithMemoryBlock(const kx::MemoryBlock& block,
                                                                              QString& error)
{
    error.clear();
    // A missing block is reported by an exception, unlike unusable data, which gives a null reader
    // and an error text.
    if (block.isNull())
        throw kx::NilObjectException(QStringLiteral("TWLexiconReader: no memory block"));
    std::unique_ptr<TWLexiconReader> reader =
        createReaderWithBinaryStream(std::make_shared<kx::BinaryStream>(block), error);
    if (!reader)
        return nullptr;
    reader->closeStreamOnDestruction = true;
    reader->memoryBlockValue = block;
    return reader;
}

std::unique_ptr<TWLexiconReader> TWLexiconReader::createReaderWithBinaryStream(std::shared_ptr<kx::BinaryStream> stream,
                                                                               QString& error)
{
    error.clear();
    if (!stream)
        throw kx::NilObjectException(QStringLiteral("TWLexiconReader: no stream"));

    std::unique_ptr<TWLexiconReader> reader(new TWLexiconReader());
    reader->theStream = stream;
    reader->mdataLength = stream->length();

    QByteArray start;
    // These 8 bytes hold the tag, the version and the meta length, so the two 16-bit reads below
    // are covered by this check.
    if (!reader->readBytesAt(0, 8, start)) {
        error = incompleteIndex(8, stream->length());
        return nullptr;
    }
    // Only "lext" selects big endian; other tags are read as little endian. The order has to be
    // set before the first number is read.
    reader->mlittleEndian = start.left(4) != QByteArrayLiteral("lext");
    stream->setLittleEndian(reader->mlittleEndian);

    stream->setPosition(4);
    reader->mformatVersionCurrent = stream->readUInt16();
    if (reader->mformatVersionCurrent > kFormatVersion) {
        error = QStringLiteral("The data is using a newer format (") + QString::number(reader->mformatVersionCurrent)
            + QStringLiteral(") that what the TWLexiconReader understands (") + QString::number(kFormatVersion)
            + QStringLiteral(").");
        return nullptr;
    }
    const quint16 metaLength = stream->readUInt16();
    // The meta text sits inside the header and shifts what follows: with 100 bytes of it the entry
    // count is at 108 and the slot table starts at 128.
    const quint64 headerSize = quint64(kHeaderSize) + metaLength;
    if (!reader->fitsInData(0, headerSize)) {
        error = incompleteIndex(headerSize, stream->length());
        return nullptr;
    }
    stream->setPosition(8 + metaLength);
    reader->entryCount = stream->readUInt32();
    reader->hashMin = stream->readDouble();
    reader->hashScale = stream->readDouble();
    reader->indiciesStart = quint64(stream->position());

    // Every lookup reads one slot; a table cut short would send them past the end.
    const quint64 tableSize = quint64(reader->entryCount) * 4;
    if (!reader->fitsInData(reader->indiciesStart, tableSize)) {
        error = incompleteIndex(reader->indiciesStart + tableSize, stream->length());
        return nullptr;
    }
    return reader;
}

double TWLexiconReader::makeHash(const QByteArray& bytes) const
{
    if (bytes.isEmpty())
        throw kx::OutOfBoundsException(QStringLiteral("TWLexiconReader.makeHash: the empty key has no hash"));
    // For the single byte "a" the two encodings give "YQ==" and then "WVE9PQ==". Its two words add
    // up to 1988274087, whose logarithm is about 21.41. Sums wrap at 32 bits, and the writer uses
    // this same method, so changing a step would lose the keys of existing files.
    QByteArray folded = HelpIndex::encodeBase64MIME(HelpIndex::encodeBase64MIME(bytes));
    // Pairs of 32-bit words are added until fewer than 8 bytes remain; an
    // incomplete last group is dropped. Always little endian, whatever the file's order.
    while (folded.size() >= 8) {
        // The size is halved even when the last group is incomplete: 12 bytes give 6, of which the
        // last two stay zero.
        QByteArray half(folded.size() / 2, '\0');
        for (qsizetype group = 0; group + 8 <= folded.size(); group += 8) {
            const quint32 sum = qFromLittleEndian<quint32>(folded.constData() + group)
                + qFromLittleEndian<quint32>(folded.constData() + group + 4);
            qToLittleEndian(sum, half.data() + group / 2);
        }
        folded = half;
    }
    const quint32 number = qFromLittleEndian<quint32>(folded.constData());
    // The logarithm of 0 is minus infinity, made positive here; slotForHash sends it to slot 0.
    return std::fabs(std::log(double(number)));
}

// Must fold exactly as sameKey does, or keys that compare equal would be sought in different
// slots.
QByteArray TWLexiconReader::hashBytesOfKey(const QString& key)
{
    return Tarnkit::foldCase(key).toUtf8();
}

quint64 TWLexiconReader::slotForHash(double hash, double hashMin, double hashScale)
{
    const double product = (hash - hashMin) * hashScale;
    // Negative products occur in a normal index: hashes 4, 16 and 19 have the middle 11.5 and the
    // mean 13, so hashMin is 5.5 and the hash 4 falls below it. Such entries are filed in slot 0
    // and found there.
    if (!std::isfinite(product) || product < 0)
        return 0;
    // Beyond any table (tables have fewer than 2^32 slots); keeps the conversion defined.
    constexpr double kBeyond = 4294967296.0;
    if (product >= kBeyond)
        return quint64(kBeyond);
    return quint64(product);
}

bool TWLexiconReader::sameKey(const QString& a, const QString& b)
{
    return Tarnkit::foldCase(a) == Tarnkit::foldCase(b);
}

QString TWLexiconReader::value(const QString& key)
{
    const double hash = makeHash(hashBytesOfKey(key));
    const quint64 slot = slotForHash(hash, hashMin, hashScale);
    if (slot >= entryCount) {
        lastErrorMessage = notFoundInIndex(key, slot);
        return {};
    }
    const quint64 slotOffset = indiciesStart + 4 * slot;
    if (!fitsInData(slotOffset, 4)) {
        lastErrorMessage = notFoundInIndex(key, slot);
        return {};
    }
    theStream->setPosition(qint64(slotOffset));
    const quint32 bucket = theStream->readUInt32();
    if (bucket == 0 || !fitsInData(bucket, 2)) {
        lastErrorMessage = notFoundInIndex(key, slot);
        return {};
    }
    theStream->setPosition(bucket);
    const quint16 count = theStream->readUInt16();
    quint64 at = quint64(bucket) + 2;
    for (quint16 entry = 0; entry < count; ++entry) {
        if (!fitsInData(at, 1))
            break;
        theStream->setPosition(qint64(at));
        const quint8 keyLength = theStream->readUInt8();
        QByteArray storedKey;
        // Reading the key leaves the stream right behind it, where the value's length is read next
        // without a new setPosition. An entry that runs past the data ends the walk, and the key
        // counts as not found.
        if (!readBytesAt(at + 1, keyLength, storedKey) || !fitsInData(at + 1 + keyLength, 4))
            break;
        const quint32 valueLength = theStream->readUInt32();
        const quint64 valueStart = at + 1 + keyLength + 4;
        if (!fitsInData(valueStart, valueLength))
            break;
        if (sameKey(QString::fromUtf8(storedKey), key)) {
            QByteArray bytes;
            readBytesAt(valueStart, valueLength, bytes);
            return QString::fromUtf8(bytes);
        }
        // With the key "cat" and the value "{}" an entry at 34 has its value at 34 + 1 + 3 + 4 =
        // 42, and the next entry starts at 44.
        at = valueStart + valueLength;
    }
    lastErrorMessage = notFoundInBucket(key);
    return {};
}

kx::JSONItem TWLexiconReader::metaValue()
{
    QByteArray lengthBytes;
    // This read only proves that the length field is there; the number is then read through the
    // stream, which applies the file's byte order.
    if (!readBytesAt(6, 2, lengthBytes))
        return kx::JSONItem(nullptr);
    theStream->setPosition(6);
    const quint16 metaLength = theStream->readUInt16();
    QByteArray meta;
    if (metaLength == 0 || !readBytesAt(8, metaLength, meta))
        return kx::JSONItem(nullptr);
    return kx::JSONItem::parse(QString::fromUtf8(meta));
}

bool TWLexiconReader::fitsInData(quint64 offset, quint64 count) const
{
    if (!theStream)
        return false;
    const qint64 length = mdataLength;
    if (length < 0)
        return false;
    // The count is compared with what is left behind the offset, because offset + count could wrap
    // around and pass for a small number.
    return offset <= quint64(length) && count <= quint64(length) - offset;
}

bool TWLexiconReader::readBytesAt(quint64 offset, quint64 count, QByteArray& bytes)
{
    if (!fitsInData(offset, count))
        return false;
    theStream->setPosition(qint64(offset));
    bytes = theStream->read(qint64(count));
    return quint64(bytes.size()) == count;
}

// Names a slot that is outside the table or leads to no bucket; notFoundInBucket is for a bucket
// that was searched without a match.
QString TWLexiconReader::notFoundInIndex(const QString& key, quint64 slot) const
{
    return QStringLiteral("\"") + key + QStringLiteral("\" was not found; no matching index ") + QString::number(slot);
}

QString TWLexiconReader::notFoundInBucket(const QString& key) const
{
    return QStringLiteral("\"") + key + QStringLiteral("\" was not found in the lexicon: no matching entry");
}
