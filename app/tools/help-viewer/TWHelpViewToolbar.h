// The help viewer's compact toolbar: back and forward at the leading edge, a
// flexible space, the action button and the search field. The window puts its
// own controls into items 0, 2 and 3 when the toolbar opens.
#pragma once

#include "platform/ui/menus/Toolbar.h"

class TWHelpViewToolbar : public kx::ui::Toolbar {
public:
    TWHelpViewToolbar();
};
