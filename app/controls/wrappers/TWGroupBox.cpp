#include "app/controls/wrappers/TWGroupBox.h"

#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"

bool TWGroupBox::visible() const
{
    return Tarnkit::alphaValue(*this) > 0;
}

void TWGroupBox::visible(bool value)
{
    if (!kx::ui::Control::visible())
        setVisible(true);
    const double alpha = value ? 1.0 : 0.0;
    // One alpha on the box's view takes its contents with it.
    if (Tarnkit::animationUse())
        Tarnkit::alphaValueAnimates(*this, alpha);
    else
        Tarnkit::alphaValue(*this, alpha);
}
