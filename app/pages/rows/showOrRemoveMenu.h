#pragma once

#include <QString>

class QWidget;

// The hosted rows' contextual menu at the pointer: "Show in Finder" (when
// offered) and a destructive "Remove". Answers the chosen item's tag, "sif"
// or "rem", or an empty text when nothing was chosen.
QString showOrRemoveMenu(QWidget* anchor, bool offerShowInFinder);
