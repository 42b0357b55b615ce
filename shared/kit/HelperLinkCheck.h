// Whether the shared helper link (/Users/Shared/kxhelper) may be run. That
// folder is writable by every user of the machine, so another user could plant
// a link there or point one at a program of theirs: the link is only trusted
// when it and the file it leads to belong to this user or to root, the file is
// "kxhelper" inside an application's Contents/Helpers folder, and neither the
// file nor its folder is writable by group or others.
#pragma once

#include <QString>

namespace Tarnkit {

// Empty when the link at `linkPath` may be run; otherwise why not.
QString sharedHelperRefusal(const QString& linkPath);

} // namespace Tarnkit
