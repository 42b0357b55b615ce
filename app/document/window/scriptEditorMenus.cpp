// The window's item accessors of the shared menu bar; its bindings, enabling
// rules and commands are the menus part's (documentMenus).
#include "app/document/window/scriptEditorV4RG2.h"

#include "app/document/window/documentMenus.h"

#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/MenuResponder.h"

// ---- item accessors ----

const std::vector<const char*>& scriptEditorV4RG2::barItems::names()
{
#define KX_DOCUMENT_BAR_ITEM_NAME(name) #name,
    static const std::vector<const char*> all{KX_DOCUMENT_BAR_ITEMS(KX_DOCUMENT_BAR_ITEM_NAME)};
#undef KX_DOCUMENT_BAR_ITEM_NAME
    return all;
}

kx::ui::MenuItem* scriptEditorV4RG2::barItems::find(const char* name) const
{
    return m_bar ? m_bar->findByName(QString::fromLatin1(name)) : nullptr;
}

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
