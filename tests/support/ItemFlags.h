// A fixture's lock, modification date, hidden extension, folders and removals,
// made as the program makes them:
// beneath the item's folder, held for the call (FileItem's held forms). A
// fixture names its items by path inside the test's own scratch folder.
#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/FileItem.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace kxtest {

template <typename Act>
bool actBeneathParent(kx::FileItem item, Act act)
{
    const int folder = ::open(QFile::encodeName(item.parent().nativePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool done = act(item, folder);
    ::close(folder);
    return done;
}

inline bool setLocked(const kx::FileItem& item, bool locked)
{
    return actBeneathParent(item, [locked](kx::FileItem& at, int folder) { return at.setLockedIn(folder, locked); });
}

inline bool setModificationDate(const kx::FileItem& item, const kx::DateTime& date)
{
    return actBeneathParent(item, [&date](kx::FileItem& at, int folder) { return at.setModificationDateIn(folder, date); });
}

inline bool setExtensionHidden(const kx::FileItem& item, bool hidden)
{
    return actBeneathParent(item, [hidden](kx::FileItem& at, int folder) { return at.setExtensionHiddenIn(folder, hidden); });
}

inline bool createFolder(const kx::FileItem& item)
{
    return actBeneathParent(item, [](kx::FileItem& at, int folder) { return at.createFolderIn(folder); });
}

inline bool remove(const kx::FileItem& item)
{
    return actBeneathParent(item, [](kx::FileItem& at, int folder) { return at.removeIn(folder); });
}

} // namespace kxtest
