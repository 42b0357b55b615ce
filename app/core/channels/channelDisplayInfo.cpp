#include "app/core/channels/channelDisplayInfo.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"

#include "shared/kit/NativeWorkspace.h"
#include "shared/kit/NotificationBus.h"

#include "platform/foundation/Runtime.h"
#include "platform/foundation/UserDefaults.h"

namespace channelDisplayInfo {

namespace {

QString shortName(unsigned channel)
{
    const names& row = namesOf(channel);
    return QString::fromLatin1(useAppleNames() ? row.shortApple : row.shortOwn);
}

// The workspace's icon of the application at a folder URL; null for none.
kx::ns::Object* iconOfApplication(const kx::ns::Url* application)
{
    if (!application)
        return nullptr;
    AppKit::Workspace* workspace = AppKit::Workspace::sharedWorkspace();
    if (!workspace)
        return nullptr;
    return kx::ns::objectFromValue(kx::ns::sendMessage(workspace, "iconForFile:", {application->path()}));
}

} // namespace

QString websiteChannelNameShort()
{
    return shortName(1);
}

QString appStoreChannelNameShort()
{
    return shortName(2);
}

QString developerChannelNameShort()
{
    return shortName(8);
}

void setUseAppleNames(bool on)
{
    if (on == useAppleNames())
        return;
    (void)kx::ns::UserDefaults::standard().setBool(on, QStringLiteral("channelDisplayInfo.useAppleNames"));
    twNotificationCenter::send(kUseAppleNamesChanged);
}

kx::ns::Object* websiteChannelIcon()
{
    if (Tarnkit::fullColorIconsUsersChoice())
        if (AppKit::Workspace* workspace = AppKit::Workspace::sharedWorkspace()) {
            const kx::ns::Ref<kx::ns::Url> page = kx::ns::Url::URLWithString(QStringLiteral("https://example.com/"));
            if (kx::ns::Object* icon = iconOfApplication(workspace->URLForApplicationToOpenURL(page.get()).get()))
                return icon;
        }
    return AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("safari"), QStringLiteral("web browser"),
                                                     QStringLiteral("NSToolbarSafari"));
}

kx::ns::Object* appStoreChannelIcon()
{
    if (Tarnkit::fullColorIconsUsersChoice())
        if (AppKit::Workspace* workspace = AppKit::Workspace::sharedWorkspace())
            if (kx::ns::Object* icon =
                    iconOfApplication(workspace->URLForApplicationWithBundleIdentifier(QStringLiteral("com.apple.AppStore")).get()))
                return icon;
    return AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("applelogo"), QStringLiteral("app Store?"),
                                                     QStringLiteral("NSApple"));
}

kx::ns::Object* developerChannelIcon()
{
    if (Tarnkit::fullColorIconsUsersChoice())
        return AppKit::NSImage_withName(QStringLiteral("NSImageNameComputer"));
    return AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("ladybug"), QStringLiteral("debugging"),
                                                     QStringLiteral("NSBug"));
}

} // namespace channelDisplayInfo
