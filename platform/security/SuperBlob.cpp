/*
 * Reads, edits and writes the indexed container of signature blobs. Parsing first narrows the
 * input to the container's declared length, then checks each index entry against that range before
 * copying its blob out, so a parsed object does not depend on the input buffer. Edits touch only
 * the entry list; offsets and the total length are not stored but worked out afresh on
 * serializing. The same header check also serves the wrapper functions at the end.
 */
#include "platform/security/SuperBlob.h"

#include "platform/security/CodeSignatureBytes.h"

#include <QSet>
#include <QtEndian>

#include <algorithm>

namespace kx::codesign {

// The result is a view into the caller's buffer, not a copy, so that buffer must outlive it.
Expected<QByteArrayView> blobBytes(QByteArrayView bytes, BlobMagic magic, std::uint32_t minimumLength, const QString& subject)
{
    ByteCursor cursor(bytes, subject);
    const std::uint32_t found = cursor.u32(0, "magic");
    const std::uint32_t length = cursor.u32(4, "length");
    // One test covers both reads, and it has to come before either value is compared.
    if (!cursor.ok())
        return unexpected(cursor.error());
    if (found != static_cast<std::uint32_t>(magic))
        return unexpected(QStringLiteral("%1: magic 0x%2 is not 0x%3")
                              .arg(subject).arg(found, 8, 16, QLatin1Char('0')).arg(static_cast<std::uint32_t>(magic), 8, 16, QLatin1Char('0')));
    if (length < minimumLength)
        return unexpected(QStringLiteral("%1: length %2 is shorter than its %3-byte header").arg(subject).arg(length).arg(minimumLength));
    if (length > cursor.size())
        return unexpected(QStringLiteral("%1: length %2 extends past the %3 bytes available").arg(subject).arg(length).arg(cursor.size()));
    return bytes.first(length);
}

BlobMagic SuperBlob::Entry::magic() const
{
    // Parsed entries hold at least 8 bytes, but setBlob takes a blob of any size, hence the test
    // before reading four.
    return blob.size() >= 4 ? blobMagicFrom(qFromBigEndian<std::uint32_t>(blob.constData())) : BlobMagic::Unknown;
}

Expected<SuperBlob> SuperBlob::parse(QByteArrayView bytes, BlobMagic expected)
{
    const QString subject = QStringLiteral("SuperBlob");
    // The minimum of 12 covers magic, length and count, so the count read below lies inside the
    // declared length.
    auto whole = blobBytes(bytes, expected, 12, subject);
    if (!whole)
        return unexpected(whole.error());
    ByteCursor cursor(*whole, subject);
    const std::uint32_t count = cursor.u32(8, "count");
    if (count > kMaxSuperBlobEntries)
        return unexpected(QStringLiteral("SuperBlob: count %1 exceeds the limit of %2 entries").arg(count).arg(kMaxSuperBlobEntries));
    // The index itself must fit before anything is stored.
    cursor.bytes(12, std::uint64_t(count) * 8, "index");
    if (!cursor.ok())
        return unexpected(cursor.error());

    SuperBlob result(static_cast<std::uint32_t>(expected));
    QSet<std::uint32_t> seen;
    // First offset a blob may have: with 3 entries the index ends at 12 + 24 = 36, so offset 35 is
    // refused and 36 accepted.
    const std::uint64_t indexEnd = 12 + std::uint64_t(count) * 8;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t slot = cursor.u32(12 + 8 * std::uint64_t(i), "index type");
        const std::uint32_t offset = cursor.u32(16 + 8 * std::uint64_t(i), "index offset");
        // Named only for a message: most signatures have none to give.
        const auto where = [&] { return QStringLiteral("SuperBlob entry %1 (%2)").arg(i).arg(slotName(slot)); };
        // Lookups and edits by slot stop at the first match, so a second entry for a slot would be
        // unreachable.
        if (seen.contains(slot))
            return unexpected(QStringLiteral("%1: the slot appears twice").arg(where()));
        seen.insert(slot);
        if (offset < indexEnd)
            return unexpected(QStringLiteral("%1: offset %2 lies inside the index").arg(where()).arg(offset));
        // An offset past the end is clamped to give an empty range; slicing there directly would
        // break sliced()'s precondition. The length read then fails and yields the error below.
        ByteCursor at(whole->sliced(std::min<qsizetype>(offset, whole->size())), subject);
        const std::uint32_t length = at.u32(4, "blob length");
        if (!at.ok())
            return unexpected(QStringLiteral("%1: offset %2 + 8 extends past the SuperBlob length %3").arg(where()).arg(offset).arg(whole->size()));
        if (length < 8 || length > at.size())
            return unexpected(QStringLiteral("%1: blob length %2 at offset %3 does not fit in the SuperBlob length %4")
                                  .arg(where()).arg(length).arg(offset).arg(whole->size()));
        result.m_entries.append({slot, whole->sliced(offset, length).toByteArray()});
    }
    return result;
}

// Works in two passes because the index precedes the blobs: all offsets are computed first, then
// index and blobs are written to match. With two entries and alignment 8, the index ends at 28, so
// the first blob starts at 32; if it has 10 bytes it ends at 42 and the next starts at 48.
QByteArray SuperBlob::serialize(std::uint32_t blobAlignment) const
{
    ByteWriter out;
    out.u32(m_magic);
    // Placeholder for the total length, patched once everything is written.
    out.u32(0);
    out.u32(static_cast<std::uint32_t>(m_entries.size()));
    // Offsets follow from the index size, the alignment and the blob lengths.
    std::uint64_t at = 12 + 8 * std::uint64_t(m_entries.size());
    QList<std::uint64_t> offsets;
    for (const Entry& entry : m_entries) {
        if (blobAlignment > 1 && at % blobAlignment)
            at += blobAlignment - at % blobAlignment;
        offsets << at;
        at += static_cast<std::uint64_t>(entry.blob.size());
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        out.u32(m_entries[i].slot);
        out.u32(static_cast<std::uint32_t>(offsets[i]));
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // Fills the alignment gap up to the precomputed offset; when packed, the gap is zero
        // bytes.
        out.zeros(static_cast<qsizetype>(offsets[i]) - out.size());
        out.bytes(m_entries[i].blob);
    }
    out.patchU32(4, static_cast<std::uint32_t>(out.size()));
    return out.take();
}

std::optional<QByteArray> SuperBlob::blob(std::uint32_t slot) const
{
    for (const Entry& entry : m_entries) {
        if (entry.slot == slot)
            return entry.blob;
    }
    return std::nullopt;
}

void SuperBlob::setBlob(std::uint32_t slot, const QByteArray& blob)
{
    for (Entry& entry : m_entries) {
        if (entry.slot == slot) {
            entry.blob = blob;
            return;
        }
    }
    // Goes before the first larger slot: adding 5 to slots 0, 2, 7 puts it before 7. Existing
    // entries are not sorted, so a parsed order is kept.
    const auto at = std::find_if(m_entries.begin(), m_entries.end(), [slot](const Entry& e) { return e.slot > slot; });
    m_entries.insert(at, Entry{slot, blob});
}

void SuperBlob::removeBlob(std::uint32_t slot)
{
    m_entries.removeIf([slot](const Entry& e) { return e.slot == slot; });
}

QByteArray wrapBlob(QByteArrayView payload)
{
    ByteWriter out;
    out.u32(static_cast<std::uint32_t>(BlobMagic::BlobWrapper));
    // The length counts the 8-byte header too, so an empty payload gives 8.
    out.u32(static_cast<std::uint32_t>(8 + payload.size()));
    out.bytes(payload);
    return out.take();
}

Expected<QByteArray> unwrapBlob(QByteArrayView blob)
{
    auto bytes = blobBytes(blob, BlobMagic::BlobWrapper, 8, QStringLiteral("signature wrapper"));
    if (!bytes)
        return unexpected(bytes.error());
    // In range because the header check demanded at least 8 bytes; a bare header gives an empty
    // array.
    return bytes->sliced(8).toByteArray();
}

} // namespace kx::codesign
