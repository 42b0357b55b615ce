// Chooses the language folders (".lproj") of the application being processed
// that go: the application's own languages (directly in its resources) only
// when the document's remove list names them; every other language folder
// also as a partial translation when that switch is on, unless it belongs to
// a protected help book or its language is the development region, Base or
// one of the application's own. Nothing is deleted here: rows of the scan
// database are marked (action 8, with the reason) for the cleaning step.
#pragma once

#include "helper/edits/EditRun.h"

namespace kxhelper::edits {

void cleanLanguages(const EditRun& run);

} // namespace kxhelper::edits
