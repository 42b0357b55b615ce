// The date-and-time caption of the GUI's shared captions, "<date> at <time>",
// whose tags the caller fills. It lives with the kit rather than with the
// other shared captions so that code without widgets (the job queue and its
// records) words a moment the same way the windows do.
#pragma once

#include <QString>

namespace sharedStrings {

// The localised text under "sharedStrings.kDateTime" (English "<date> at
// <time>"); an empty language code means the current language.
QString kDateTime(const QString& language = {});

} // namespace sharedStrings
