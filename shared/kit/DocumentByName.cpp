#include "shared/kit/DocumentByName.h"

#include "platform/core/CLocale.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DocumentByName {

namespace {

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

QString modeText(const struct stat& info)
{
    return QStringLiteral("%1").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

// `stickyIsEnough` for the folders above: in a sticky folder of the user's or
// root's (as /tmp is) nobody else can rename or remove an entry of ours.
QString refusalOf(const QString& folder, bool stickyIsEnough)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return QStringLiteral("The folder %1 cannot be read: %2.").arg(quoted(folder), kx::systemErrorText(errno));
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return QStringLiteral("The folder %1 belongs to another user (user %2).").arg(quoted(folder)).arg(info.st_uid);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !(stickyIsEnough && (info.st_mode & S_ISVTX)))
        return QStringLiteral("The folder %1 may be written by other users (mode %2).").arg(quoted(folder), modeText(info));
    return {};
}

} // namespace

QString folderRefusal(const QString& documentsFolder)
{
    const QString canonical = QFileInfo(documentsFolder).canonicalFilePath();
    if (canonical.isEmpty())
        return QStringLiteral("The folder %1 cannot be found.").arg(quoted(documentsFolder));
    // The folder listed and the data folder holding it: nobody else writes
    // there at all, sticky or not, since a document of theirs could be
    // the first one named like the application.
    if (QString refusal = refusalOf(canonical, false); !refusal.isEmpty())
        return refusal;
    const QString data = QFileInfo(canonical).absolutePath();
    if (QString refusal = refusalOf(data, false); !refusal.isEmpty())
        return refusal;
    // Whoever may change a folder above could swap the whole data folder.
    for (QString above = data; above != QLatin1String("/");) {
        above = QFileInfo(above).absolutePath();
        if (QString refusal = refusalOf(above, true); !refusal.isEmpty())
            return refusal;
    }
    return {};
}

namespace {

QString refusalOfEntry(int looked, const struct stat& info, const QString& item)
{
    if (looked != 0)
        return QStringLiteral("The document %1 cannot be read: %2.").arg(quoted(item), kx::systemErrorText(errno));
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("The document %1 is a link, so it is not taken by its name.").arg(quoted(item));
    if (info.st_uid != ::geteuid())
        return QStringLiteral("The document %1 is not your own (its owner is user %2), so it is not taken by its name.")
            .arg(quoted(item))
            .arg(info.st_uid);
    return {};
}

} // namespace

QString entryRefusal(const QString& item)
{
    struct stat info {};
    const int looked = ::lstat(QFile::encodeName(item).constData(), &info);
    return refusalOfEntry(looked, info, item);
}

QString entryRefusal(const kx::system::HeldFolder& folder, const QString& name)
{
    struct stat info {};
    const int looked = ::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW);
    return refusalOfEntry(looked, info, folder.path() + u'/' + name);
}

} // namespace DocumentByName
