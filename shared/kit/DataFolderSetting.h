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
// The seal the program writes beside the value when it stores one (the
// user's record key over the value's stored form), so that a value an
// archive planted or a hand edit made is told from the user's own choice.
inline const QString kSealKey = QStringLiteral("dataRepositryURLSeal");

// The value as stored, sealed or not; nil when no folder was chosen.
kx::ns::Ref<kx::ns::Object> stored();
// The value only when this user's program stored it (its seal holds);
// nil otherwise. What both programs follow.
kx::ns::Ref<kx::ns::Object> sealedStored();
// Whether `stored`, as it stands in the domain, carries a seal that holds.
bool isSealed(const kx::ns::Ref<kx::ns::Object>& stored);
// Stores `path` as the data folder, sealed; false when the seal cannot be
// made (the value then stands unsealed: it is not followed, and the GUI asks
// about it as about any folder it did not choose).
bool store(const QString& path);
// Seals the value as it stands (a value the user confirmed as chosen); false
// when there is none or no seal can be made.
bool sealStored();
// Removes the value and its seal.
void forget();
// A stored value read back as the URL getter does: a tilde path, an absolute
// path, a file URL text, an item or a URL object. Empty for anything else.
QString path(const kx::ns::Ref<kx::ns::Object>& stored);
// What the URL setter stores for a folder's path.
QString storedForm(const QString& path);

} // namespace DataFolderSetting
