// What a folder holds, for the fuzz targets that check an extraction or a
// save wrote only where it may: every item below the folder (links listed,
// never followed) with its kind, size, mode and link target, sorted.
#pragma once

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace kxfuzz {

// Items inside `except` (and `except` itself) are left out.
inline QStringList treeListing(const QString& folder, const QString& except = {})
{
    QStringList items;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!except.isEmpty() && (path == except || path.startsWith(except + QLatin1Char('/'))))
            continue;
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            items << path + QStringLiteral(" gone");
            continue;
        }
        QString item = path + QLatin1Char(' ') + QString::number(info.st_mode, 8) + QLatin1Char(' ')
                       + QString::number(S_ISDIR(info.st_mode) ? 0 : info.st_size);
        if (S_ISLNK(info.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
            item += QStringLiteral(" -> ") + QString::fromLocal8Bit(target, length > 0 ? length : 0);
        }
        items << item;
    }
    items.sort();
    return items;
}

// Whether anything below the folder carries a set-user-ID or set-group-ID bit.
inline bool holdsSetIdBits(const QString& folder)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat info {};
        if (::lstat(QFile::encodeName(it.next()).constData(), &info) == 0 && !S_ISLNK(info.st_mode)
            && (info.st_mode & (S_ISUID | S_ISGID)))
            return true;
    }
    return false;
}

} // namespace kxfuzz
