// Writes the version given with -RadoVer into the Info.plist of the
// application framework's own bundle inside the application being processed,
// as both its short version and its bundle version. Logged under
// "RadoVersionUpdate"; no error record.
#pragma once

#include "helper/edits/EditRun.h"

namespace kxhelper::edits {

void RadoVersionUpdate(const EditRun& run);

} // namespace kxhelper::edits
