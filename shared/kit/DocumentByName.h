// The search of the data folder's "Documents" by an application's name takes
// a document on the strength of its name alone, so it takes only what nobody
// else could have put or swapped there: the Documents folder and its data
// folder are the user's (or root's) and closed to others, no folder above
// them lets another user rename them away, and the document itself is the
// user's own and no link.
#pragma once

#include "platform/system/HeldFolder.h"

#include <QString>

namespace DocumentByName {

// Empty when the documents in `documentsFolder` may be found by name;
// otherwise why not, naming the folder that others may change.
QString folderRefusal(const QString& documentsFolder);

// Empty when `item`, an entry of a folder that passed `folderRefusal`, may be
// taken; otherwise why not.
QString entryRefusal(const QString& item);
// The same for the entry `name` of the held folder that passed, looked at
// beneath its descriptor rather than by its path again.
QString entryRefusal(const kx::system::HeldFolder& folder, const QString& name);

} // namespace DocumentByName
