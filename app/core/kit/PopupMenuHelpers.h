// Helpers that reach through a pop-up menu control to the native items of its
// rows (title, tooltip, image, enabled state, the destructive and section-
// header looks), select a row by its tag, and work out the font size the
// popup really uses; and two that pop a tree of menu items up inside any
// control and hand back the item the user chose. Rows are counted from 0; an
// index that names no row changes nothing.
#pragma once

#include "platform/core/Variant.h"
#include "platform/foundation/Class.h"

#include <QString>

namespace kx::ui {
class Control;
class MenuItem;
class PopupMenu;
}

namespace Tarnkit {

// Assigning: the row's title, tooltip, image (an NSImage handle) and state.
void item(kx::ui::PopupMenu& popup, int row, const QString& text);
void rowHelpTag(kx::ui::PopupMenu& popup, int row, const QString& text);
void rowNSImage(kx::ui::PopupMenu& popup, int row, kx::ns::Handle image);
// Disabling a row first turns the menu's automatic enabling off (it would
// offer the row all the same); enabling leaves that setting alone.
void rowEnabled(kx::ui::PopupMenu& popup, int row, bool enabled);

// The popup's font size in points; a size of 0 is the system size of its font.
double fontSizeActual(const kx::ui::PopupMenu& popup);
// The looks of the menu helpers, at the popup's size (the header one larger).
void markAsDestructive(kx::ui::PopupMenu& popup, int row);
void markAsSectionHeader(kx::ui::PopupMenu& popup, int row);

// Selects the first row whose tag equals the value; logs an empty popup and
// a tag no row has, and leaves the selection alone then.
void selectViaTag(kx::ui::PopupMenu& popup, const kx::Variant& value);

// Pops the root's children up in the control at (x, y), its top left corner
// or, with a positioning index of 0 or more, that child placed there. The
// chosen item, searched into submenus; nullptr when dismissed or empty.
kx::ui::MenuItem* popUpWithinView(kx::ui::MenuItem& root, double x, double y, kx::ui::Control& control, int positioningIndex);
// The item the root's menu (and its submenus) last highlighted, or nullptr.
kx::ui::MenuItem* popUpUsingThemeMenuItemFinder(kx::ui::MenuItem& root);

} // namespace Tarnkit
