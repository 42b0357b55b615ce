#include "platform/macho/MachOArchitectures.h"

#include <array>

namespace kx::macho {

namespace {

struct Architecture {
    std::uint32_t type;
    std::uint32_t subtype;
    const char* name;   // none: the tools have no name for this subtype
    const char* word;
};

// The first row of each CPU type names its family: it answers for subtypes
// the table does not list.
constexpr std::array<Architecture, 22> kArchitectures{{
    {kCpuTypeX86, 3, "i386", "i386"},
    {kCpuTypeX86 | kCpuArch64, 3, "x86_64", "x86_64"},
    {kCpuTypeX86 | kCpuArch64, 8, "x86_64h", "x86_64h"},
    {kCpuTypeArm, 0, "arm", "arm"},
    {kCpuTypeArm, 5, "armv4t", "arm_v4t"},
    {kCpuTypeArm, 6, "armv6", "arm_v6"},
    {kCpuTypeArm, 7, "armv5e", "arm_v5tej"},
    {kCpuTypeArm, 8, nullptr, "arm_xscale"},
    {kCpuTypeArm, 9, "armv7", "arm_v7"},
    {kCpuTypeArm, 10, nullptr, "arm_v7f"},
    {kCpuTypeArm, 11, "armv7s", "arm_v7s"},
    {kCpuTypeArm, 12, "armv7k", "arm_v7k"},
    {kCpuTypeArm, 13, nullptr, "arm_v8"},
    {kCpuTypeArm, 14, "armv6m", "arm_v6m"},
    {kCpuTypeArm, 15, "armv7m", "arm_v7m"},
    {kCpuTypeArm, 16, "armv7em", "arm_v7em"},
    {kCpuTypeArm | kCpuArch64, 0, "arm64", "arm64"},
    {kCpuTypeArm | kCpuArch64, 2, "arm64e", "arm64e"},
    {kCpuTypeArm | kCpuArch64_32, 1, "arm64_32", "arm64_32"},
    {kCpuTypePowerPC, 0, "ppc", "ppc"},
    {kCpuTypePowerPC, 10, "ppc7400", "ppc"},
    {kCpuTypePowerPC | kCpuArch64, 0, "ppc64", "ppc64"},
}};

const Architecture* exact(std::uint32_t type, std::uint32_t subtype)
{
    for (const Architecture& row : kArchitectures)
        if (row.type == type && row.subtype == (subtype & 0x00FFFFFF))
            return &row;
    return nullptr;
}

const Architecture* family(std::uint32_t type)
{
    for (const Architecture& row : kArchitectures)
        if (row.type == type)
            return &row;
    return nullptr;
}

} // namespace

QString architectureName(std::uint32_t cpuType, std::uint32_t cpuSubtype)
{
    if (const Architecture* row = exact(cpuType, cpuSubtype); row && row->name)
        return QString::fromLatin1(row->name);
    // The 64-bit families call every other subtype "all" and name it so.
    if (cpuType == (kCpuTypeArm | kCpuArch64) || cpuType == (kCpuTypeX86 | kCpuArch64))
        return QString::fromLatin1(family(cpuType)->name);
    return QStringLiteral("cputype %1 cpusubtype %2").arg(cpuType).arg(cpuSubtype & 0x00FFFFFF);
}

bool isKnownArchitecture(const QString& name)
{
    for (const Architecture& row : kArchitectures)
        if (row.name && name == QLatin1String(row.name))
            return true;
    return false;
}

std::optional<QString> familyName(std::uint32_t cpuType, std::uint32_t cpuSubtype)
{
    // Only the 64-bit families are told apart by subtype (arm64e, x86_64h).
    if (cpuType & 0xFF000000)
        if (const Architecture* row = exact(cpuType, cpuSubtype); row && row->name)
            return QString::fromLatin1(row->name);
    if (const Architecture* row = family(cpuType))
        return QString::fromLatin1(row->name);
    return std::nullopt;
}

QString descriptionWord(std::uint32_t cpuType, std::uint32_t cpuSubtype)
{
    if (const Architecture* row = exact(cpuType, cpuSubtype))
        return QString::fromLatin1(row->word);
    if (const Architecture* row = family(cpuType))
        return QString::fromLatin1(row->word);
    return QStringLiteral("architecture=%1").arg(cpuType);
}

} // namespace kx::macho
