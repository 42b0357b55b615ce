/*
 * Supplies the texts, key and icon that make the common accessGroupsPage the keychain groups page;
 * the icon is found by an application's bundle identifier when the function is called.
 */
#include "app/pages/capabilities/cGroupAccessKeychainGroups.h"

#include "app/core/appkit/AppKitImages.h"

cGroupAccessKeychainGroups::cGroupAccessKeychainGroups()
    : accessGroupsPage(
          {.title = QStringLiteral("Keychain Access Groups"),
           .identifier = QStringLiteral("accessKeychainGroups"),
           // Without the application: the generic classic icon and a log line.
           .icon = [] { return AppKit::NSImage_withBundleIdentifier(QStringLiteral("com.apple.keychainaccess")); },
           .key = QStringLiteral("keychain-access-groups"),
           .displayName = QStringLiteral("Keychain Access Groups")})
{
}
