// Where a private folder held open is now, seen from the folder it was made
// in (also held open): a run that removes its folder at the end must find it
// again if someone renamed it meanwhile, and must leave it alone where it
// cannot reach it by a name of its own.
#pragma once

#include "platform/core/BeneathRoot.h"

#include <QString>

namespace kx::archive {

struct FolderWhereabouts {
    // The folder's name in `parent` now: the name it was made under while
    // that still leads to it, else the name it was renamed to; empty once it
    // was moved out of `parent`.
    QString name;
    // Where it was moved to when it left `parent` (a path as the system
    // reports it); empty while it is in `parent`.
    QString movedTo;
};

// `folder` was made in `parent` under `name`.
FolderWhereabouts whereaboutsOf(const BeneathRoot& parent, const BeneathRoot& folder, const QString& name);

} // namespace kx::archive
