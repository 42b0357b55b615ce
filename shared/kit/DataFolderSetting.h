// Where the user put the GUI's data folder, as both programs read it: one key
// in the GUI's defaults domain, which the helper shares. The defaults' URL
// setter keeps a file URL as its path with the home folder abbreviated to
// "~"; older values are file URL texts.
#pragma once

#include "platform/foundation/Object.h"
#include "platform/foundation/Ref.h"

#include <QString>

namespace DataFolderSetting {

// The GUI's bundle identifier: its defaults domain (and its folder in
// Application Support).
inline const QString kDomain = QStringLiteral("com.tarnwell.kestrix4RG2");
inline const QString kKey = QStringLiteral("dataRepositryURL");

// The value as stored; nil when no folder was chosen.
kx::ns::Ref<kx::ns::Object> stored();
// A stored value read back as the URL getter does: a tilde path, an absolute
// path, a file URL text, an item or a URL object. Empty for anything else.
QString path(const kx::ns::Ref<kx::ns::Object>& stored);
// What the URL setter stores for a folder's path.
QString storedForm(const QString& path);

} // namespace DataFolderSetting
