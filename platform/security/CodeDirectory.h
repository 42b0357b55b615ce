// The CodeDirectory blob (0xFADE0C02): the hashes of a slice's pages and of
// the things it binds (Info.plist, requirements, CodeResources, entitlements).
//
// The value holds every version's fields; those a version added are optional,
// and version() is the highest version whose fields are present, as the
// signer's writer derives it. Offsets, counts and the length are computed when
// writing and never stored. Reading a version above 0x20600 reads the 0x20600
// header; writing it back then gives version 0x20600. A version-0x20200 blob
// without a team identifier reads as 0x20100 for the same reason.
//
// Not supported (nobody writes them for macOS code): scatter vectors,
// pre-encryption hashes and linkage data. A blob that points at any of them
// is refused with that reason.
#pragma once

#include "platform/core/Expected.h"
#include "platform/security/CodeSignatureDigest.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

namespace kx::codesign {

inline constexpr std::uint32_t kCodeDirectoryEarliestVersion = 0x20001;
inline constexpr std::uint32_t kCodeDirectoryCompatibilityLimit = 0x2F000;

// Where the writer puts the hashes: the first special-slot hash starts at a
// multiple of `hashAlignment` counted from `originInSuperBlob` bytes before the
// blob. ld64.lld aligns to 16 with the directory at offset 24; codesign packs (1).
struct CodeDirectoryLayout {
    std::uint32_t hashAlignment = 1;
    std::uint32_t originInSuperBlob = 0;
};

class CodeDirectory {
public:
    std::uint32_t flags = 0;
    HashType hashType = HashType::Sha256;
    std::uint8_t platform = 0;
    std::uint8_t pageSizeLog2 = 12;      // 0: one slot over all of codeLimit
    std::uint32_t spare2 = 0;
    std::uint32_t codeLimit = 0;
    QByteArray identifier;               // without its NUL
    // Hashes of special slots 1, 2, …: index 0 is slot 1. A missing slot is all zeros.
    QList<QByteArray> specialSlotHashes;
    QList<QByteArray> codeHashes;

    std::optional<std::uint32_t> scatterOffset;      // 0x20100, always 0 here
    std::optional<QByteArray> teamIdentifier;        // 0x20200
    std::optional<std::uint32_t> spare3;             // 0x20300
    std::optional<std::uint64_t> codeLimit64;        // 0x20300
    std::optional<std::uint64_t> execSegBase;        // 0x20400
    std::optional<std::uint64_t> execSegLimit;       // 0x20400
    std::optional<std::uint64_t> execSegFlags;       // 0x20400
    std::optional<std::uint32_t> runtime;            // 0x20500
    std::optional<std::uint32_t> preEncryptOffset;   // 0x20500, always 0 here
    std::optional<std::uint8_t> linkageHashType;     // 0x20600
    std::optional<std::uint8_t> linkageApplicationType;
    std::optional<std::uint16_t> linkageApplicationSubType;
    std::optional<std::uint32_t> linkageOffset;      // always 0 here
    std::optional<std::uint32_t> linkageSize;        // always 0 here

    // Checks and reads a whole CodeDirectory blob (bytes beyond its length are ignored).
    static Expected<CodeDirectory> parse(QByteArrayView blob);
    QByteArray serialize(const CodeDirectoryLayout& layout = {}) const;

    std::uint32_t version() const;
    static std::uint32_t headerSize(std::uint32_t version);
    std::uint8_t hashSize() const;
    std::uint64_t pageSize() const { return pageSizeLog2 ? (std::uint64_t(1) << pageSizeLog2) : 0; }
    // codeLimit64 when set and non-zero, else codeLimit.
    std::uint64_t effectiveCodeLimit() const;
    // Sets codeLimit (and codeLimit64 when the limit needs 64 bits).
    void setCodeLimit(std::uint64_t limit);

    // The hash stored for special slot `slot` (1…); all zeros when absent.
    QByteArray specialSlotHash(std::uint32_t slot) const;
    // Stores a special-slot hash, growing the list with zero hashes as needed.
    void setSpecialSlotHash(std::uint32_t slot, const QByteArray& hash);
    // Drops trailing all-zero special slots, so nSpecialSlots is the highest slot bound.
    void trimSpecialSlots();

    // Hashes `slice` [0, codeLimit) page by page into codeHashes.
    void computeCodeHashes(QByteArrayView slice);

    // cdhash: the first 20 bytes of the hash of the whole blob with its own type.
    static QByteArray cdhash(HashType type, QByteArrayView blob);
    static QByteArray fullHash(HashType type, QByteArrayView blob) { return digest(type, blob); }
};

} // namespace kx::codesign
