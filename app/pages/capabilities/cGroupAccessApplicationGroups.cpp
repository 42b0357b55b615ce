/*
 * Sets up the page for the application groups key by passing accessGroupsPage its texts and key;
 * the icon is a function, so its picture is looked up when called.
 */
#include "app/pages/capabilities/cGroupAccessApplicationGroups.h"

#include "app/core/appkit/AppKitImages.h"

cGroupAccessApplicationGroups::cGroupAccessApplicationGroups()
    : accessGroupsPage({.title = QStringLiteral("Application Groups"),
                        .identifier = QStringLiteral("accessApplicationGroups"),
                        .icon = [] { return AppKit::NSImage_withName(QStringLiteral("NSImageNameUserGroup")); },
                        .key = QStringLiteral("com.apple.security.application-groups"),
                        .displayName = QStringLiteral("Application Group")})
{
}
