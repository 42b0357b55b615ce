// Taking over a run of the helper that the GUI did not start: the window of
// the application's document shows the helper's log, a progress header and a
// finished wrap row, gets its source application, and starts the packing jobs
// the document asks for, as if the GUI had run the wrap itself.
#pragma once

#include "app/shell/URLValueTable.h"

#include "platform/core/FileItem.h"

#include <QString>

namespace HelperHandBack {

// Who stands behind a hand-back: a helper run (its one-time token came with
// the URL), or only the user's answer to a prompt about a URL that any local
// program could have sent. The latter shows the run in the document's window
// but never makes its application the document's source: that would stay for
// good, and the next wrap would sign whatever the sender named.
enum class Origin { helperRun, unvouched };

// False (window untouched) with the reason in `errorText` when the run cannot
// be taken over. "continue", "useDocument" and "originalApp" must be absolute
// paths; a relative one counts as not found.
bool continueProcessingFromHelper(const URLValueTable& values, QString& errorText, Origin origin);

// The document the hand-back would go to: "useDocument" when given, else the
// project document the data folder has for the application at "continue".
// None when there is none yet (one would be made) or the application cannot
// be read (the hand-back will say why). Looks only; nothing is made.
kx::FileItem documentForHandBack(const URLValueTable& values);

// Whether "test" reads as true: "1", "yes", "true" (letter case ignored).
bool readsAsTrue(const QString& text);

} // namespace HelperHandBack
