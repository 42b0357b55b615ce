// Finder tags of a file, kept as the system keeps them: a binary property list
// of tag names in the attribute "com.apple.metadata:_kMDItemUserTags".
#pragma once

#include "platform/core/FileItem.h"

#include <QString>
#include <QStringList>

namespace Tarnkit {

inline constexpr const char* kUserTagsAttribute = "com.apple.metadata:_kMDItemUserTags";

// Replaces every tag of `file` (its name beneath the held folder open at
// `folder`; the path names it in messages) with `names`, in order; an empty
// list removes them all. The item is opened without following a link and
// tagged through that descriptor, so a link at its name is refused and a
// folder on the way swapped after the hold is never tagged through. False
// with the reason in `error` when the tags could not be set. A none item
// raises kx::NilObjectException.
bool tagsSetIn(int folder, const kx::FileItem& file, const QStringList& names, QString& error);
// The same for a file just made or chosen: its folder held now.
bool tagsSet(const kx::FileItem& file, const QStringList& names, QString& error);

} // namespace Tarnkit
