// What a folder holds, for the fuzz targets that check an extraction or a
// save wrote only where it may: every item below the folder (links listed,
// never followed) with its kind, size, mode, link target and, for a file, a
// digest of its bytes, sorted.
#pragma once

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace kxfuzz {

// Items inside the folders `except` (and those folders themselves) are left out.
inline QStringList treeListing(const QString& folder, const QStringList& except = {})
{
    QStringList items;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const auto inside = [&path](const QString& left) { return path == left || path.startsWith(left + QLatin1Char('/')); };
        if (std::any_of(except.cbegin(), except.cend(), inside))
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
        } else if (S_ISREG(info.st_mode)) {
            // Bytes written over a file of the same size change only this.
            QFile file(path);
            item += file.open(QIODevice::ReadOnly)
                ? QLatin1Char(' ') + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex())
                : QStringLiteral(" unreadable");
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
