// The GUI's half of the channel names and icons: the short names, the
// switch's setter (which announces the change) and the channel icons. The
// names come from the one table of shared/document/channelDisplayInfo.h; the
// module keeps nothing between calls, so a changed setting shows at the next
// call. Main thread only.
#pragma once

#include "shared/document/channelDisplayInfo.h"

#include <QString>

namespace kx::ns {
class Object;
}

namespace channelDisplayInfo {

inline const QString kUseAppleNamesChanged = QStringLiteral("identitySelectorV14.useChannelAppleNames-changed");

QString websiteChannelNameShort();
QString appStoreChannelNameShort();
QString developerChannelNameShort();

// Stores the switch and posts kUseAppleNamesChanged, only when it changes.
void setUseAppleNames(bool on);

// The channel's icon: with full-colour icons chosen the default browser's,
// the App Store application's or the computer image; otherwise (or when that
// application is not found) the channel's symbol, else its classic image.
// Not owned by the caller (retain to keep); null when nothing was found.
kx::ns::Object* websiteChannelIcon();
kx::ns::Object* appStoreChannelIcon();
kx::ns::Object* developerChannelIcon();

} // namespace channelDisplayInfo
