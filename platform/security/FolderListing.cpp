#include "platform/security/FolderListing.h"

#include "platform/core/ReadingOpen.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::codesign {

namespace {

// The items of the open listing, which is closed here. `folder` is its
// descriptor, or -1 when the listing was opened by the path `native`: some
// file systems give no kind in their listings, and the item's status is read.
// `beneath` gives the native names and the plain-file test too.
QList<ListedItem> itemsOf(DIR* listing, int folder, const QByteArray& native, bool beneath)
{
    QList<ListedItem> items;
    if (!listing)
        return items;
    while (const dirent* item = ::readdir(listing)) {
        const char* name = item->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        unsigned char type = item->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            const int status = folder >= 0 ? ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW)
                                           : ::lstat((native + '/' + name).constData(), &info);
            if (status == 0)
                type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_FIFO;
            else
                type = DT_REG;   // opened as a file, whose failure to open says it is unreadable
        }
        ListedItem listed{QFile::decodeName(name), type == DT_LNK, type == DT_DIR};
        if (beneath) {
            listed.native = QByteArray(name);
            listed.regular = type == DT_REG || type == DT_LNK || type == DT_DIR;
        }
        items.append(std::move(listed));
    }
    ::closedir(listing);
    return items;
}

// A listing of the open folder `fd`, which it then owns; nothing (and `fd`
// closed) when it cannot be had.
DIR* listingOf(int fd)
{
    if (fd < 0)
        return nullptr;
    DIR* listing = ::fdopendir(fd);
    if (!listing)
        ::close(fd);
    return listing;
}

} // namespace

QList<ListedItem> listFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    return itemsOf(listingOf(openToRead(AT_FDCWD, native.constData(), O_DIRECTORY)), -1, native, false);
}

QList<ListedItem> listFolder(const QString& folder, int& held)
{
    held = -1;
    const QByteArray native = QFile::encodeName(folder);
    const int fd = openToRead(AT_FDCWD, native.constData(), O_DIRECTORY);
    DIR* listing = listingOf(fd);
    if (listing)
        held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return itemsOf(listing, -1, native, false);
}

HeldFolder::~HeldFolder()
{
    ::close(m_fd);
    --m_count;
}

Held holdFolder(int parent, const QByteArray& name, int flags, std::atomic<int>& count, int most)
{
    if (count.load() >= most)
        return nullptr;
    const int fd = openToRead(parent, name.constData(), O_DIRECTORY | flags);
    return fd < 0 ? nullptr : std::make_shared<const HeldFolder>(fd, count);
}

QList<ListedItem> listFolder(const HeldFolder& folder)
{
    // The listing reads through a copy of the descriptor: the folder stays
    // held after the listing is closed.
    return itemsOf(listingOf(::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0)), folder.fd(), QByteArray(), true);
}

} // namespace kx::codesign
