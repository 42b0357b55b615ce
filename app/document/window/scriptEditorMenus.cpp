// The items of the bar the window shows and their enabling; the bindings,
// enabling rules and commands are the menus part's (documentMenus).
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/document/window/documentMenus.h"

#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/MenuResponder.h"

scriptEditorV4RG2::barItems scriptEditorV4RG2::menuItems() const
{
    return barItems(menuBar());
}

// ---- enabling ----

void scriptEditorV4RG2::Event_EnableMenuItems()
{
    m_menus->enableItems();
    kx::ui::Window::Event_EnableMenuItems();
}
