/*
 * Tells one start of the computer from the next by the kernel's boot id, read anew on each call.
 */
#include "platform/system/PowerManagement.h"

#include <QFile>

namespace kx::system::powerManagement {

QString bootSessionUUID()
{
    // Being set is enough: an empty value is returned as empty, and no value is trimmed or put in
    // upper case.
    if (qEnvironmentVariableIsSet("KX_BOOT_SESSION"))
        return qEnvironmentVariable("KX_BOOT_SESSION");
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed().toUpper();
}

} // namespace kx::system::powerManagement
