#include "platform/security/FolderListing.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::codesign {

namespace {

// The items of the open listing of `native`, which is closed here.
QList<ListedItem> itemsOf(DIR* listing, const QByteArray& native)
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
            // Some file systems give no kind in their listings.
            struct stat info {};
            if (::lstat((native + '/' + name).constData(), &info) == 0)
                type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
        }
        items.append({QFile::decodeName(name), type == DT_LNK, type == DT_DIR});
    }
    ::closedir(listing);
    return items;
}

} // namespace

QList<ListedItem> listFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    return itemsOf(::opendir(native.constData()), native);
}

QList<ListedItem> listFolder(const QString& folder, int& held)
{
    held = -1;
    const QByteArray native = QFile::encodeName(folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return {};
    }
    held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    return itemsOf(listing, native);
}

} // namespace kx::codesign
