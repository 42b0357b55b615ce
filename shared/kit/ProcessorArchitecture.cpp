#include "shared/kit/ProcessorArchitecture.h"

#include "shared/kit/ModalAlert.h"

#include "platform/system/MachineFacts.h"

#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace macOSSystem {

namespace {

namespace machine = kx::system::machine;

enum class Family { Intel, PowerPC, ARM, Unknown };

bool hasAllBits(std::uint32_t value, std::uint32_t bits)
{
    return (value & bits) == bits;
}

Family familyOf(std::uint32_t cpuType)
{
    if (hasAllBits(cpuType, 7))
        return Family::Intel;
    if (hasAllBits(cpuType, 18))
        return Family::PowerPC;
    if (hasAllBits(cpuType, 12))
        return Family::ARM;
    return Family::Unknown;
}

QString hexOf(std::uint32_t cpuType)
{
    return QString::number(cpuType, 16).toUpper();
}

// The first four bytes of a raw value as the system stores them; missing bytes
// read as zero.
std::uint32_t firstWord(const QByteArray& bytes)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.constData(), std::min<std::size_t>(sizeof value, std::size_t(bytes.size())));
    return value;
}

} // namespace

QString architectureDisplayName(std::uint32_t cpuType)
{
    QString family;
    switch (familyOf(cpuType)) {
    case Family::Intel: family = QStringLiteral("Intel"); break;
    case Family::PowerPC: family = QStringLiteral("PowerPC"); break;
    case Family::ARM: family = QStringLiteral("Apple Silicon"); break;
    case Family::Unknown: family = QStringLiteral("Unknown ") + hexOf(cpuType); break;
    }
    const bool is64 = hasAllBits(cpuType, kCPUArch64BitFlag);
    return family + (is64 ? QStringLiteral(" 64-Bit") : QStringLiteral(" 32-Bit"));
}

QString architectureShortName(std::uint32_t cpuType)
{
    const bool is64 = hasAllBits(cpuType, kCPUArch64BitFlag);
    switch (familyOf(cpuType)) {
    case Family::Intel: return is64 ? QStringLiteral("x86_64") : QStringLiteral("i386");
    case Family::PowerPC: return is64 ? QStringLiteral("PPC64") : QStringLiteral("PPC");
    case Family::ARM: return is64 ? QStringLiteral("arm64") : QStringLiteral("arm");
    case Family::Unknown: break;
    }
    // "unkown" is the name other tools and logs already show; keep it.
    return QStringLiteral("unkown ") + hexOf(cpuType) + (is64 ? QStringLiteral("_64") : QStringLiteral("_32"));
}

std::uint32_t systemCPUArchitecture()
{
    const auto type = machine::sysctl(QStringLiteral("hw.cputype"));
    if (!type) {
        Tarnkit::showModalAlert(
            QStringLiteral("There's a problem collecting the CPUType in macOSSystem.systemCPUArchitecture"));
        return 0;
    }
    const std::uint32_t cpuType = firstWord(*type);
    // Without an answer the processor is taken as not 64-bit capable.
    const auto capable = machine::sysctl(QStringLiteral("hw.cpu64bit_capable"));
    if (capable && firstWord(*capable) == 1)
        return cpuType | kCPUArch64BitFlag;
    return cpuType;
}

int processIsTranslated()
{
    const auto translated = machine::sysctl(QStringLiteral("sysctl.proc_translated"));
    if (!translated)
        return translated.error().error == ENOENT ? 0 : -1;
    return std::int32_t(firstWord(*translated));
}

kx::MemoryBlock sysctl(const QString& name, QString& errorDescription)
{
    const auto value = machine::sysctl(name);
    if (!value) {
        if (value.error().error == ENOENT) {
            Tarnkit::showModalAlert(QStringLiteral("There's a problem collecting \"") + name
                                    + QStringLiteral("\" in macOSSystem.sysctl"));
        } else {
            errorDescription = value.error().message;
        }
        return kx::MemoryBlock(nullptr);
    }
    kx::MemoryBlock block = kx::MemoryBlock::fromBytes(*value);
    block.setLittleEndian(QSysInfo::ByteOrder == QSysInfo::LittleEndian);
    return block;
}

} // namespace macOSSystem
