// Choosing a destination folder for a page's path field: a folder panel on
// the page's window (action button "Select", starting in the stored folder
// when it exists, else the home folder), the folder check, a dialog about
// any concerns the check found, the field set to the folder (its pathChanged
// stores it), and one line in the window's log whatever the check found.
// The packing page and the General entry's destination page share it.
#pragma once

#include <QString>

class controlsHolder;
class pathField;

namespace destinationChooser {

// False when the user cancelled the panel or the concerns dialog: the field
// and the document keep what they had.
bool choose(controlsHolder& page, pathField& field, const QString& storedPath);

} // namespace destinationChooser
