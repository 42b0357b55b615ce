#include "platform/security/FolderListing.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

namespace kx::codesign {

QList<ListedItem> listFolder(const QString& folder)
{
    QList<ListedItem> items;
    const QByteArray native = QFile::encodeName(folder);
    DIR* listing = ::opendir(native.constData());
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

} // namespace kx::codesign
