// Finds the code signature of each slice of a Mach-O file (thin or universal):
// the LC_CODE_SIGNATURE command and its placement, the slice's file type and
// architecture, and an embedded __TEXT,__info_plist section. Every offset is
// checked against the bytes given; a file that is not Mach-O answers nullopt.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kx::codesign {

struct MachOSlice {
    QString architecture;                 // "arm64", "x86_64", …
    std::uint64_t offset = 0;             // of the slice in the file
    std::uint64_t size = 0;
    std::uint32_t fileType = 0;           // MH_EXECUTE = 2, MH_DYLIB = 6, MH_BUNDLE = 8
    std::optional<std::uint64_t> signatureOffset;   // dataoff, slice-relative; none: unsigned
    std::uint64_t signatureSize = 0;
    // Why the signature's placement breaks the format's rules (not inside
    // __LINKEDIT at its end, misaligned, two commands, …); empty when sound.
    QString placementProblem;
    QByteArray infoPlist;                 // __TEXT,__info_plist contents, when present

    bool isExecutable() const { return fileType == 2; }
};

struct MachOFile {
    bool universal = false;
    QList<MachOSlice> slices;
};

// nullopt when `bytes` is not a Mach-O file; an error when it claims to be
// one but its headers do not fit.
std::optional<Expected<MachOFile>> readMachO(QByteArrayView bytes);

// "x86_64", "arm64", "arm64e", "i386", …; "cpu N" for others.
QString machOArchitectureName(std::uint32_t cpuType, std::uint32_t cpuSubtype);

} // namespace kx::codesign
