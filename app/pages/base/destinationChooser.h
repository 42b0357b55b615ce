// Choosing a destination folder for a page's path field: a folder panel on
// the page's window, the folder check, a dialog about any concerns the check
// found, the field set to the folder (its pathChanged stores it), and one
// line in the window's log whatever the check found. The packing page and
// the General entry's destination page share it.
#pragma once

#include <QString>

class controlsHolder;
class pathField;

namespace destinationChooser {

// False when the user cancelled the panel or the concerns dialog: the field
// and the document keep what they had.
// The packing page's panel: action button "Select", starting in the stored
// folder when it exists, else the home folder.
bool choose(controlsHolder& page, pathField& field, const QString& storedPath);
// A folder panel with no title, prompt or start folder of the page's own.
bool chooseInSystemPanel(controlsHolder& page, pathField& field);

} // namespace destinationChooser
