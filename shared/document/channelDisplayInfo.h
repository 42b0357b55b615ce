// The display names of the three distribution channels (1 website, 2 App
// Store, 8 development): one table with the program's own names and the
// platform vendor's certificate names, short and long. Which column is shown
// is the user default "channelDisplayInfo.useAppleNames" of the program's
// standard domain, read at every call (absent reads as off). Both programs
// read the long names; the GUI adds the short names, the icons and the
// switch's setter (app/core/channels/channelDisplayInfo.h).
#pragma once

#include <QString>

namespace channelDisplayInfo {

// One channel's names.
struct names {
    const char* shortOwn;
    const char* shortApple;
    const char* longOwn;
    const char* longApple;
};
// The row of channel 1, 2 or 8 (any other value: the website's).
const names& namesOf(unsigned channel);

bool useAppleNames();
QString websiteChannelNameLong();   // channel 1
QString appStoreChannelNameLong();  // channel 2
QString developerChannelNameLong(); // channel 8

} // namespace channelDisplayInfo
