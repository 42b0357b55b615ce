#include "shared/document/DocumentChannelNames.h"

#include "platform/foundation/UserDefaults.h"

namespace DocumentChannelNames {

bool useAppleNames()
{
    return kx::ns::UserDefaults::standard().boolForKey(QStringLiteral("channelDisplayInfo.useAppleNames"));
}

QString websiteChannelNameLong()
{
    return useAppleNames() ? QStringLiteral("Developer ID") : QStringLiteral("Website Deployment");
}

QString appStoreChannelNameLong()
{
    return useAppleNames() ? QStringLiteral("Apple Distribution") : QStringLiteral("Mac App Store Submission");
}

QString developerChannelNameLong()
{
    return useAppleNames() ? QStringLiteral("Apple Developer") : QStringLiteral("Development Release");
}

} // namespace DocumentChannelNames
