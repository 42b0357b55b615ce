#include "app/controls/wrappers/TWCheckBox.h"

#include "app/core/kit/ControlHelpers.h"

TWCheckBox::TWCheckBox()
{
    kx::ui::Control::Open.seal();
}

void TWCheckBox::Event_Open()
{
    if (controlSize != 0)
        Tarnkit::controlSize(*this, int(controlSize));
    Open.raise(*this);
}
