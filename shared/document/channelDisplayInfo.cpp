/*
 * Turns a channel number into its row of fixed names and picks the own or the vendor's long name
 * by a user default. Nothing is cached, so a changed default shows at the next call.
 */
#include "shared/document/channelDisplayInfo.h"

#include "platform/foundation/UserDefaults.h"

namespace channelDisplayInfo {

namespace {

// With the vendor's names the short and the long name are the same text.
const names kWebsite{"Website Release", "Developer ID", "Website Deployment", "Developer ID"};
const names kAppStore{"Mac App Store", "Apple Distribution", "Mac App Store Submission", "Apple Distribution"};
const names kDevelopment{"Development", "Apple Developer", "Development Release", "Apple Developer"};

QString longName(unsigned channel)
{
    const names& row = namesOf(channel);
    // The table lives as long as the program, so the row can be held by reference; its texts are
    // plain ASCII, which Latin-1 decoding keeps unchanged.
    return QString::fromLatin1(useAppleNames() ? row.longApple : row.longOwn);
}

} // namespace

const names& namesOf(unsigned channel)
{
    switch (channel) {
    case 2: return kAppStore;
    case 8: return kDevelopment;
    default: return kWebsite;
    }
}

bool useAppleNames()
{
    return kx::ns::UserDefaults::standard().boolForKey(QStringLiteral("channelDisplayInfo.useAppleNames"));
}

QString websiteChannelNameLong()
{
    return longName(1);
}

QString appStoreChannelNameLong()
{
    return longName(2);
}

QString developerChannelNameLong()
{
    return longName(8);
}

} // namespace channelDisplayInfo
