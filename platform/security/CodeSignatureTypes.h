// The numbers of the code-signature format: blob magics, SuperBlob slots, the
// CodeDirectory's flags and executable-segment flags. Magics and slots read
// from a file map to an enumerator or to Unknown; the raw number is kept by
// whoever holds the blob, so unknown blobs survive a rewrite unchanged.
#pragma once

#include <QString>

#include <cstdint>

namespace kx::codesign {

enum class BlobMagic : std::uint32_t {
    Unknown = 0,
    Requirement = 0xFADE0C00,
    RequirementSet = 0xFADE0C01,
    CodeDirectory = 0xFADE0C02,
    EmbeddedSignature = 0xFADE0CC0,
    EmbeddedSignatureOld = 0xFADE0B02,
    DetachedSignature = 0xFADE0CC1,
    EntitlementsXml = 0xFADE7171,
    EntitlementsDer = 0xFADE7172,
    ConstraintsDer = 0xFADE8181,
    BlobWrapper = 0xFADE0B01,
};

BlobMagic blobMagicFrom(std::uint32_t value);

enum class SlotType : std::uint32_t {
    CodeDirectory = 0,
    InfoPlist = 1,
    Requirements = 2,
    ResourceDirectory = 3,
    Application = 4,
    Entitlements = 5,
    RepresentationSpecific = 6,
    EntitlementsDer = 7,
    LaunchConstraintSelf = 8,
    LaunchConstraintParent = 9,
    LaunchConstraintResponsible = 10,
    LibraryConstraint = 11,
    AlternateCodeDirectory0 = 0x1000,
    AlternateCodeDirectory1 = 0x1001,
    AlternateCodeDirectory2 = 0x1002,
    AlternateCodeDirectory3 = 0x1003,
    AlternateCodeDirectory4 = 0x1004,
    Signature = 0x10000,
    Identification = 0x10001,
    Ticket = 0x10002,
    Unknown = 0xFFFFFFFF,
};

SlotType slotTypeFrom(std::uint32_t value);
inline std::uint32_t slotNumber(SlotType slot) { return static_cast<std::uint32_t>(slot); }
// Slot 0 and the alternate directories 0x1000–0x1004.
bool isCodeDirectorySlot(std::uint32_t slot);
// "CodeDirectory", "Requirements", … or "slot 0x…" for numbers we do not know.
QString slotName(std::uint32_t slot);

// CodeDirectory flags.
namespace cdflags {
inline constexpr std::uint32_t kHost = 0x1;
inline constexpr std::uint32_t kAdhoc = 0x2;
inline constexpr std::uint32_t kForceHard = 0x100;
inline constexpr std::uint32_t kForceKill = 0x200;
inline constexpr std::uint32_t kForceExpiration = 0x400;
inline constexpr std::uint32_t kRestrict = 0x800;
inline constexpr std::uint32_t kEnforcement = 0x1000;
inline constexpr std::uint32_t kLibraryValidation = 0x2000;
inline constexpr std::uint32_t kRuntime = 0x10000;
inline constexpr std::uint32_t kLinkerSigned = 0x20000;
} // namespace cdflags

// Flags of the CodeDirectory's executable segment (execSegFlags).
namespace execsegflags {
inline constexpr std::uint64_t kMainBinary = 0x1;
inline constexpr std::uint64_t kAllowUnsigned = 0x10;
inline constexpr std::uint64_t kDebugger = 0x20;
inline constexpr std::uint64_t kJit = 0x40;
inline constexpr std::uint64_t kSkipLibraryValidation = 0x80;
inline constexpr std::uint64_t kCanLoadCdHash = 0x100;
inline constexpr std::uint64_t kCanExecCdHash = 0x200;
} // namespace execsegflags

// "adhoc,linker-signed" for 0x20002, "none" for 0: the names the display prints.
QString codeDirectoryFlagNames(std::uint32_t flags);

} // namespace kx::codesign
