/*
 * Decides whether the interface may animate and whether toolbar icons are in full colour, from the
 * shared workspace, two stored booleans and a system version flag. The system's wish is asked
 * first and wins, so the stored animation switch counts only while motion isn't reduced. No answer
 * is kept between calls.
 */
#include "app/core/kit/AnimationPreferences.h"

#include "platform/foundation/Runtime.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/NativeWorkspace.h"

namespace Tarnkit {

namespace {

const QString kAnimationDisabledKey = QStringLiteral("animationDisabledForThisApplication");
const QString kFullColorIconsKey = QStringLiteral("Tarnkit.fullColorIconsUse");

bool systemReducesMotion()
{
    // AppKit's own Workspace class stands in when the bridged shared instance is null.
    const kx::ns::Object* workspace = AppKit::NSWorkspace_sharedWorkspace();
    if (!workspace)
        workspace = AppKit::Workspace::sharedWorkspace();
    const QByteArray question = QByteArrayLiteral("accessibilityDisplayShouldReduceMotion");
    // The selector is probed before it is sent, so a workspace that doesn't answer it counts as
    // not reducing motion.
    return kx::ns::respondsToSelector(workspace, question) && kx::ns::sendMessage(workspace, question).toBool();
}

} // namespace

bool animationUse()
{
    if (systemReducesMotion())
        return false;
    return !kx::ns::UserDefaults::standard().boolForKey(kAnimationDisabledKey);
}

bool animationDisabledSystemWise()
{
    return systemReducesMotion();
}

bool animationDisabledForApplication()
{
    return kx::ns::UserDefaults::standard().boolForKey(kAnimationDisabledKey);
}

void animationDisabledForApplication(bool disabled)
{
    kx::ns::UserDefaults& defaults = kx::ns::UserDefaults::standard();
    if (disabled)
        (void)defaults.setBool(true, kAnimationDisabledKey);
    else
        (void)defaults.removeObjectForKey(kAnimationDisabledKey);
}

bool fullColorIconsUsersChoice()
{
    return kx::ns::UserDefaults::standard().boolForKey(kFullColorIconsKey);
}

bool fullColorToolbarIconsShouldUse()
{
    if (!operatingSystemisAtLeastBigSur)
        return true;
    return kx::ns::UserDefaults::standard().boolForKey(kFullColorIconsKey);
}

} // namespace Tarnkit
