// Puts the document's added items (frameworks, helpers, plug-ins, resources,
// an icon, a help book) into the application being processed: a copy by
// ditto, or in a debug run a hard link when the item asks for one, in the
// item's destination folder, replacing what stands there under that name.
// Records each placed item's signing override for the overrides step and a
// help book's Info.plist keys for the Info.plist update.
#pragma once

#include "helper/edits/EditRun.h"

namespace kxhelper::edits {

void importBundleContents(const EditRun& run);

} // namespace kxhelper::edits
