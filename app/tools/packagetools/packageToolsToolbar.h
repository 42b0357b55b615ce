// The package tools window's toolbar: no commands of its own, only a
// placeholder between two flexible spaces, into which the window puts its
// page switcher so that the switcher sits centred.
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/menus/Toolbar.h"

class packageToolsToolbar : public kx::ui::Toolbar {
public:
    packageToolsToolbar();

    kx::ui::ToolbarButton* ToolItem1 = nullptr;
    kx::ui::ToolbarButton* ToolItem2 = nullptr;
    kx::ui::ToolbarButton* ToolItem3 = nullptr;
};

// Attaches the toolbar to its window when the window's controls open, so the
// toolbar exists before the window's own Open event puts the switcher in.
class packageToolsToolbarSlot : public kx::ui::NonVisualControl {
public:
    explicit packageToolsToolbarSlot(packageToolsToolbar& toolbar) : m_toolbar(toolbar) {}
    packageToolsToolbar& toolbar() const { return m_toolbar; }
    void Event_Open() override;

private:
    packageToolsToolbar& m_toolbar;
};
