/*
 * Expands the shared item list into a table of names, built on the first call, and finds items by
 * those spellings; without a bar, find gives null.
 */
#include "app/document/window/documentBarItems.h"

#include "platform/ui/menus/MenuItem.h"

#include <QString>

const std::vector<const char*>& documentBarItems::names()
{
#define KX_DOCUMENT_BAR_ITEM_NAME(name) #name,
    static const std::vector<const char*> all{KX_DOCUMENT_BAR_ITEMS(KX_DOCUMENT_BAR_ITEM_NAME)};
#undef KX_DOCUMENT_BAR_ITEM_NAME
    return all;
}

kx::ui::MenuItem* documentBarItems::find(const char* name) const
{
    return m_bar ? m_bar->findByName(QString::fromLatin1(name)) : nullptr;
}

