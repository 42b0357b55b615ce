// The names of CPU types and subtypes: one table, read three ways.
//  - architectureName: the system's names that the tools print and accept
//    ("armv7", "x86_64h"), "cputype N cpusubtype M" for pairs it does not know;
//  - familyName: the name of the CPU family, split only where the signature
//    tools split it (arm64/arm64e, x86_64/x86_64h), for the code signer and
//    validator; none for a family it does not know;
//  - descriptionWord: the file tool's magic-table word ("arm_v7"), which is
//    not always the system's name.
// Subtypes are compared without their top byte, which holds capability bits.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kx::macho {

inline constexpr std::uint32_t kCpuArch64 = 0x01000000;
inline constexpr std::uint32_t kCpuArch64_32 = 0x02000000;
inline constexpr std::uint32_t kCpuTypeX86 = 7;
inline constexpr std::uint32_t kCpuTypeArm = 12;
inline constexpr std::uint32_t kCpuTypePowerPC = 18;

QString architectureName(std::uint32_t cpuType, std::uint32_t cpuSubtype);
// Names the tools accept for an architecture option.
bool isKnownArchitecture(const QString& name);
std::optional<QString> familyName(std::uint32_t cpuType, std::uint32_t cpuSubtype);
// "architecture=N" for a CPU type the table does not know.
QString descriptionWord(std::uint32_t cpuType, std::uint32_t cpuSubtype);

} // namespace kx::macho
