// The start view: what a new, empty document window shows over its whole
// content instead of the sidebar and the settings pages. Its drop target,
// open button and grid of recent documents come with their own parts; so
// far it is the bare view at its design size.
#pragma once

#include "platform/ui/controls/ContainerControl.h"

class splashScreen : public kx::ui::ContainerControl {
public:
    splashScreen();
};
