// A folder swapped for a link while the code under test is inside it: the
// fault hook that, the first time `operation` is asked for an item inside
// `folder`, moves the folder to `movedTo` and puts a link to `victim` at its
// name. `swapped` tells that both steps were done. All three paths lie in
// the test's own scratch folder.
#pragma once

#include "platform/core/FileItem.h"

#include <QDir>
#include <QFile>

namespace kxtest {

inline kx::FileItem::FaultHook swapForLinkOnFirst(const QString& operation, const QString& folder,
                                                   const QString& movedTo, const QString& victim, bool& swapped)
{
    return [=, &swapped](const QString& asked, const QString& path) {
        if (!swapped && asked == operation && path.startsWith(folder + u'/'))
            swapped = QDir().rename(folder, movedTo) && QFile::link(victim, folder);
        return 0;
    };
}

} // namespace kxtest
