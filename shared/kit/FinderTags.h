// Finder tags of a file, kept as the system keeps them: a binary property list
// of tag names in the attribute "com.apple.metadata:_kMDItemUserTags".
#pragma once

#include "platform/core/FileItem.h"

#include <QString>
#include <QStringList>

namespace Tarnkit {

inline constexpr const char* kUserTagsAttribute = "com.apple.metadata:_kMDItemUserTags";

// Replaces every tag of the file with `names`, in order; an empty list removes
// them all. False with the reason in `error` when the tags could not be set.
// A none item raises kx::NilObjectException.
bool tagsSet(const kx::FileItem& file, const QStringList& names, QString& error);

} // namespace Tarnkit
