// Taking over a run of the helper that the GUI did not start: the window of
// the application's document shows the helper's log, a progress header and a
// finished wrap row, gets its source application, and starts the packing jobs
// the document asks for, as if the GUI had run the wrap itself.
#pragma once

#include "app/shell/URLValueTable.h"

#include <QString>

namespace HelperHandBack {

// False (window untouched) with the reason in `errorText` when the run cannot
// be taken over. "continue", "useDocument" and "originalApp" must be absolute
// paths; a relative one counts as not found.
bool continueProcessingFromHelper(const URLValueTable& values, QString& errorText);

// Whether "test" reads as true: "1", "yes", "true" (letter case ignored).
bool readsAsTrue(const QString& text);

} // namespace HelperHandBack
