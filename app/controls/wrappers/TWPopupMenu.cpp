/*
 * Applies the menu's stored settings once, in Event_Open, and raises the class's own Open last, so
 * an owner's handler runs on a menu already set up.
 */
#include "app/controls/wrappers/TWPopupMenu.h"

#include "app/core/kit/ControlHelpers.h"

TWPopupMenu::TWPopupMenu()
{
    kx::ui::Control::Open.seal();
}

void TWPopupMenu::Event_Open()
{
    if (isDropDown)
        setPullsDown(true);
    if (controlStyle > 1)
        setBezelStyle(int(controlStyle));
    if (controlSize != 0)
        Tarnkit::controlSize(*this, int(controlSize));
    if (border == Tarnkit::borderless)
        setBordered(false);
    else if (border == Tarnkit::borderOnHover)
        setShowsBorderOnlyWhileMouseInside(true);
    Open.raise(*this);
}
