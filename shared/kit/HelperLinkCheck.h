// Whether the shared helper link (/Users/Shared/kxhelper) may be run. That
// folder is writable by every user of the machine, so another user could plant
// a link there or point one at a program of theirs: the link is only trusted
// when it and the file it leads to belong to this user or to root, the file is
// "kxhelper" inside an application's Contents/Helpers folder, neither the
// file nor its folder is writable by group or others, and no folder above
// them can be changed by another user.
#pragma once

#include "platform/core/Expected.h"

#include <QString>

namespace Tarnkit {

// The file the link at `linkPath` leads to, checked; the caller runs this path,
// never the link, which could be pointed elsewhere after the check. Otherwise
// why the link may not be run.
kx::Expected<QString> checkedSharedHelper(const QString& linkPath);
// Empty when the link at `linkPath` may be run; otherwise why not.
QString sharedHelperRefusal(const QString& linkPath);

} // namespace Tarnkit
