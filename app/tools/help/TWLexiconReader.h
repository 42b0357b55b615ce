// The reader of the help search index ("TWHelpViewer.tlex"): a binary file that
// maps keywords to page records. The key is hashed, a linear map turns the hash
// into a slot, the slot gives the offset of a small bucket, and the bucket is
// scanned for the key, so a lookup reads a few bytes and the file stays on disk.
//
// Layout (numbers in the byte order the magic announces: "tlex" little endian,
// "lext" big endian, anything else is taken as little endian):
//   0  magic[4]  4 version u16  6 meta length M u16  8 meta[M] (JSON text)
//   8+M entry count N u32  12+M hashMin f64  20+M hashScale f64
//   28+M slot table: N u32 offsets (0 = empty slot), then the buckets:
//   count C u16, then C × (key length u8, key, value length u32, value).
//
// Index files come from outside (a help book may be anyone's), so every offset
// and length is checked against the size of the data before it is read: a
// header or slot table that runs past the end refuses the opening, and a bad
// bucket offset fails the lookup like a missing word.
#pragma once

#include "app/tools/help/FoldedKeyMap.h"

#include "platform/core/BinaryStream.h"
#include "platform/core/FileItem.h"
#include "platform/core/JSONItem.h"
#include "platform/core/MemoryBlock.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TWLexiconReader {
public:
    static constexpr quint16 kFormatVersion = 1;
    static constexpr qint64 kHeaderSize = 28;

    virtual ~TWLexiconReader();
    TWLexiconReader(const TWLexiconReader&) = delete;
    TWLexiconReader& operator=(const TWLexiconReader&) = delete;

    // The factories set `error` to empty first; on failure they return none
    // with the reason in `error`.
    static std::unique_ptr<TWLexiconReader> createReaderWithFile(const kx::FileItem& file, QString& error);
    static std::unique_ptr<TWLexiconReader> createReaderWithMemoryBlock(const kx::MemoryBlock& block, QString& error);
    // The index begins at the stream's first byte. The stream stays the
    // caller's: the reader leaves it open. A null stream raises NilObjectException.
    static std::unique_ptr<TWLexiconReader> createReaderWithBinaryStream(std::shared_ptr<kx::BinaryStream> stream,
                                                                         QString& error);

    // The key hash: the absolute natural logarithm of the folded double MIME
    // Base64 of `bytes`. Empty bytes have no hash and raise OutOfBoundsException.
    virtual double makeHash(const QByteArray& bytes) const;
    // The value stored for the key (letter case ignored), or empty text with the
    // reason in lastErrorMessage. The empty key raises OutOfBoundsException.
    virtual QString value(const QString& key);
    // The meta object, or none when the index has no meta text. Meta text that
    // is not JSON raises JSONException.
    virtual kx::JSONItem metaValue();

    bool littleEndian() const { return mlittleEndian; }
    int dataFormatVersion() const { return mformatVersionCurrent; }

    // The bytes a key is hashed from: its case-folded UTF-8, the same on the
    // writing and the reading side.
    static QByteArray hashBytesOfKey(const QString& key);
    // The slot map: (hash − hashMin) × hashScale without its fraction; 0 when
    // that is negative or not finite. Large products are capped above any table.
    static quint64 slotForHash(double hash, double hashMin, double hashScale);
    // Two stored keys are one key when their case-folded forms are equal.
    static bool sameKey(const QString& a, const QString& b);

    quint32 entryCount = 0;
    kx::MemoryBlock memoryBlockValue{nullptr};
    kx::FileItem folderItemValue;
    QString lastErrorMessage;

protected:
    TWLexiconReader();

    // Reads `count` bytes at `offset` only when they lie wholly inside the data.
    bool readBytesAt(quint64 offset, quint64 count, QByteArray& bytes);
    bool fitsInData(quint64 offset, quint64 count) const;

    double hashMin = 0;
    double hashScale = 0;
    HelpIndex::FoldedKeyMap<QString> cache;
    std::shared_ptr<kx::BinaryStream> theStream;
    bool mlittleEndian = true;
    int mformatVersionCurrent = 0;
    bool closeStreamOnDestruction = false;
    quint64 indiciesStart = 0;
    // The data's length, read once: an index is not written while it is read,
    // and every lookup asks it several times per bucket entry.
    qint64 mdataLength = -1;

private:
    QString notFoundInIndex(const QString& key, quint64 slot) const;
    QString notFoundInBucket(const QString& key) const;
};
