/*
 * Keeps a list of the menus now showing so that one key event reaches them all. Showing adds a
 * menu, hiding or destruction removes it, and the Alt handlers walk the list and ask each menu's
 * owner to switch its alternates. Colouring is separate: it alters the style option from which an
 * item is drawn.
 */
#include "platform/ui/menus/NativeMenu.h"

#include "platform/ui/menus/MenuItem.h"

#include <QKeyEvent>
#include <QList>
#include <QStyleOptionMenuItem>

namespace kx::ui {

namespace {

QList<NativeMenu*>& openMenus()
{
    static QList<NativeMenu*> menus;
    return menus;
}

} // namespace

NativeMenu::NativeMenu(MenuItem* owner) : m_owner(owner)
{
    setToolTipsVisible(true);
}

NativeMenu::~NativeMenu()
{
    // A menu destroyed while showing no longer gets its own hideEvent, since the base destructor
    // cannot reach this class's overrides.
    openMenus().removeAll(this);
}

void NativeMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    const MenuItem* item = MenuItem::fromAction(action);
    if (!item || !item->titleColor().isValid())
        return;
    // The disabled group is left alone, so a disabled item keeps its usual colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            option->palette.setColor(group, role, item->titleColor());
    }
}

void NativeMenu::optionChanged(bool down)
{
    // Every open menu of the path follows the key, not only the one that
    // has the keyboard.
    const QList<NativeMenu*> menus = openMenus();
    // The loop walks a copy, since showing or hiding a menu meanwhile would change the shared
    // list.
    for (NativeMenu* menu : menus) {
        if (menu->m_owner)
            menu->m_owner->showAlternates(down);
    }
}

void NativeMenu::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt) {
        // Alt alone would close the menu in this style; here it shows the
        // alternates, as Option does.
        optionChanged(true);
        event->accept();
        return;
    }
    QMenu::keyPressEvent(event);
}

void NativeMenu::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt) {
        optionChanged(false);
        event->accept();
        return;
    }
    QMenu::keyReleaseEvent(event);
}

void NativeMenu::showEvent(QShowEvent* event)
{
    if (!openMenus().contains(this))
        openMenus().append(this);
    QMenu::showEvent(event);
}

void NativeMenu::hideEvent(QHideEvent* event)
{
    openMenus().removeAll(this);
    QMenu::hideEvent(event);
}

} // namespace kx::ui
