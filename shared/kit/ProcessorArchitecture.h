// The processor: readable names of Mach CPU types, the Mac's own type, whether
// this process runs translated, and raw system control variables by name.
//
// A CPU type is in the Mach form of Mach-O headers and "hw.cputype": the low
// bits name the family (7 Intel, 18 PowerPC, 12 ARM) and 0x01000000 marks the
// 64-bit ABI. Families are told apart by "all of the family's bits set", tried
// Intel, PowerPC, ARM in that order, so 15 still reads as Intel.
#pragma once

#include "platform/core/MemoryBlock.h"

#include <QString>

#include <cstdint>

namespace macOSSystem {

inline constexpr std::uint32_t kCPUArch64BitFlag = 0x01000000;

// "Intel 64-Bit", "Apple Silicon 64-Bit", "PowerPC 32-Bit", "Unknown 6 32-Bit".
QString architectureDisplayName(std::uint32_t cpuType);
// "x86_64", "i386", "arm64", "arm", "PPC64", "PPC", "unkown 6_32".
QString architectureShortName(std::uint32_t cpuType);

// The Mac's CPU type, with the 64-bit flag when the processor can run 64-bit
// code; 0 (after an alert) when the type cannot be read.
std::uint32_t systemCPUArchitecture();

// 1 translated, 0 native or no translation on this system, -1 query failed.
int processIsTranslated();

// The variable's raw value (integers in host byte order), or none. A variable
// the system cannot give (an unknown name) shows an alert and leaves
// `errorDescription` as it was; a value that cannot be fetched sets it to the
// system's description of the error.
kx::MemoryBlock sysctl(const QString& name, QString& errorDescription);

} // namespace macOSSystem
