// The menu bar's standard behaviour that the framework's menus lack: the
// Window menu (Minimize, Zoom, Center, Bring All to Front, then the list of
// open windows), File > Close All shown in place of Close while Option is
// held, and the Open Recent submenu (RecentDocuments.h). The items served
// here carry the same two handlers, which act by the item's name, and the
// ones the builders register stay in managedMenuItems for the whole run.
//
// Also small helpers for any menu item: the last child, a tooltip, an image,
// and the destructive look (MenuLooks.h).
#pragma once

#include "platform/foundation/Class.h"

#include <QList>
#include <QString>

#include <memory>

namespace kx::ui {
class MenuItem;
}

namespace Tarnkit {

using kx::ui::MenuItem;

// ---- captions (empty language: the user's) ----
QString kMenuCaptionFileCloseAll(const QString& language = {});
QString kMenuCaptionWindowMenu(const QString& language = {});
QString kMenuCaptionWindowMinimize(const QString& language = {});
// The keys of Zoom and Center are spelled "Capton", as the tables have them.
QString kMenuCaptonWindowZoom(const QString& language = {});
QString kMenuCaptonWindowCenter(const QString& language = {});
QString kMenuCaptionWindowBringAllToFront(const QString& language = {});
// "<appName/> Help": the help viewer fills in the name.
QString kMenuCaptionAppNameHelp(const QString& language = {});

// ---- the managed items ----
// Registered items in the order registered; only ever grows.
QList<std::shared_ptr<MenuItem>>& managedMenuItems();
// The first registered item of that name (letter case ignored), or nullptr.
MenuItem* managedMenuItemNamed(const QString& name);

// The menu bar's Window menu becomes the managed one; `sizingItems` adds
// Minimize, Zoom and Center. Its submenu becomes the bar's windows menu.
void makeWindowMenu(MenuItem* item, bool sizingItems);
// The bar's Close All item (right after Close) becomes the managed one.
void makeCloseAll(MenuItem* item);

// The selection handler of every managed item; false for every name.
bool managedMenuitemAction(MenuItem& item);
// The validation handler: only ever enables (registered items start each
// validation disabled, their AutoEnable being off).
void managedMenuItemEnable(MenuItem& item);
// Both handlers on an item, and off it again.
void attachManagedHandlers(MenuItem& item, bool selection = true);
void detachManagedHandlers(MenuItem& item);

// ---- helpers on any menu item (a none item raises NilObjectException) ----
// The child appended last.
MenuItem* lastItem(MenuItem* item);
// Assigning: the native item's tooltip.
void helpTag(MenuItem* item, const QString& text);
// Assigning: the native item's image (an NSImage handle); 0 removes it.
void NSImage(MenuItem* item, kx::ns::Handle image);
// The destructive look at the standard menu font size.
void markAsDestructive(MenuItem* item);

} // namespace Tarnkit
