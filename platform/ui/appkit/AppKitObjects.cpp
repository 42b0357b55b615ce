/*
 * Passes one call on to the nine installers of the smaller classes. It keeps no record of having
 * run; the once-only guard is in install(), its caller in AppKitRuntime.cpp, so a new class's
 * installer belongs in this list.
 */
#include "platform/ui/appkit/AppKitObjects.h"

#include "platform/ui/appkit/NSAlert.h"
#include "platform/ui/appkit/NSAppearance.h"
#include "platform/ui/appkit/NSAttributedString.h"
#include "platform/ui/appkit/NSBox.h"
#include "platform/ui/appkit/NSCursor.h"
#include "platform/ui/appkit/NSDocumentController.h"
#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/appkit/NSSharingService.h"
#include "platform/ui/appkit/NSVisualEffectView.h"

namespace kx::ui::appkit {

void installObjectMessages()
{
    installAlertMessages();
    installAppearanceMessages();
    installAttributedStringMessages();
    installBoxMessages();
    installCursorMessages();
    installDocumentControllerMessages();
    installFontMessages();
    installSharingServiceMessages();
    installVisualEffectViewMessages();
}

} // namespace kx::ui::appkit
