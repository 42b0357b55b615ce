#include "shared/kit/HelperLinkCheck.h"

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

} // namespace

QString sharedHelperRefusal(const QString& linkPath)
{
    const QByteArray link = QFile::encodeName(linkPath);
    struct stat linkInfo {};
    if (::lstat(link.constData(), &linkInfo) != 0)
        return QStringLiteral("it cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (!ownedByUserOrRoot(linkInfo))
        return QStringLiteral("it belongs to another user");
    const QString target = QFileInfo(linkPath).canonicalFilePath();
    if (target.isEmpty())
        return QStringLiteral("it leads nowhere");
    struct stat targetInfo {};
    if (::stat(QFile::encodeName(target).constData(), &targetInfo) != 0 || !S_ISREG(targetInfo.st_mode))
        return QStringLiteral("\"%1\" is not a file").arg(target);
    if (!ownedByUserOrRoot(targetInfo))
        return QStringLiteral("\"%1\" belongs to another user").arg(target);
    const QFileInfo targetFile(target);
    const QString folder = targetFile.absolutePath();
    const bool helperPlace = targetFile.fileName() == QLatin1String("kxhelper")
                             && folder.endsWith(QLatin1String("/Contents/Helpers"))
                             && folder.chopped(int(QStringLiteral("/Contents/Helpers").size())).endsWith(QLatin1String(".app"));
    if (!helperPlace)
        return QStringLiteral("\"%1\" is not the helper inside an application").arg(target);
    if (targetInfo.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("\"%1\" is writable by other users").arg(target);
    struct stat folderInfo {};
    if (::stat(QFile::encodeName(folder).constData(), &folderInfo) != 0)
        return QStringLiteral("\"%1\" cannot be read").arg(folder);
    if (!ownedByUserOrRoot(folderInfo))
        return QStringLiteral("\"%1\" belongs to another user").arg(folder);
    if (folderInfo.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("\"%1\" is writable by other users").arg(folder);
    return {};
}

} // namespace Tarnkit
