/*
 * Recomputes the hashes stored in a signature's directories and stops at the first one that
 * disagrees. verifySignatureBlobs takes the directories in turn, checking the code pages first and
 * then the special slots, and puts the directory's slot name and hash type in front of the reason.
 * The two checks share no state and change nothing they are given, so each can also be called
 * alone. Errors travel back as text in Expected.
 */
#include "platform/security/CodeSignatureCheck.h"

#include "platform/security/CodeSignatureBytes.h"

#include <algorithm>

namespace kx::codesign {

namespace {

// An empty array counts as zero as well, since 0 matches equal a size of 0.
bool isZero(const QByteArray& hash)
{
    return hash.count('\0') == hash.size();
}

// Slots whose content is a blob inside the signature.
bool isBlobSlot(std::uint32_t slot)
{
    // Slots 1, 3, 4 and 6 fall outside, so verifySpecialSlots looks for their content among the
    // external files or asks the digest callback.
    return slot == 2 || slot == 5 || slot == 7 || (slot >= 8 && slot <= 11);
}

} // namespace

Expected<void> verifyCodePages(const CodeDirectory& cd, QByteArrayView slice, std::optional<std::uint64_t> signatureOffset)
{
    const std::uint64_t limit = cd.effectiveCodeLimit();
    if (signatureOffset && limit != *signatureOffset)
        return unexpected(QStringLiteral("codeLimit %1 is not the signature's offset %2").arg(limit).arg(*signatureOffset));
    if (limit > static_cast<std::uint64_t>(slice.size()))
        return unexpected(QStringLiteral("codeLimit %1 extends past the %2 bytes of code").arg(limit).arg(slice.size()));
    const std::uint64_t page = cd.pageSize();
    // Rounds up so that a short last page gets its own slot: a limit of 10000 with 4096-byte pages
    // gives 14095 / 4096 = 3. A page size of 0 means one hash over the whole range, which also
    // avoids dividing by zero.
    const std::uint64_t expected = page ? (limit + page - 1) / page : 1;
    if (static_cast<std::uint64_t>(cd.codeHashes.size()) != expected)
        return unexpected(QStringLiteral("%1 code slots for codeLimit %2 (%3 expected)").arg(cd.codeHashes.size()).arg(limit).arg(expected));
    // A scratch directory with the same hash type, page size and limit cuts the slice into the
    // same pages, so the two lists can be compared index by index.
    CodeDirectory computed;
    computed.hashType = cd.hashType;
    computed.pageSizeLog2 = cd.pageSizeLog2;
    computed.setCodeLimit(limit);
    computed.computeCodeHashes(slice);
    for (qsizetype i = 0; i < computed.codeHashes.size(); ++i) {
        if (computed.codeHashes[i] != cd.codeHashes[i]) {
            const std::uint64_t start = page * static_cast<std::uint64_t>(i);
            // The last page ends at the limit, not at a full page: slot 2 of the 10000-byte
            // example is reported as bytes 8192…9999.
            const std::uint64_t end = page ? std::min(start + page, limit) : limit;
            return unexpected(QStringLiteral("code slot %1 (bytes %2…%3) does not match its hash").arg(i).arg(start).arg(end - 1));
        }
    }
    return {};
}

Expected<void> verifySpecialSlots(const CodeSignature& signature, const CodeSignature::Directory& directory,
                                  const QHash<std::uint32_t, QByteArray>& externalFiles, const ExternalDigest& externalDigest)
{
    const CodeDirectory& cd = directory.directory;
    // Starting from the directory's own count and raising it for blobs brings in a blob beyond the
    // last stored hash: with 5 hashes and a blob in slot 7, the loop runs to 7. Directory and
    // signature entries are not blob slots and leave the bound alone.
    std::uint32_t highest = static_cast<std::uint32_t>(cd.specialSlotHashes.size());
    for (const SuperBlob::Entry& entry : signature.superBlob().entries()) {
        if (isBlobSlot(entry.slot))
            highest = std::max(highest, entry.slot);
    }
    for (std::uint32_t slot = 1; slot <= highest; ++slot) {
        const QByteArray stored = cd.specialSlotHash(slot);
        std::optional<QByteArray> content;
        std::optional<QByteArray> hashed;   // the content's digest, made as it was read
        if (isBlobSlot(slot))
            content = signature.superBlob().blob(slot);
        else if (externalFiles.contains(slot))
            content = externalFiles.value(slot);
        else if (externalDigest)
            hashed = externalDigest(slot, cd.hashType);
        const QString name = slotName(slot);
        if (!content && !hashed) {
            // A non-zero hash in slot 4 or 6 without content is passed over here; the blob slots,
            // Info.plist and CodeResources are the ones that fail.
            if (!isZero(stored) && (isBlobSlot(slot) || slot == 1 || slot == 3))
                return unexpected(QStringLiteral("special slot %1 (%2) is bound but there is nothing to compare").arg(slot).arg(name));
            continue;
        }
        if (isZero(stored)) {
            // An external file the directory does not bind ("Info.plist=not bound") is not a fault.
            if (!isBlobSlot(slot))
                continue;
            return unexpected(QStringLiteral("special slot %1 (%2) is present but not bound").arg(slot).arg(name));
        }
        // A digest from the callback is compared as it stands, so it must be of cd.hashType, the
        // type handed to the callback.
        if ((hashed ? *hashed : digest(cd.hashType, *content)) != stored)
            return unexpected(QStringLiteral("special slot %1 (%2) does not match its hash").arg(slot).arg(name));
    }
    return {};
}

Expected<void> verifySignatureBlobs(const CodeSignature& signature, QByteArrayView slice,
                                    std::optional<std::uint64_t> signatureOffset,
                                    const QHash<std::uint32_t, QByteArray>& externalFiles)
{
    for (const CodeSignature::Directory& directory : signature.codeDirectories()) {
        const QString where = QStringLiteral("%1 (%2)").arg(slotName(directory.slot), hashTypeName(directory.directory.hashType));
        auto pages = verifyCodePages(directory.directory, slice, signatureOffset);
        if (!pages)
            return unexpected(where + QStringLiteral(": ") + pages.error());
        // No digest callback is passed on, so a directory that binds slot 1 or 3 fails unless
        // externalFiles holds those bytes.
        auto special = verifySpecialSlots(signature, directory, externalFiles);
        if (!special)
            return unexpected(where + QStringLiteral(": ") + special.error());
    }
    return {};
}

} // namespace kx::codesign
