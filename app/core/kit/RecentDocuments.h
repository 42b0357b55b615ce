// The Open Recent submenu, built from the system's list of recent documents
// and kept up to date while the program runs: documents opened or saved go
// on top, a file moved to the Trash is taken out, Clear Menu (handled with
// the managed menus) empties both. Entries carry their path as tag and
// tooltip; path and name comparisons ignore letter case.
#pragma once

#include "platform/foundation/Class.h"

#include <QString>

namespace kx::ui {
class MenuItem;
}

namespace Tarnkit {

QString kMenuCaptionOpenRecent(const QString& language = {});
QString kMenuCaptionClear(const QString& language = {});

// Builds the submenu under the bar's Open Recent item, once, at start-up.
void makeOpenRecent(kx::ui::MenuItem* item);
// Notes a document (an NSDocument handle whose fileURL is set) with the
// system and puts its entry on top of the submenu, taking out the lowest
// entry of the same path. A document without a path changes nothing.
void NSDocumentAddToRecentItems(kx::ns::Handle document);
void NSDocument_addToRecentItems(kx::ns::Handle document);
// Takes the lowest entry with the path out of the submenu; the system's list
// stays. The empty path changes nothing.
void recentItemsMenuRemoveByPath(const QString& path);

} // namespace Tarnkit
