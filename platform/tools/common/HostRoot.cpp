#include "platform/tools/common/HostRoot.h"

#include <QFile>

#include <sys/stat.h>

namespace kx::tools {

bool emulatedRootIsHostRoot()
{
    const QByteArray root = QFile::encodeName(qEnvironmentVariable("KX_ROOT"));
    if (root.isEmpty())
        return true;
    struct stat emulated {};
    struct stat host {};
    // A root that cannot be reached is no emulated Mac, but it is not the
    // host's either: the tool's own work then fails on it.
    if (::stat(root.constData(), &emulated) != 0 || ::stat("/", &host) != 0)
        return false;
    return emulated.st_dev == host.st_dev && emulated.st_ino == host.st_ino;
}

QString hostRootRefusal(const QString& tool, const QString& place)
{
    return QStringLiteral("%1: KX_ROOT is not set to an emulated Mac's root folder, so %2 would be this machine's own %2; "
                          "nothing was changed.")
        .arg(tool, place);
}

} // namespace kx::tools
