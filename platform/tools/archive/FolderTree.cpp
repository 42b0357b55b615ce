/*
 * Lists a tree depth first: addItem looks at one path, appends it to the shared list and then
 * calls itself for what a folder holds, so a folder stands in the list before its contents.
 * walkTree starts it with an empty relative path and hands the list over only when the whole walk
 * succeeded; the first lstat or readlink that fails ends it with that path and the system's
 * reason.
 */
#include "platform/tools/archive/FolderTree.h"

#include "platform/core/CLocale.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::archive {

namespace {

QString systemError() { return kx::systemErrorText(errno); }

Expected<bool> addItem(const QString& absolute, const QString& relative, QList<TreeItem>& items)
{
    const QByteArray native = QFile::encodeName(absolute);
    struct stat info {};
    // lstat looks at a link itself, so a link to a folder is stored as a link and never entered,
    // and a link back up the tree cannot make the walk endless.
    if (::lstat(native.constData(), &info) != 0)
        return unexpected(absolute + QStringLiteral(": ") + systemError());
    TreeItem item;
    item.relativePath = relative;
    item.absolutePath = absolute;
    item.mode = std::uint32_t(info.st_mode) & 07777;
    item.modified = info.st_mtim.tv_sec;
    if (S_ISDIR(info.st_mode)) {
        item.kind = TreeItem::Kind::Folder;
    } else if (S_ISREG(info.st_mode)) {
        item.kind = TreeItem::Kind::File;
        item.size = std::uint64_t(info.st_size);
    } else if (S_ISLNK(info.st_mode)) {
        item.kind = TreeItem::Kind::Link;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(native.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return unexpected(absolute + QStringLiteral(": ") + systemError());
        target.truncate(length);
        item.linkTarget = QFile::decodeName(target);
        item.size = std::uint64_t(length);
    } else {
        return true;
    }
    items.append(item);
    if (item.kind != TreeItem::Kind::Folder)
        return true;
    QList<QByteArray> names;
    for (const QString& name : QDir(absolute).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        names.append(QFile::encodeName(name));
    // Compared as encoded bytes, whatever the locale: "B" (0x42) comes before "a" (0x61).
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names) {
        const QString child = QFile::decodeName(name);
        const Expected<bool> added =
            addItem(absolute + QLatin1Char('/') + child, relative.isEmpty() ? child : relative + QLatin1Char('/') + child, items);
        if (!added)
            return added;
    }
    return true;
}

} // namespace

Expected<QList<TreeItem>> walkTree(const QString& root)
{
    QList<TreeItem> items;
    const Expected<bool> added = addItem(QDir::cleanPath(root), QString(), items);
    if (!added)
        return unexpected(added.error());
    return items;
}

} // namespace kx::archive
