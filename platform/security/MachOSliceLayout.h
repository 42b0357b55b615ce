// What a signer needs to know about one thin Mach-O (a whole file, or one
// slice of a universal file): the header, the __TEXT and __LINKEDIT segments,
// LC_CODE_SIGNATURE, the free room after the load commands, the SDK version
// and an embedded __TEXT,__info_plist. Every read is bounds-checked; the
// first problem found is the one reason given.
//
// Only little-endian files (x86_64, arm64, i386, arm) are read: big-endian
// PowerPC code has not run on a supported macOS for a long time.
#pragma once

#include "platform/core/Expected.h"
#include "platform/macho/MachOReader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace kx::codesign {

inline constexpr std::uint32_t kMachHeaderMagic32 = macho::kMagic32;
inline constexpr std::uint32_t kMachHeaderMagic64 = macho::kMagic64;
using macho::kLoadCommandBuildVersion;
using macho::kLoadCommandCodeSignature;
using macho::kLoadCommandSegment;
using macho::kLoadCommandSegment64;
using macho::kLoadCommandVersionMinMacOS;
inline constexpr std::uint32_t kMachOFileExecute = 0x2;

struct MachOSegment {
    std::uint64_t commandOffset = 0;   // where its load command starts in the slice
    bool is64 = true;
    std::uint64_t vmsize = 0;
    std::uint64_t fileoff = 0;
    std::uint64_t filesize = 0;
};

class MachOSliceLayout {
public:
    static Expected<MachOSliceLayout> read(QByteArrayView slice);

    bool is64 = true;
    std::uint32_t cpuType = 0;
    std::uint32_t cpuSubtype = 0;
    std::uint32_t fileType = 0;
    std::uint32_t ncmds = 0;
    std::uint32_t sizeofcmds = 0;
    std::uint64_t headerSize = 0;          // 28 or 32
    std::uint64_t sliceSize = 0;

    std::optional<MachOSegment> text;
    std::optional<MachOSegment> linkedit;
    // LC_CODE_SIGNATURE: where its command is, and what it points at.
    std::optional<std::uint64_t> signatureCommandOffset;
    std::uint32_t signatureOffset = 0;
    std::uint32_t signatureSize = 0;

    // The first byte after the load commands, and the lowest file offset of
    // any section with file content: the gap between is the header padding.
    std::uint64_t loadCommandsEnd() const { return headerSize + sizeofcmds; }
    std::uint64_t firstSectionOffset = 0;
    // The SDK the code was built against (LC_BUILD_VERSION or
    // LC_VERSION_MIN_MACOSX), packed major<<16 | minor<<8 | patch; 0 when unknown.
    std::uint32_t sdkVersion = 0;
    // The property list in __TEXT,__info_plist, when the linker embedded one.
    std::optional<QByteArray> embeddedInfoPlist;

    bool hasSignature() const { return signatureCommandOffset.has_value(); }
    bool isExecutable() const { return fileType == kMachOFileExecute; }
};

} // namespace kx::codesign
