// Facts about the machine that the macOS system controls (sysctl), the I/O
// registry and the system configuration would give: processor type, clock,
// model, brand, serial number, computer name, memory. They are read from /proc
// and sysfs; each has an environment setting that overrides it, so tests and
// odd hosts can pose as a given Mac:
//
//   KX_CPU_TYPE            Mach CPU type without the 64-bit flag (7 Intel, 12 ARM)
//   KX_CPU_64BIT           "1" or "0"
//   KX_PROCESS_TRANSLATED  "1" or "0"; unset, the variable is missing on Intel hosts
//   KX_CPU_FREQUENCY       hertz
//   KX_HW_MODEL            "MacBookPro18,3"
//   KX_CPU_BRAND           "Intel(R) Core(TM) i7-8700B CPU @ 3.20GHz"
//   KX_SERIAL_NUMBER       "C02XK0AAJGH5"
//   KX_COMPUTER_NAME       "Build Mac"
//   KX_MEMORY_BYTES        bytes
//   KX_HARDWARE_UUID       "11111111-2222-3333-4444-555555555555"
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace kx::system::machine {

// Mach CPU type of the processor ("hw.cputype"), without the 64-bit flag.
std::uint32_t cpuType();
bool cpu64BitCapable();
// 1 translated, 0 native; nothing when the system has no such variable.
std::optional<std::int32_t> processTranslated();
std::uint64_t cpuFrequency();    // hertz, 0 when unknown
QString model();                 // "hw.model"
QString cpuBrand();              // "machdep.cpu.brand_string"
QString serialNumber();          // the platform expert's serial number
QString computerName();
QString hardwareUUID();          // the platform UUID, from the machine id here
std::uint64_t physicalMemory();  // bytes

// Empty while /proc is mounted. Without it the program cannot find its own
// bundle (no identifier, so no settings or Application Support folder of its
// own) nor reach a held folder by a path (the delivery socket): then the one
// line that says so, said once a run (StateRoot::sayOnce) however often this
// is asked, so each such place can stop without a fault of its own.
QString procMissing();

struct SysctlFailure {
    int error = 0;       // errno, ENOENT for a name the system does not know
    QString message;     // strerror text
};

// The raw value of a system control variable as sysctlbyname gives it on macOS:
// 32-bit integers for hw.cputype, hw.cpu64bit_capable and sysctl.proc_translated,
// 64-bit ones for hw.cpufrequency and hw.memsize, NUL-terminated text for
// hw.model, machdep.cpu.brand_string, kern.osproductversion, kern.osversion and
// kern.hostname. Integers are in host byte order.
Expected<QByteArray, SysctlFailure> sysctl(const QString& name);

// Parsers of the /proc files, public so their odd cases can be tested.
QString brandFromCpuInfo(const QByteArray& cpuinfo);
std::uint64_t frequencyFromCpuInfo(const QByteArray& cpuinfo);   // hertz from "cpu MHz"
std::uint64_t memoryFromMemInfo(const QByteArray& meminfo);      // bytes from "MemTotal"

} // namespace kx::system::machine
