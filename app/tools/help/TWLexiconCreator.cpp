/*
 * Builds a hash-indexed file in memory and writes it out. setValue fills the cache; build then
 * hashes and sorts the entries, derives the hash-to-slot mapping, groups the entries into buckets,
 * adds up the exact size and only then lays out header, slot table and buckets. Hashing and slot
 * choice use the functions inherited from the reader, so a lookup lands in the slot the entry was
 * filed under. writeToFile builds anew on each call that has a file, so it takes in the latest
 * entries.
 */
#include "app/tools/help/TWLexiconCreator.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/WriteFully.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "shared/kit/Log.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numeric>

namespace {

// These limits follow from the field widths in the file: a key's length is written in one byte,
// bucket counts and the meta length in two, and bucket offsets in four.
constexpr quint64 kMaxKeyBytes = 255;
constexpr qsizetype kMaxBucketEntries = 65535;
constexpr qsizetype kMaxMetaBytes = 65535;
constexpr quint64 kFileLimit = quint64(1) << 32;

// "###,###,###,###,###": digits grouped by thousands; zero shows as "0".
QString grouped(quint64 number)
{
    QString digits = QString::number(number);
    // Commas go in from the right, so the positions still to come do not shift: 1234567 becomes
    // 1234,567 and then 1,234,567.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

// "###%": the ratio as a whole percentage.
QString percent(double ratio)
{
    return QString::number(std::llround(ratio * 100.0)) + QLatin1Char('%');
}

} // namespace

TWLexiconCreator::TWLexiconCreator() = default;

void TWLexiconCreator::setValue(const QString& key, const QString& value)
{
    cache[key] = value;
}

kx::MemoryBlock TWLexiconCreator::createMemoryBlock()
{
    kx::Expected<kx::MemoryBlock> block = build();
    if (!block) {
        Tarnkit::log(QStringLiteral("TWLexiconCreator.createMemoryBlock ") + block.error());
        return kx::MemoryBlock(nullptr);
    }
    return *block;
}

kx::Expected<kx::MemoryBlock> TWLexiconCreator::build()
{
    struct Entry {
        QByteArray key;
        QByteArray value;
        double hash = 0;
    };

    const qsizetype count = cache.size();
    if (quint64(count) > 0xFFFFFFFFu)
        return kx::unexpected(QStringLiteral("too many entries: %1").arg(count));

    QList<Entry> entries;
    entries.reserve(count);
    double total = 0;
    for (qsizetype i = 0; i < count; ++i) {
        Entry entry{cache.keyAt(i).toUtf8(), cache.valueAt(i).toUtf8(), 0};
        if (entry.key.isEmpty())
            return kx::unexpected(QStringLiteral("an empty key has no hash"));
        if (quint64(entry.key.size()) > kMaxKeyBytes)
            return kx::unexpected(QStringLiteral("the key \"%1\" has %2 bytes; at most %3 fit")
                                      .arg(cache.keyAt(i)).arg(entry.key.size()).arg(kMaxKeyBytes));
        // The hash is taken from the case-folded key, as in value(), while the stored key keeps
        // its spelling.
        entry.hash = makeHash(hashBytesOfKey(cache.keyAt(i)));
        total += entry.hash;
        entries.append(std::move(entry));
    }
    // Sorting puts the smallest and largest hash at the ends, where the mapping below takes them;
    // entries with equal hashes stay in cache order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.hash < b.hash; });

    // The span of the hashes is centred on their mean; with no entry the map
    // is never used and both numbers are 0.
    double min = 0;
    double max = 0;
    hashMin = 0;
    hashScale = 0;
    if (count > 0) {
        min = entries.first().hash;
        max = entries.last().hash;
        const double half = (max - min) / 2;
        const double mid = min + half;
        const double mean = total / double(count);
        // Hashes 4, 5, 7, 11 and 18 have the middle 11 and the mean 9, so hashMin is 4 + (9 - 11)
        // = 2 and hashScale is 4 / (18 - 2) = 0.25. The products 0.5, 0.75, 1.25, 2.25 and 4 give
        // slots 0, 0, 1, 2 and 4: one collision, and slot 3 stays empty.
        hashMin = min + (mean - mid);
        // A single entry makes this 0 / 0, which is not a number; slotForHash turns that into slot
        // 0, for building and for lookups alike.
        hashScale = double(count - 1) / (max - hashMin);
    }
    entryCount = quint32(count);

    QList<QList<qsizetype>> buckets(count);
    qsizetype collisions = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const quint64 slot = slotForHash(entries.at(i).hash, hashMin, hashScale);
        if (slot >= quint64(count))
            return kx::unexpected(QStringLiteral("the key \"%1\" maps outside the slot table")
                                      .arg(QString::fromUtf8(entries.at(i).key)));
        QList<qsizetype>& bucket = buckets[qsizetype(slot)];
        if (!bucket.isEmpty())
            ++collisions;
        // Checked before the append, so the bucket's size still fits the 16-bit count written
        // later.
        if (bucket.size() == kMaxBucketEntries)
            return kx::unexpected(QStringLiteral("more than %1 keys share one slot").arg(kMaxBucketEntries));
        bucket.append(i);
    }

    const QByteArray metaText = meta ? meta.toString().toUtf8() : QByteArray();
    if (metaText.size() > kMaxMetaBytes)
        return kx::unexpected(QStringLiteral("the meta text has %1 bytes; at most %2 fit")
                                  .arg(metaText.size()).arg(kMaxMetaBytes));

    // This sum must match the writes below byte for byte, as the block gets exactly this size. One
    // entry "cat" with the value "{}" and no meta text takes 28 for the header, 4 for its slot, 2
    // for the bucket count and 1 + 3 + 4 + 2 for the entry: 44 bytes.
    quint64 size = quint64(kHeaderSize) + quint64(metaText.size()) + 4 * quint64(count);
    for (const QList<qsizetype>& bucket : buckets) {
        if (bucket.isEmpty())
            continue;
        size += 2;
        for (const qsizetype i : bucket)
            size += 1 + quint64(entries.at(i).key.size()) + 4 + quint64(entries.at(i).value.size());
        if (size >= kFileLimit)
            break;
    }
    if (size >= kFileLimit)
        return kx::unexpected(QStringLiteral("the index would reach 4 GiB"));
    totalFileSize = size;

    kx::MemoryBlock block{qsizetype(size)};
    // Slot offsets are written through the block and everything else through the stream, so both
    // need the same byte order.
    block.setLittleEndian(mlittleEndian);
    memoryBlockValue = block;
    theStream = std::make_shared<kx::BinaryStream>(block);
    theStream->setLittleEndian(mlittleEndian);
    // The block has its final size from the start.
    mdataLength = theStream->length();
    closeStreamOnDestruction = true;

    kx::BinaryStream& out = *theStream;
    out.write(mlittleEndian ? QByteArrayLiteral("tlex") : QByteArrayLiteral("lext"));
    out.writeUInt16(kFormatVersion);
    out.writeUInt16(quint16(metaText.size()));
    out.write(metaText);
    out.writeUInt32(entryCount);
    out.writeDouble(hashMin);
    out.writeDouble(hashScale);
    indiciesStart = quint64(out.position());
    out.setPosition(qint64(indiciesStart + 4 * quint64(count)));

    for (qsizetype slot = 0; slot < count; ++slot) {
        const QList<qsizetype>& bucket = buckets.at(slot);
        if (bucket.isEmpty())
            continue;
        // The offset is taken before the bucket is written, so it points at the bucket's count.
        // Empty slots are skipped; a lookup reads 0 as "no bucket", which cannot clash with a real
        // offset because buckets start behind the header and table.
        block.setUInt32(qsizetype(indiciesStart) + 4 * slot, quint32(out.position()));
        out.writeUInt16(quint16(bucket.size()));
        for (const qsizetype i : bucket) {
            const Entry& entry = entries.at(i);
            out.writeUInt8(quint8(entry.key.size()));
            out.write(entry.key);
            out.writeUInt32(quint32(entry.value.size()));
            out.write(entry.value);
        }
    }
    mformatVersionCurrent = kFormatVersion;

    const quint64 dataStart = indiciesStart + 4 * quint64(count);
    creationStats = QStringLiteral("Count: ") + QString::number(count) + QStringLiteral("; hash: ")
        + QString::number(hashMin) + QStringLiteral(" ~ ") + QString::number(hashMin + hashScale)
        + QStringLiteral("; collisions: ") + percent(count > 0 ? double(collisions) / double(count) : 0.0)
        + QStringLiteral("; size: ") + grouped(totalFileSize) + QStringLiteral("; indicies@: ")
        + grouped(indiciesStart) + QStringLiteral("; data@: ") + grouped(dataStart);
    return block;
}

bool TWLexiconCreator::writeToFile(const kx::FileItem& file, QString& error)
{
    if (file.isNull()) {
        error = QStringLiteral("NIL folderitem");
        return false;
    }
    const kx::MemoryBlock block = createMemoryBlock();
    if (!block) {
        error = QStringLiteral("Generating the data failed.");
        return false;
    }
    // Made afresh beneath its folder, held: what stood at the name goes as
    // itself, so a link put there or on the way is never written through.
    const auto folder = kx::system::HeldFolder::open(file.parent().nativePath());
    if (!folder) {
        error = QStringLiteral("Unable to create the file because of error: ") + folder.error();
        return false;
    }
    int failed = kx::FileItem::injectedFault(QStringLiteral("write"), file.nativePath());
    if (failed == 0) {
        const auto out = kx::system::createFreshFileIn(folder->descriptor(), file.name());
        // EIO stands in when errno is 0, so a failed creation is not mistaken for success, which
        // is 0 here.
        failed = out ? kx::writeFully(out->get(), block.bytes(0, qsizetype(totalFileSize))) : (errno ? errno : EIO);
    }
    if (failed != 0) {
        error = QStringLiteral("Unable to create the file because of error: ") + QString::number(failed);
        return false;
    }
    return true;
}
