// The document window's native toolbar: "Process", a flexible space and
// "Help". The window hosts it through scriptEditorToolbarSlot, a control of
// its own table, so that the toolbar opens in the controls' order.
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/menus/Toolbar.h"

#include <functional>

class scriptEditorToolbar : public kx::ui::Toolbar {
public:
    scriptEditorToolbar();
};

// Attaches the toolbar to the window when it opens.
class scriptEditorToolbarSlot : public kx::ui::NonVisualControl {
public:
    explicit scriptEditorToolbarSlot(scriptEditorToolbar& toolbar) : m_toolbar(toolbar) {}
    scriptEditorToolbar& toolbar() const { return m_toolbar; }
    void Event_Open() override;

private:
    scriptEditorToolbar& m_toolbar;
};
