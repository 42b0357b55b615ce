#include "platform/tools/common/UniversalFile.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <cstring>

namespace kx::tools {

namespace {

constexpr uint32_t kFatMagic = 0xcafebabe;
constexpr uint32_t kFatMagic64 = 0xcafebabf;
constexpr uint32_t kMagic = 0xfeedface;
constexpr uint32_t kMagic64 = 0xfeedfacf;
constexpr uint32_t kCigam = 0xcefaedfe;
constexpr uint32_t kCigam64 = 0xcffaedfe;
constexpr uint32_t kMaxSlices = 19; // Java class files share the magic; their version that follows is ≥ 45

constexpr uint32_t kArch64 = 0x01000000;
constexpr uint32_t kArch6432 = 0x02000000;

uint32_t bigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

uint32_t littleEndian32(const unsigned char* p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
}

uint64_t bigEndian64(const unsigned char* p)
{
    return (uint64_t(bigEndian32(p)) << 32) | bigEndian32(p + 4);
}

struct Known {
    uint32_t type;
    uint32_t subtype;
    const char* name;
};

constexpr std::array<Known, 19> kKnown{{
    {7, 3, "i386"},
    {7 | kArch64, 3, "x86_64"},
    {7 | kArch64, 8, "x86_64h"},
    {12, 5, "armv4t"},
    {12, 0, "arm"},
    {12, 7, "armv5e"},
    {12, 6, "armv6"},
    {12, 14, "armv6m"},
    {12, 9, "armv7"},
    {12, 16, "armv7em"},
    {12, 12, "armv7k"},
    {12, 15, "armv7m"},
    {12, 11, "armv7s"},
    {12 | kArch64, 0, "arm64"},
    {12 | kArch64, 2, "arm64e"},
    {12 | kArch6432, 1, "arm64_32"},
    {18, 0, "ppc"},
    {18, 10, "ppc7400"},
    {18 | kArch64, 0, "ppc64"},
}};

} // namespace

QString architectureName(uint32_t cpuType, uint32_t cpuSubtype)
{
    const uint32_t subtype = cpuSubtype & 0x00ffffff; // the high byte holds capability bits
    for (const Known& known : kKnown) {
        if (known.type == cpuType && known.subtype == subtype)
            return QString::fromLatin1(known.name);
    }
    // Subtypes the platform calls "all" for their family.
    if (cpuType == (12 | kArch64))
        return QStringLiteral("arm64");
    if (cpuType == (7 | kArch64))
        return QStringLiteral("x86_64");
    return QStringLiteral("cputype %1 cpusubtype %2").arg(cpuType).arg(subtype);
}

bool isKnownArchitecture(const QString& name)
{
    for (const Known& known : kKnown) {
        if (name == QLatin1String(known.name))
            return true;
    }
    return false;
}

std::optional<MachOKind> inspectMachO(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            const int code = errno;
            *error = QString::fromLocal8Bit(std::strerror(code ? code : ENOENT));
        }
        return std::nullopt;
    }
    if (error)
        error->clear();
    const QByteArray head = file.read(8);
    if (head.size() < 8)
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const unsigned char*>(head.constData());
    const uint32_t magic = bigEndian32(bytes);

    if (magic == kMagic || magic == kMagic64 || magic == kCigam || magic == kCigam64) {
        QByteArray rest = file.read(4);
        if (rest.size() < 4)
            return std::nullopt;
        const auto* sub = reinterpret_cast<const unsigned char*>(rest.constData());
        const bool little = magic == kCigam || magic == kCigam64;
        const uint32_t type = little ? littleEndian32(bytes + 4) : bigEndian32(bytes + 4);
        const uint32_t subtype = little ? littleEndian32(sub) : bigEndian32(sub);
        return MachOKind{false, {architectureName(type, subtype)}};
    }

    if (magic != kFatMagic && magic != kFatMagic64)
        return std::nullopt;
    const uint32_t count = bigEndian32(bytes + 4);
    if (count == 0 || count > kMaxSlices)
        return std::nullopt;
    const bool wide = magic == kFatMagic64;
    const qint64 entrySize = wide ? 32 : 20;
    const QByteArray table = file.read(entrySize * count);
    if (table.size() != entrySize * count)
        return std::nullopt;
    MachOKind kind{true, {}};
    const auto* entries = reinterpret_cast<const unsigned char*>(table.constData());
    const uint64_t fileSize = uint64_t(file.size());
    for (uint32_t i = 0; i < count; ++i) {
        const unsigned char* entry = entries + i * entrySize;
        const uint64_t offset = wide ? bigEndian64(entry + 8) : bigEndian32(entry + 8);
        const uint64_t size = wide ? bigEndian64(entry + 16) : bigEndian32(entry + 12);
        if (offset > fileSize || size > fileSize - offset)
            return std::nullopt;
        kind.architectures << architectureName(bigEndian32(entry), bigEndian32(entry + 4));
    }
    return kind;
}

} // namespace kx::tools
