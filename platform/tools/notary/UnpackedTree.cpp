#include "platform/tools/notary/UnpackedTree.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/FileDescriptor.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kx::notary {

namespace {

using Descriptor = kx::FileDescriptor;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::uint32_t bigEndianWord(const unsigned char* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

// Thin and universal Mach-O by their first eight bytes.
bool isMachO(const unsigned char* head, ssize_t length)
{
    if (length < 4)
        return false;
    switch (bigEndianWord(head)) {
    case 0xcffaedfe:
    case 0xcefaedfe:
    case 0xfeedfacf:
    case 0xfeedface:
        return true;
    case 0xcafebabe:
        // Also a Java class file; its second word is a version, far above any slice count.
        return length >= 8 && bigEndianWord(head + 4) < 64;
    case 0xcafebabf:
        return true;
    default:
        return false;
    }
}

// A zip archive or a flat package by its first bytes, a UDIF disk image by
// its trailer.
bool isArchive(int file, const unsigned char* head, ssize_t length, off_t size)
{
    if (length >= 4 && (std::memcmp(head, "PK\x03\x04", 4) == 0 || std::memcmp(head, "PK\x05\x06", 4) == 0
                        || std::memcmp(head, "xar!", 4) == 0))
        return true;
    char trailer[4] = {};
    return size >= 512 && ::pread(file, trailer, sizeof trailer, size - 512) == ssize_t(sizeof trailer)
        && std::memcmp(trailer, "koly", 4) == 0;
}

// The folder `leaf` of `parent`, opened to its owner first: read, search and
// write, so it can be listed and later emptied.
Descriptor openFolder(int parent, const char* leaf, struct stat& status)
{
    if (::fstatat(parent, leaf, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
        return Descriptor();
    if ((status.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmodat(parent, leaf, (status.st_mode & 01777) | S_IRWXU, 0);
    Descriptor folder(::openat(parent, leaf, kFolderFlags));
    // What was opened must be what was looked at, not something put in its place.
    struct stat opened {};
    if (folder.get() < 0 || ::fstat(folder.get(), &opened) != 0 || opened.st_dev != status.st_dev
        || opened.st_ino != status.st_ino)
        return Descriptor();
    status = opened;
    return folder;
}

class TreeWalk {
public:
    explicit TreeWalk(QString root) : m_root(std::move(root)) {}

    UnpackedItems run()
    {
        const QFileInfo where(m_root);
        Descriptor parent(::open(QFile::encodeName(where.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat status {};
        Descriptor current = parent.get() < 0 ? Descriptor()
                                              : openFolder(parent.get(), QFile::encodeName(where.fileName()).constData(), status);
        if (current.get() < 0) {
            m_items.unreadable.append(QString());
            return std::move(m_items);
        }
        parent = Descriptor();
        m_levels.append(Level{QString(), list(current.get(), QString()), status.st_dev, status.st_ino});
        while (!m_levels.isEmpty()) {
            Level& level = m_levels.last();
            if (level.folders.isEmpty()) {
                m_levels.removeLast();
                if (m_levels.isEmpty())
                    break;
                current = climb(current.get(), m_levels.last());
                if (current.get() < 0) {
                    // The way back is gone: what was not walked yet is unread.
                    for (const Level& unfinished : std::as_const(m_levels))
                        for (const QByteArray& name : unfinished.folders)
                            m_items.unreadable.append(join(unfinished.path, QFile::decodeName(name)));
                    break;
                }
                continue;
            }
            const QByteArray name = level.folders.takeFirst();
            const QString path = join(level.path, QFile::decodeName(name));
            Descriptor child = openFolder(current.get(), name.constData(), status);
            if (child.get() < 0) {
                m_items.unreadable.append(path);
                continue;
            }
            current = std::move(child);
            QList<QByteArray> folders = list(current.get(), path);
            m_levels.append(Level{path, std::move(folders), status.st_dev, status.st_ino});
        }
        return std::move(m_items);
    }

private:
    struct Level {
        QString path;                 // relative to the root
        QList<QByteArray> folders;    // its folders not walked yet
        dev_t device = 0;
        ino_t inode = 0;
    };

    static QString join(const QString& path, const QString& name)
    {
        return path.isEmpty() ? name : path + QLatin1Char('/') + name;
    }

    // One folder's entries: its files looked at now, its folders returned
    // for the walk.
    QList<QByteArray> list(int folder, const QString& path)
    {
        QList<QByteArray> names;
        const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
        DIR* listing = copy < 0 ? nullptr : ::fdopendir(copy);
        if (!listing) {
            if (copy >= 0)
                ::close(copy);
            m_items.unreadable.append(path);
            return {};
        }
        errno = 0;
        while (const dirent* item = ::readdir(listing)) {
            if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
                names.append(QByteArray(item->d_name));
            errno = 0;
        }
        const bool complete = errno == 0;
        ::closedir(listing);
        if (!complete)
            m_items.unreadable.append(path);
        std::sort(names.begin(), names.end());
        QList<QByteArray> folders;
        for (const QByteArray& name : std::as_const(names)) {
            struct stat status {};
            if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                m_items.unreadable.append(join(path, QFile::decodeName(name)));
                continue;
            }
            if (S_ISDIR(status.st_mode))
                folders.append(name);
            else if (S_ISREG(status.st_mode))
                lookAtFile(folder, name, status, join(path, QFile::decodeName(name)));
        }
        return folders;
    }

    void lookAtFile(int folder, const QByteArray& name, const struct stat& status, const QString& path)
    {
        if (!(status.st_mode & S_IRUSR))
            ::fchmodat(folder, name.constData(), (status.st_mode & 01777) | S_IRUSR, 0);
        const Descriptor file(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        unsigned char head[8] = {};
        const ssize_t length = file.get() < 0 ? -1 : ::read(file.get(), head, sizeof head);
        if (length < 0) {
            m_items.unreadable.append(path);
            return;
        }
        m_items.bytes += std::uint64_t(std::max<off_t>(status.st_size, 0));
        const bool code = isMachO(head, length);
        if (!code && !isArchive(file.get(), head, length, status.st_size))
            return;
        // Code is judged by its path; one the system cannot open by path
        // cannot be judged, and is no less a part of what was submitted.
        if (QFile::encodeName(m_root).size() + 1 + QFile::encodeName(path).size() >= PATH_MAX)
            m_items.unreadable.append(path);
        else
            (code ? m_items.code : m_items.archives).append(path);
    }

    // The folder above, reached through ".." and checked to be the one the
    // walk came down from.
    static Descriptor climb(int folder, const Level& above)
    {
        Descriptor up(::openat(folder, "..", kFolderFlags));
        struct stat status {};
        if (up.get() < 0 || ::fstat(up.get(), &status) != 0 || status.st_dev != above.device || status.st_ino != above.inode)
            return Descriptor();
        return up;
    }

    QString m_root;
    UnpackedItems m_items;
    QList<Level> m_levels;
};

} // namespace

UnpackedItems openUpTree(const QString& root)
{
    return TreeWalk(root).run();
}

Expected<void> removeUnpackedTree(const QString& path)
{
    const QFileInfo where(path);
    auto parent = BeneathRoot::open(where.path());
    if (!parent)
        return unexpected(parent.error());
    return parent->removeAll(where.fileName());
}

} // namespace kx::notary
