#include "shared/kit/HelperLinkCheck.h"

#include "platform/core/CLocale.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Tarnkit {

namespace {

bool ownedByUserOrRoot(const struct stat& info)
{
    return info.st_uid == 0 || info.st_uid == ::geteuid();
}

// A folder on the way to the helper: nobody else may change what it holds.
// Above the helper's own folder, a folder everyone may write to is accepted
// when it has the sticky bit (as /tmp has) and belongs to this user or root:
// there nobody can rename or remove an entry of ours.
QString folderRefusal(const QString& folder, bool stickyIsEnough)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("\"%1\" cannot be read").arg(folder);
    if (!ownedByUserOrRoot(info))
        return QStringLiteral("\"%1\" belongs to another user").arg(folder);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !(stickyIsEnough && (info.st_mode & S_ISVTX)))
        return QStringLiteral("\"%1\" is writable by other users").arg(folder);
    return {};
}

} // namespace

kx::Expected<QString> checkedSharedHelper(const QString& linkPath)
{
    const QByteArray link = QFile::encodeName(linkPath);
    struct stat linkInfo {};
    if (::lstat(link.constData(), &linkInfo) != 0)
        return kx::unexpected(QStringLiteral("it cannot be read (%1)").arg(kx::systemErrorText(errno)));
    if (!ownedByUserOrRoot(linkInfo))
        return kx::unexpected(QStringLiteral("it belongs to another user"));
    const QString target = QFileInfo(linkPath).canonicalFilePath();
    if (target.isEmpty())
        return kx::unexpected(QStringLiteral("it leads nowhere"));
    struct stat targetInfo {};
    if (::stat(QFile::encodeName(target).constData(), &targetInfo) != 0 || !S_ISREG(targetInfo.st_mode))
        return kx::unexpected(QStringLiteral("\"%1\" is not a file").arg(target));
    if (!ownedByUserOrRoot(targetInfo))
        return kx::unexpected(QStringLiteral("\"%1\" belongs to another user").arg(target));
    const QFileInfo targetFile(target);
    const QString folder = targetFile.absolutePath();
    const bool helperPlace = targetFile.fileName() == QLatin1String("kxhelper")
                             && folder.endsWith(QLatin1String("/Contents/Helpers"))
                             && folder.chopped(int(QStringLiteral("/Contents/Helpers").size())).endsWith(QLatin1String(".app"));
    if (!helperPlace)
        return kx::unexpected(QStringLiteral("\"%1\" is not the helper inside an application").arg(target));
    if (targetInfo.st_mode & (S_IWGRP | S_IWOTH))
        return kx::unexpected(QStringLiteral("\"%1\" is writable by other users").arg(target));
    if (QString refusal = folderRefusal(folder, false); !refusal.isEmpty())
        return kx::unexpected(std::move(refusal));
    // Whoever may change a folder above could swap the whole application.
    // The path is canonical, so every folder of the chain is a real one.
    for (QString above = QFileInfo(folder).absolutePath();; above = QFileInfo(above).absolutePath()) {
        if (QString refusal = folderRefusal(above, true); !refusal.isEmpty())
            return kx::unexpected(std::move(refusal));
        if (above == QLatin1String("/"))
            break;
    }
    return target;
}

QString sharedHelperRefusal(const QString& linkPath)
{
    const auto checked = checkedSharedHelper(linkPath);
    return checked ? QString() : checked.error();
}

} // namespace Tarnkit
