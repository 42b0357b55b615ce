#include "platform/tools/archive/StateFolderGuard.h"
#include "platform/system/RecordSeal.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::archive {

StateFolderGuard StateFolderGuard::find()
{
    StateFolderGuard guard;
    for (const QString& folder : system::stateFolders()) {
        struct stat status {};
        if (::stat(QFile::encodeName(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode))
            guard.m_folders.append({{status.st_dev, status.st_ino}, folder});
    }
    return guard;
}

QString StateFolderGuard::which(const BeneathRoot::Identity& folder) const
{
    for (const Known& known : m_folders) {
        if (known.identity == folder)
            return known.path;
    }
    return {};
}

QString StateFolderGuard::around(const BeneathRoot& root) const
{
    if (m_folders.isEmpty())
        return {};
    int here = ::open(QFile::encodeName(root.heldPath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status {};
    while (here >= 0 && ::fstat(here, &status) == 0) {
        if (const QString found = which({status.st_dev, status.st_ino}); !found.isEmpty()) {
            ::close(here);
            return found;
        }
        const int up = ::openat(here, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat above {};
        const bool top = up < 0 || ::fstat(up, &above) != 0 || (above.st_dev == status.st_dev && above.st_ino == status.st_ino);
        ::close(here);
        if (top) {
            if (up >= 0)
                ::close(up);
            return {};
        }
        here = up;
    }
    if (here >= 0)
        ::close(here);
    return {};
}

QString StateFolderGuard::onTheWay(const BeneathRoot& root, const QString& name) const
{
    if (m_folders.isEmpty())
        return {};
    auto here = root.openFolder(QStringLiteral("."));
    if (!here)
        return {};
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (here->kindOf(part) != BeneathRoot::Kind::Folder)
            return {};
        auto next = here->openFolder(part);
        if (!next)
            return {};
        if (const QString found = which(next->identity()); !found.isEmpty())
            return found;
        here = std::move(next);
    }
    return {};
}

QString StateFolderGuard::refusal(const QString& folder)
{
    return QStringLiteral("it would land in %1, where the program keeps its own records").arg(folder);
}

} // namespace kx::archive
