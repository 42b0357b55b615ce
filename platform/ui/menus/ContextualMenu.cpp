/*
 * Shows a base item's native menu and turns the action picked back into an item of that base's
 * tree. Both popUp and run go through show, which uses the popper when one is set and the
 * interaction service otherwise. For a contextual click, run fills a new base first and afterwards
 * offers the chosen item to a callback, then to the menu commands.
 */
#include "platform/ui/menus/ContextualMenu.h"

#include "platform/ui/kernel/Application.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/MenuItem.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <memory>

namespace kx::ui {

namespace {

ContextualMenu::Popper& popper()
{
    static ContextualMenu::Popper p;
    return p;
}

} // namespace

void ContextualMenu::setPopper(Popper p)
{
    popper() = std::move(p);
}

MenuItem* ContextualMenu::itemFor(MenuItem& base, const QAction* action)
{
    MenuItem* item = MenuItem::fromAction(action);
    if (!item)
        return nullptr;
    // The walk starts at the parent, so the base itself is no match, and an item of another tree
    // ends at nullptr.
    for (const MenuItem* p = item->Parent(); p; p = p->Parent()) {
        if (p == &base)
            return item;
    }
    return nullptr;
}

MenuItem* ContextualMenu::popUp(MenuItem& base, QWidget* view, const QPoint& point, int positioningIndex)
{
    return show(base, view, point, positioningIndex, false);
}

MenuItem* ContextualMenu::show(MenuItem& base, QWidget* view, const QPoint& point, int positioningIndex, bool contextual)
{
    if (base.Count() == 0)
        return nullptr;
    // Holds a shared base while the menu is up; a base that no shared_ptr owns gives null here,
    // and the caller must keep it alive.
    std::shared_ptr<MenuItem> keep = base.weak_from_this().lock();
    QMenu* menu = base.menu();
    QAction* positioning = nullptr;
    if (MenuItem* entry = base.Item(positioningIndex))
        positioning = entry->action();
    // Without a view the point is taken as global already.
    const QPoint global = view ? view->mapToGlobal(point) : point;
    QAction* chosen = nullptr;
    if (popper()) {
        // What opening runs (alternates for Option) runs here too, however
        // the popper shows the menu.
        Q_EMIT menu->aboutToShow();
        chosen = popper()(menu, global, positioning);
    } else {
        // The menu's loop is a boundary of its own, as every modal loop is;
        // the service is told a contextual menu from a plain one, and its view.
        Application::runModal([&] {
            if (contextual && view)
                chosen = Interaction::current()->popUpContextMenu(menu, view, point);
            else
                chosen = Interaction::current()->popUpMenu(menu, nullptr, global, positioning);
        });
    }
    return itemFor(base, chosen);
}

bool ContextualMenu::run(QWidget* view, const QPoint& point, const Construct& construct, const Chosen& chosen)
{
    const std::shared_ptr<MenuItem> base = MenuItem::create();
    if (!construct || !construct(*base, point.x(), point.y()))
        return false;
    if (base->Count() == 0)
        return false;
    MenuItem* item = show(*base, view, point, -1, true);
    // A menu dismissed without a choice was still shown, so the answer is true.
    if (!item)
        return true;
    // Keeps the item alive through the callback, even if that takes it out of the menu.
    std::shared_ptr<MenuItem> keep = item->shared_from_this();
    if (!(chosen && chosen(*item)))
        dispatchMenuCommand(*item);
    return true;
}

} // namespace kx::ui
