// The long display names of the distribution channels. Whether the platform
// vendor's own names are shown is the user default
// "channelDisplayInfo.useAppleNames" of the program's standard domain, read at
// every call (absent reads as off); the identity selector writes it.
#pragma once

#include <QString>

namespace DocumentChannelNames {

bool useAppleNames();
QString websiteChannelNameLong();   // channel 1
QString appStoreChannelNameLong();  // channel 2
QString developerChannelNameLong(); // channel 8

} // namespace DocumentChannelNames
