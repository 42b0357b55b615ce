#include "app/controls/wrappers/TWPushButton.h"

#include "app/core/kit/ControlHelpers.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NativeButton.h"

TWPushButton::TWPushButton()
{
    kx::ui::Control::Open.seal();
}

void TWPushButton::Event_Open()
{
    kx::ui::appkit::installButtonMessages();
    if (controlSize != 0)
        Tarnkit::controlSize(*this, int(controlSize));
    if (border == Tarnkit::borderless)
        setBordered(false);
    else if (border == Tarnkit::borderOnHover)
        setShowsBorderOnlyWhileMouseInside(true);
    if (destructive && kx::ns::respondsToSelector(handle(), "setHasDestructiveAction:"))
        kx::ns::sendMessage(handle(), "setHasDestructiveAction:", {true});
    Open.raise(*this);
}
