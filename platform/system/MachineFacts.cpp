/*
 * Answers macOS sysctl names with facts drawn from Linux: /proc, /sys, the machine id and the host
 * name. The hardware facts and the computer's name look at a KX_ environment variable first and
 * turn to the system when it is not set. The parsers for cpuinfo and meminfo take the text as an
 * argument, so they work without the real files. sysctl() puts the results into the byte form a
 * caller of the macOS function expects, and a fact that is not available ends as ENOENT.
 */
#include "platform/system/MachineFacts.h"

#include "platform/core/CLocale.h"
#include "platform/system/StateRoot.h"
#include "platform/system/SystemVersion.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kx::system::machine {

namespace {

constexpr std::uint32_t kCpuTypeX86 = 7;
constexpr std::uint32_t kCpuTypeArm = 12;

// Reads up to 1 MiB without asking for the size, since files under /proc report a size of 0. A
// file that cannot be opened gives empty bytes, which the callers take as a missing fact.
QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1 << 20);
}

// A variable that is set but empty counts as an answer: the caller then returns an empty string
// and does not ask the system.
std::optional<QString> setting(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

std::optional<std::uint64_t> numberSetting(const char* name)
{
    const auto text = setting(name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Base 0 goes by the prefix: "0x10" is 16, "010" is 8 and "10" is 10. Text that is no number
    // gives nullopt, so the caller falls back to the system as if the variable were not set.
    const std::uint64_t value = text->trimmed().toULongLong(&ok, 0);
    return ok ? std::optional<std::uint64_t>(value) : std::nullopt;
}

// "key<tabs>: value" lines of /proc/cpuinfo and /proc/meminfo.
QByteArray fieldOf(const QByteArray& text, const QByteArray& key)
{
    // The first matching line wins, so with several processors the first one listed answers.
    // Splitting at the first colon keeps any later colons in the value.
    for (const QByteArray& line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        if (line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QString dmi(const char* name)
{
    return QString::fromUtf8(readSmallFile(QStringLiteral("/sys/devices/virtual/dmi/id/") + name)).trimmed();
}

// The bytes are in the machine's own order and as many as T has, so callers name T outright: 4
// bytes for hw.cputype, 8 for hw.memsize.
template <typename T>
QByteArray bytesOf(T value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

// The closing zero byte is part of the value and counts in its length: "14.5" gives 5 bytes.
QByteArray textValue(const QString& text)
{
    return text.toUtf8() + '\0';
}

} // namespace

QString brandFromCpuInfo(const QByteArray& cpuinfo)
{
    // x86 names the processor in "model name"; ARM kernels often name nothing.
    for (const char* key : {"model name", "Model", "Hardware", "cpu model"}) {
        const QByteArray value = fieldOf(cpuinfo, key);
        if (!value.isEmpty())
            return QString::fromUtf8(value);
    }
    return {};
}

std::uint64_t frequencyFromCpuInfo(const QByteArray& cpuinfo)
{
    bool ok = false;
    const double megahertz = fieldOf(cpuinfo, "cpu MHz").toDouble(&ok);
    // "2400.000" gives 2400000000 Hz. The added 0.5 rounds to the nearest hertz, as the conversion
    // alone would cut off a product that falls just under a whole number. 0 means unknown.
    return ok && megahertz > 0 ? std::uint64_t(megahertz * 1000000.0 + 0.5) : 0;
}

std::uint64_t memoryFromMemInfo(const QByteArray& meminfo)
{
    // "MemTotal:       24682084 kB"
    const QByteArray value = fieldOf(meminfo, "MemTotal");
    bool ok = false;
    // The number stands before the space: "24682084 kB" gives 24682084, times 1024 is
    // 25,274,454,016 bytes. Text that does not parse gives 0.
    const std::uint64_t kilobytes = value.split(' ').value(0).toULongLong(&ok);
    return ok ? kilobytes * 1024 : 0;
}

std::uint32_t cpuType()
{
    // The bit 0x01000000 is cleared from a configured value, so 0x0100000C and 12 both give 12,
    // which processTranslated() can compare with kCpuTypeArm.
    if (const auto configured = numberSetting("KX_CPU_TYPE"))
        return std::uint32_t(*configured) & ~0x01000000u;
    const QString architecture = QSysInfo::currentCpuArchitecture();
    return architecture.startsWith(QLatin1String("arm")) ? kCpuTypeArm : kCpuTypeX86;
}

bool cpu64BitCapable()
{
    if (const auto configured = numberSetting("KX_CPU_64BIT"))
        return *configured != 0;
    // The word size is that of this program's build. A 32-bit build therefore also looks at the
    // processor's name, where "x86_64" and "arm64" both contain "64".
    return QSysInfo::WordSize == 64 || QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
}

std::optional<std::int32_t> processTranslated()
{
    // Any number but 0 becomes 1.
    if (const auto configured = numberSetting("KX_PROCESS_TRANSLATED"))
        return std::int32_t(*configured != 0);
    // Intel Macs have no translation variable; Apple silicon reports 0 for native code.
    if (cpuType() == kCpuTypeArm)
        return 0;
    return std::nullopt;
}

std::uint64_t cpuFrequency()
{
    if (const auto configured = numberSetting("KX_CPU_FREQUENCY"))
        return *configured;
    // The highest clock the kernel allows, else the clock /proc reports now.
    const QByteArray maximum = readSmallFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq").trimmed();
    bool ok = false;
    const std::uint64_t kilohertz = maximum.toULongLong(&ok);
    // The kernel gives this file in kilohertz: 3600000 becomes 3,600,000,000 Hz. Many virtual
    // machines have no such file, and /proc/cpuinfo then answers.
    if (ok && kilohertz > 0)
        return kilohertz * 1000;
    return frequencyFromCpuInfo(readSmallFile("/proc/cpuinfo"));
}

QString model()
{
    if (const auto configured = setting("KX_HW_MODEL"))
        return *configured;
    const QString product = dmi("product_name");
    return product.isEmpty() ? QStringLiteral("Linux") : product;
}

QString cpuBrand()
{
    if (const auto configured = setting("KX_CPU_BRAND"))
        return *configured;
    return brandFromCpuInfo(readSmallFile("/proc/cpuinfo"));
}

QString serialNumber()
{
    if (const auto configured = setting("KX_SERIAL_NUMBER"))
        return *configured;
    const QString serial = dmi("product_serial");   // readable by root only
    // Firmware fills the field with placeholders where no serial was set.
    static const QStringList placeholders{"0", "None", "Not Specified", "Default string", "System Serial Number"};
    if (!serial.isEmpty() && !placeholders.contains(serial, Qt::CaseInsensitive) &&
        !serial.contains(QLatin1String("O.E.M")))
        return serial;
    // A stable twelve-character stand-in in the shape of a Mac's serial number.
    const QByteArray machineId = readSmallFile("/etc/machine-id").trimmed();
    // Without an id there is nothing to tell machines apart; hashing the empty text would give
    // them all the same serial number.
    if (machineId.isEmpty())
        return {};
    const QByteArray digest = QCryptographicHash::hash(machineId, QCryptographicHash::Sha1);
    static const char alphabet[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
    QString result;
    for (int i = 0; i < 12; ++i)
        result += QChar(alphabet[std::uint8_t(digest[i]) % (sizeof alphabet - 1)]);
    return result;
}

QString hardwareUUID()
{
    if (const auto configured = setting("KX_HARDWARE_UUID"))
        return *configured;
    QString id = QString::fromLatin1(readSmallFile("/etc/machine-id").trimmed()).toUpper();
    // An id that is not 32 hex digits is replaced whole, so the result keeps the 8-4-4-4-12 form:
    // "0123456789abcdef0123456789abcdef" gives "01234567-89AB-CDEF-0123-456789ABCDEF".
    if (id.size() != 32 || id.contains(QRegularExpression(QStringLiteral("[^0-9A-F]"))))
        id = QString(32, '0');
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(id.mid(0, 8), id.mid(8, 4), id.mid(12, 4), id.mid(16, 4), id.mid(20, 12));
}

QString procMissing()
{
    // An empty result means that /proc is there. Otherwise the line is both reported and returned,
    // so a caller can test for it or show it.
    if (::access("/proc/self/fd", F_OK) == 0)
        return {};
    const QString line = QStringLiteral("/proc is not mounted, so this program cannot find its own bundle or reach its "
                                        "folders by their descriptors: its settings, its Application Support folder, "
                                        "its window restoration and its delivery socket are not used.");
    StateRoot::sayOnce(line);
    return line;
}

QString computerName()
{
    if (const auto configured = setting("KX_COMPUTER_NAME"))
        return *configured;
    char name[256] = {};
    // gethostname() need not end a name it cuts short with a zero byte. One byte less is offered,
    // so the last zero of the buffer stays.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromUtf8(name);
}

std::uint64_t physicalMemory()
{
    if (const auto configured = numberSetting("KX_MEMORY_BYTES"))
        return *configured;
    return memoryFromMemInfo(readSmallFile("/proc/meminfo"));
}

// A branch that finds no value does not return but falls through to the ENOENT at the end, the
// same answer an unknown name gets. Integers go out through bytesOf(), strings through
// textValue().
Expected<QByteArray, SysctlFailure> sysctl(const QString& name)
{
    if (name == QLatin1String("hw.cputype"))
        return bytesOf<std::uint32_t>(cpuType());
    if (name == QLatin1String("hw.cpu64bit_capable"))
        return bytesOf<std::uint32_t>(cpu64BitCapable() ? 1 : 0);
    if (name == QLatin1String("sysctl.proc_translated")) {
        if (const auto translated = processTranslated())
            return bytesOf<std::int32_t>(*translated);
    } else if (name == QLatin1String("hw.cpufrequency")) {
        // 0 stands for an unknown clock and is not handed out as a frequency.
        if (const std::uint64_t frequency = cpuFrequency())
            return bytesOf<std::uint64_t>(frequency);
    } else if (name == QLatin1String("hw.memsize")) {
        return bytesOf<std::uint64_t>(physicalMemory());
    } else if (name == QLatin1String("hw.model")) {
        return textValue(model());
    } else if (name == QLatin1String("machdep.cpu.brand_string")) {
        const QString brand = cpuBrand();
        if (!brand.isEmpty())
            return textValue(brand);
    } else if (name == QLatin1String("kern.osproductversion")) {
        return textValue(SystemVersion::current().productVersion());
    } else if (name == QLatin1String("kern.osversion")) {
        return textValue(SystemVersion::current().build());
    } else if (name == QLatin1String("kern.hostname")) {
        return textValue(computerName());
    }
    return Unexpected<SysctlFailure>(SysctlFailure{ENOENT, kx::systemErrorText(ENOENT)});
}

} // namespace kx::system::machine
