#include "platform/system/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace kx::system::folders {

namespace {

QString join(const QString& folder, const QString& child)
{
    return folder.endsWith('/') ? folder + child : folder + '/' + child;
}

} // namespace

QString home()
{
    // HOME decides, as on macOS; the password database is only a last resort.
    const QString fromEnvironment = qEnvironmentVariable("HOME");
    return fromEnvironment.isEmpty() ? QDir::homePath() : QDir::cleanPath(fromEnvironment);
}

QString desktop() { return join(home(), "Desktop"); }
QString keychains() { return join(home(), "Library/Keychains"); }
QString userTrash() { return join(home(), ".Trash"); }

QString systemRoot()
{
    const QString root = qEnvironmentVariable("KX_ROOT");
    return root.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(root);
}

QString systemPath(const QString& macPath)
{
    if (!macPath.startsWith('/'))
        return macPath;
    // The Mac path is cleaned on its own first, as macOS resolves it: ".."
    // at its top stays at "/", so no number of them climbs out of the root.
    QStringList parts;
    for (const QString& part : macPath.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << part;
    }
    const QString cleaned = QLatin1Char('/') + parts.join(u'/');
    const QString root = systemRoot();
    if (root == QLatin1String("/"))
        return cleaned;
    return cleaned == QLatin1String("/") ? root : root + cleaned;
}

QString macPath(const QString& path)
{
    if (!path.startsWith('/'))
        return path;
    const QString cleaned = QDir::cleanPath(path);
    const auto inside = [&cleaned](const QString& folder) {
        return folder.size() > 1 && (cleaned == folder || cleaned.startsWith(folder + QLatin1Char('/')));
    };
    const QString homeFolder = QDir::cleanPath(home());
    if (!home().isEmpty() && inside(homeFolder))
        return cleaned;
    const QString root = systemRoot();
    if (!inside(root))
        return cleaned;
    return cleaned == root ? QStringLiteral("/") : cleaned.mid(root.size());
}

QString usersShared() { return systemPath("/Users/Shared"); }
QString applications() { return systemPath("/Applications"); }
QString systemLibrary() { return systemPath("/Library"); }

} // namespace kx::system::folders
