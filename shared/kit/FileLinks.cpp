#include "shared/kit/FileLinks.h"

#include "platform/core/CLocale.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/NativeWorkspace.h"

#include "platform/system/AliasFile.h"
#include "platform/foundation/Error.h"
#include "platform/system/UniformTypes.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarnkit {

namespace {

QString systemDescription(const QString& what, const QString& name, int error)
{
    return QStringLiteral("%1 \u201C%2\u201D couldn\u2019t be made: %3")
        .arg(what, name, kx::systemErrorText(error));
}

} // namespace

bool createAlias(const kx::FileItem& alias, const kx::FileItem& target, quint64 options, QString& error)
{
    requireItem(alias, "Tarnkit.createAlias");
    requireItem(target, "Tarnkit.createAlias");
    // Our alias format has no variants, so the options only travel along.
    options = setBit(options, kBookmarkSuitableForAlias, true);
    (void)options;
    if (!target.exists()) {
        error = kx::ns::Error::noSuchFileDescription(target.name());
        return false;
    }
    const auto made = kx::system::AliasFile::create(alias.nativePath(), target.nativePath());
    if (!made) {
        error = made.error();
        return false;
    }
    return true;
}

namespace {

// One level of a hard-linked copy: folders are made anew (a folder cannot be
// hard-linked), files are linked, symbolic links are made again with their
// exact text (a link to a link would follow it on some systems). Returns the
// errno of the first failure and the path it concerns, 0 on success.
int linkTree(const QByteArray& from, const QByteArray& to, QByteArray& failedPath)
{
    struct stat info {};
    if (::lstat(from.constData(), &info) != 0) {
        failedPath = from;
        return errno;
    }
    if (S_ISLNK(info.st_mode)) {
        QByteArray text(qsizetype(info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(from.constData(), text.data(), size_t(text.size()));
        if (length < 0) {
            failedPath = from;
            return errno;
        }
        text.truncate(length);
        if (::symlink(text.constData(), to.constData()) != 0) {
            failedPath = to;
            return errno;
        }
        return 0;
    }
    if (!S_ISDIR(info.st_mode)) {
        if (::link(from.constData(), to.constData()) != 0) {
            failedPath = to;
            return errno;
        }
        return 0;
    }
    // The copy must take its entries even when the source folder is read-only
    // (0555 is common in bundles copied from read-only media): it is made
    // writable to its owner while it is filled and gets the source's mode after.
    if (::mkdir(to.constData(), (info.st_mode & 07777) | S_IRWXU) != 0) {
        failedPath = to;
        return errno;
    }
    DIR* folder = ::opendir(from.constData());
    if (!folder) {
        failedPath = from;
        return errno;
    }
    int failure = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        failure = linkTree(from + '/' + name, to + '/' + name, failedPath);
        if (failure != 0)
            break;
    }
    ::closedir(folder);
    // The source's mode, also undoing the process's umask. A half-made copy
    // stays writable so that it can be removed.
    if (failure == 0 && ::chmod(to.constData(), info.st_mode & 07777) != 0) {
        failedPath = to;
        return errno;
    }
    return failure;
}

// Gives the owner write access to every folder of a linked copy, depth first;
// files and links are left alone, since their inodes are the source's.
void openFolders(const QByteArray& path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    if ((info.st_mode & S_IRWXU) != S_IRWXU)
        ::chmod(path.constData(), (info.st_mode & 07777) | S_IRWXU);
    DIR* folder = ::opendir(path.constData());
    if (!folder)
        return;
    QList<QByteArray> names;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(folder);
    for (const QByteArray& name : names)
        openFolders(path + '/' + name);
}

} // namespace

bool createHardLink(const kx::FileItem& link, const kx::FileItem& existing, QString& error)
{
    requireItem(link, "Tarnkit.createHardLink");
    requireItem(existing, "Tarnkit.createHardLink");
    QByteArray failedPath;
    const int failure = linkTree(QFile::encodeName(existing.nativePath()), QFile::encodeName(link.nativePath()),
                                 failedPath);
    if (failure != 0) {
        error = systemDescription(QStringLiteral("The link"), QFileInfo(QFile::decodeName(failedPath)).fileName(),
                                  failure);
        return false;
    }
    return true;
}

void makeLinkedFoldersWritable(const kx::FileItem& copy)
{
    requireItem(copy, "Tarnkit.makeLinkedFoldersWritable");
    openFolders(QFile::encodeName(copy.nativePath()));
}

bool createSymbolicLink(const kx::FileItem& link, const QString& destination, QString& error)
{
    requireItem(link, "Tarnkit.createSymbolicLink");
    if (::symlink(QFile::encodeName(destination).constData(), QFile::encodeName(link.nativePath()).constData()) != 0) {
        error = systemDescription(QStringLiteral("The symbolic link"), link.name(), errno);
        return false;
    }
    return true;
}

QString resolvedAliasPath(const kx::FileItem& item)
{
    requireItem(item, "Tarnkit.resolvedAliasPath");
    const QString path = item.nativePath();
    const QString type = AppKit::startedWorkspace("Tarnkit.resolvedAliasPath").typeOfFile(path);
    if (kx::system::uti::conformsTo(type, QStringLiteral("public.symlink")))
        return QFileInfo(path).canonicalFilePath();
    if (kx::system::AliasFile::isAlias(path)) {
        const auto target = kx::system::AliasFile::resolve(path);
        return target ? target.value() : QString();
    }
    // Not an alias: the item stands for itself, as long as it is there.
    return QFileInfo::exists(path) ? path : QString();
}

kx::FileItem resolvedAlias(const kx::FileItem& item)
{
    requireItem(item, "Tarnkit.resolvedAlias");
    return kx::FileItem::resolvingAlias(item.nativePath());
}

} // namespace Tarnkit
