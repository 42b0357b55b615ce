// The icon editor window's toolbar: View, a flexible space, Zoom and
// Background; the window puts its segmented buttons into items 0, 2 and 3.
#pragma once

#include "platform/ui/menus/Toolbar.h"

class iconEditorToolbar : public kx::ui::Toolbar {
public:
    iconEditorToolbar();

    kx::ui::ToolbarButton* viewButton = nullptr;
    kx::ui::ToolbarButton* ToolItem2 = nullptr;
    kx::ui::ToolbarButton* zoomButton = nullptr;
    kx::ui::ToolbarButton* ToolItem1 = nullptr;
};
