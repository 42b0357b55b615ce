#include "shared/bridge/ProcessInfo.h"

#include "platform/system/MachineFacts.h"
#include "platform/system/SystemVersion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace Foundation {

namespace {

// Seconds since 1970 when the process started: the kernel gives the start in
// clock ticks after boot, and the boot time in /proc/stat.
double processStartSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile system(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly) || !system.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces and ")", so fields count from the last ")".
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 22 of the whole line (starttime) is index 19 after the name and state.
    if (fields.size() <= 19)
        return 0;
    const double ticks = fields[19].toDouble();
    double boot = 0;
    for (const QByteArray& row : system.readAll().split('\n')) {
        if (row.startsWith("btime "))
            boot = row.mid(6).trimmed().toDouble();
    }
    const long hertz = sysconf(_SC_CLK_TCK);
    if (boot <= 0 || hertz <= 0)
        return 0;
    return boot + ticks / double(hertz);
}

} // namespace

ProcessInfo::ProcessInfo() : Object(objectClass()) {}

const kx::ns::Class* ProcessInfo::objectClass()
{
    static const kx::ns::Class* const cls =
        kx::ns::Class::registerClass(QStringLiteral("NSProcessInfo"), kx::ns::Class::NSObject());
    return cls;
}

ProcessInfo* ProcessInfo::processInfo()
{
    // Kept for the run, as the system's shared object is.
    static ProcessInfo* const instance = new ProcessInfo();
    return instance;
}

NSOperatingSystemVersion ProcessInfo::operatingSystemVersion() const
{
    const auto version = kx::system::SystemVersion::current();
    return {version.major(), version.minor(), version.patch()};
}

QString ProcessInfo::operatingSystemVersionString() const
{
    return kx::system::SystemVersion::current().versionString();
}

std::uint64_t ProcessInfo::physicalMemory() const
{
    return kx::system::machine::physicalMemory();
}

std::int64_t ProcessInfo::processIdentifier() const
{
    return std::int64_t(getpid());
}

QString ProcessInfo::processName() const
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
}

kx::ns::Ref<kx::ns::Date> ProcessInfo::startDate() const
{
    const double seconds = processStartSeconds();
    if (seconds <= 0)
        return nullptr;
    return kx::ns::Date::withTimeIntervalSince1970(seconds);
}

std::uint64_t ProcessInfo::residentMemory() const
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields[1].toULongLong() * std::uint64_t(sysconf(_SC_PAGESIZE));
}

} // namespace Foundation
