// A SuperBlob: the index of blobs an embedded signature (magic 0xFADE0CC0) is
// made of. Read: magic, length, count, then count × {slot, offset}; each entry
// points at a blob that starts with its own magic and length. Readers follow
// the offsets (ld64.lld leaves the index padded to 8, codesign packs the blobs
// right after it), so the writer takes the blob alignment as a parameter.
// Entries keep raw slot numbers so unknown slots are written back unchanged.
//
// Also here: the generic blob header, and the 0xFADE0B01 wrapper that holds the
// CMS signature (opaque bytes at this level; empty for ad-hoc signatures).
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/CodeSignatureTypes.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

namespace kx::codesign {

// The most index entries a SuperBlob may list: the format has fewer than 30 slots.
inline constexpr std::uint32_t kMaxSuperBlobEntries = 64;

// Checks that `bytes` starts with a blob of `magic` whose length is at least
// `minimumLength` and fits; answers the blob's own bytes (its declared length).
Expected<QByteArrayView> blobBytes(QByteArrayView bytes, BlobMagic magic, std::uint32_t minimumLength, const QString& subject);

class SuperBlob {
public:
    struct Entry {
        std::uint32_t slot = 0;
        QByteArray blob;            // the whole blob, magic and length included
        SlotType slotType() const { return slotTypeFrom(slot); }
        BlobMagic magic() const;
    };

    SuperBlob() = default;
    explicit SuperBlob(std::uint32_t magic) : m_magic(magic) {}

    // Reads a SuperBlob from the start of `bytes`; bytes after its length
    // (the zero slack a signer reserves) are ignored.
    static Expected<SuperBlob> parse(QByteArrayView bytes, BlobMagic expected = BlobMagic::EmbeddedSignature);
    // The index in entry order, then the blobs, each starting at a multiple of
    // `blobAlignment` (1: packed as codesign writes; 8: as ld64.lld writes).
    QByteArray serialize(std::uint32_t blobAlignment = 1) const;

    std::uint32_t magic() const { return m_magic; }
    const QList<Entry>& entries() const { return m_entries; }
    // The blob in `slot`, or nullopt.
    std::optional<QByteArray> blob(std::uint32_t slot) const;
    bool contains(std::uint32_t slot) const { return blob(slot).has_value(); }
    // Replaces the blob of `slot` or adds it keeping the entries in ascending slot order.
    void setBlob(std::uint32_t slot, const QByteArray& blob);
    void removeBlob(std::uint32_t slot);

private:
    std::uint32_t m_magic = static_cast<std::uint32_t>(BlobMagic::EmbeddedSignature);
    QList<Entry> m_entries;
};

// The 0xFADE0B01 wrapper: magic, length, then payload (a DER CMS, or nothing).
QByteArray wrapBlob(QByteArrayView payload);
Expected<QByteArray> unwrapBlob(QByteArrayView blob);

} // namespace kx::codesign
