// Menus popped up by code: a contextual menu and a menu shown within a view.
// The menu is the native menu of a base item (its children are the entries,
// a child with children a submenu). Showing it goes through a replaceable
// popper, which the interaction service (and tests) take over: it gets the
// QMenu and answers the QAction chosen, or nullptr when it was dismissed.
//
// A control or window's contextual click runs: ConstructContextualMenu(base,
// x, y) fills a fresh base item and answers whether to show it; the chosen
// item goes to ContextualMenuAction(item), and when that answers false to the
// menu commands (its own Action, then the responder chain), so a copy of a
// bar's item carries out the bar's command.
#pragma once

#include <QPoint>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace kx::ui {

class MenuItem;

class ContextualMenu {
public:
    // positioning: the action to place at the point, or nullptr to put the
    // menu's top left corner there.
    using Popper = std::function<QAction*(QMenu* menu, const QPoint& globalPosition, QAction* positioning)>;
    // Empty: QMenu::exec.
    static void setPopper(Popper popper);

    // Shows the base's entries at the point of the view (view coordinates,
    // y from the top); the entry with the positioning index (−1: none) is
    // placed at the point. The chosen item, searched into submenus, or
    // nullptr when nothing was chosen or the base has no entries.
    static MenuItem* popUp(MenuItem& base, QWidget* view, const QPoint& point, int positioningIndex = -1);
    // The item of the base's tree that an action stands for, or nullptr.
    static MenuItem* itemFor(MenuItem& base, const QAction* action);

    using Construct = std::function<bool(MenuItem& base, int x, int y)>;
    using Chosen = std::function<bool(MenuItem& item)>;
    // The contextual click at point of view. True when the menu was shown.
    static bool run(QWidget* view, const QPoint& point, const Construct& construct, const Chosen& chosen);

private:
    // popUp, for a contextual click (contextual) or a menu popped up by code.
    static MenuItem* show(MenuItem& base, QWidget* view, const QPoint& point, int positioningIndex, bool contextual);
};

} // namespace kx::ui
