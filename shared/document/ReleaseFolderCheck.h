// The release folder of a deploy run, worked out from the document as the
// deploy copy works it out (the destination path, or the application's own
// folder, with the sub-folder below it when the document asks for one), and
// the rule that keeps a run's hands off what it wraps: a run renews its
// release folder (the earlier result goes to the Trash) and writes its result
// into it, so that folder must not be the application, lie inside it, or hold
// the application or the project document anywhere below it. Links are
// followed, so a link to such a folder is refused as the folder itself is.
// The one exception is the document's explicit choice of the application's
// own folder without a sub-folder: the run then changes the application
// itself, renews nothing, and says so.
//
// The helper refuses such a run before it copies anything, and the GUI's
// pre-flight check names the same fault in the same words.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

class kestrixDocument;

namespace releaseFolder {

struct Plan {
    // Where the result goes; none when the document names no place the run
    // could use (the run reports that itself).
    kx::FileItem folder;
    // The application's own folder named without a sub-folder: no copy is
    // made.
    bool inPlace = false;
};

// The release folder for `source` by the document's destination settings.
// Asks the document's token replacer for the sub-folder's name, as the run
// does.
Plan plan(kestrixDocument& document, const kx::FileItem& source);

enum class Fault { None, IsTheApplication, InsideTheApplication, HoldsTheApplication, HoldsTheDocument, InTheTrash };

struct Refusal {
    Fault fault = Fault::None;
    // Names the release folder and the application (or the document).
    QString message;
    QString advice;
    bool refused() const { return fault != Fault::None; }
};

// Whether a run may write its result into the plan's folder. `document` is
// the project document's package; none when it was never saved. A folder in
// the Trash is refused even for a run in place: emptying the Trash would
// delete the release, and the earlier one would not have been renewed.
Refusal check(const Plan& plan, const kx::FileItem& source, const kx::FileItem& document);

// Whether `path` (links followed) lies in a Trash: the user's "~/.Trash" or
// a volume's ".Trashes" (letter case ignored).
bool inTrash(const QString& path);

// The one line a run in place logs: the source application itself is changed.
QString inPlaceLine(const kx::FileItem& source);

// The path with every link followed; the part of it that does not exist yet
// is kept as written below its last existing folder.
QString resolved(const QString& path);

} // namespace releaseFolder
