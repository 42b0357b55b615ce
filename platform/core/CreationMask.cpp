#include "platform/core/CreationMask.h"

#include <QFile>

#include <sys/stat.h>

namespace kx {

mode_t creationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8)) & 0777;
        }
    }
    // Without that file, the mask set for the instant is the commonest one,
    // so that what another thread makes then is least likely to differ.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace kx
