#include "shared/kit/FileLinks.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"
#include "shared/kit/BitMasks.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/NativeWorkspace.h"

#include "platform/system/AliasFile.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnWrite.h"
#include "platform/foundation/Error.h"
#include "platform/system/UniformTypes.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarnkit {

namespace {

QString notMade(const QString& what, const QString& name, const QString& reason)
{
    return QStringLiteral("%1 \u201C%2\u201D couldn\u2019t be made: %3").arg(what, name, reason);
}

QString systemDescription(const QString& what, const QString& name, int error)
{
    return notMade(what, name, kx::systemErrorText(error));
}

} // namespace

bool createAliasIn(const kx::system::HeldFolder& folder, const QString& name, const kx::FileItem& target, quint64 options,
                   QString& error)
{
    requireItem(target, "Tarnkit.createAliasIn");
    // Our alias format has no variants, so the options only travel along.
    options = setBit(options, kBookmarkSuitableForAlias, true);
    (void)options;
    if (!target.exists()) {
        error = kx::ns::Error::noSuchFileDescription(target.name());
        return false;
    }
    const auto contents = kx::system::AliasFile::contentsFor(target.nativePath());
    const auto made = contents ? kx::BeneathRoot::replaceFileIn(folder.descriptor(), name, *contents)
                               : kx::Expected<void>(kx::unexpected(contents.error()));
    if (!made) {
        error = QStringLiteral("Cannot write the alias \"%1/%2\": %3").arg(folder.path(), name, made.error());
        return false;
    }
    return true;
}

namespace {

// One level of a hard-linked copy, made at `name` beneath the held folder
// `into`: folders are made anew (a folder cannot be hard-linked) and held as
// they are filled, files are linked, symbolic links are made again with
// their exact text (a link to a link would follow it on some systems).
// Returns the errno of the first failure and the name it concerns, 0 on
// success.
int linkTree(const QByteArray& from, const kx::system::HeldFolder& into, const QString& name, QString& failedName)
{
    const auto failed = [&](int error, const QString& what) {
        failedName = what;
        return error;
    };
    struct stat info {};
    if (::lstat(from.constData(), &info) != 0)
        return failed(errno, QFileInfo(QFile::decodeName(from)).fileName());
    if (S_ISLNK(info.st_mode)) {
        QByteArray text(qsizetype(info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(from.constData(), text.data(), size_t(text.size()));
        if (length < 0)
            return failed(errno, QFileInfo(QFile::decodeName(from)).fileName());
        text.truncate(length);
        const int error = kx::system::makeSymbolicLinkIn(into.descriptor(), name, QFile::decodeName(text));
        return error == 0 ? 0 : failed(error, name);
    }
    if (!S_ISDIR(info.st_mode)) {
        const int error = kx::system::makeHardLinkIn(into.descriptor(), name, QFile::decodeName(from));
        return error == 0 ? 0 : failed(error, name);
    }
    // The copy must take its entries even when the source folder is read-only
    // (0555 is common in bundles copied from read-only media): it is made
    // writable to its owner while it is filled and gets the source's mode after.
    if (const int error = kx::system::makeFolderIn(into.descriptor(), name, (info.st_mode & 07777) | S_IRWXU))
        return failed(error, name);
    errno = 0;
    const auto copy = kx::system::HeldFolder::openSubFolder(into, name);
    if (!copy)
        return failed(errno ? errno : EIO, name);
    DIR* folder = ::opendir(from.constData());
    if (!folder)
        return failed(errno, QFileInfo(QFile::decodeName(from)).fileName());
    int failure = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray entryName(entry->d_name);
        if (entryName == "." || entryName == "..")
            continue;
        failure = linkTree(from + '/' + entryName, *copy, QFile::decodeName(entryName), failedName);
        if (failure != 0)
            break;
    }
    ::closedir(folder);
    // The source's mode, also undoing the process's umask, on the folder
    // made. A half-made copy stays writable so that it can be removed.
    if (failure == 0 && ::fchmod(copy->descriptor(), info.st_mode & 07777) != 0)
        return failed(errno, name);
    return failure;
}

} // namespace

bool createHardLinkIn(const kx::system::HeldFolder& folder, const QString& name, const kx::FileItem& existing,
                      QString& error)
{
    requireItem(existing, "Tarnkit.createHardLinkIn");
    QString failedName;
    const int failure = linkTree(QFile::encodeName(existing.nativePath()), folder, name, failedName);
    if (failure != 0) {
        error = systemDescription(QStringLiteral("The link"), failedName, failure);
        return false;
    }
    return true;
}

bool createSymbolicLinkIn(const kx::system::HeldFolder& folder, const QString& name, const QString& destination,
                          QString& error)
{
    if (const int failure = kx::system::makeSymbolicLinkIn(folder.descriptor(), name, destination)) {
        error = systemDescription(QStringLiteral("The symbolic link"), name, failure);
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
