// The date this build was made, as the build recorded it: what feed items'
// dates are compared with. The executable file's own dates say when it was
// copied or installed, not when it was built.
#pragma once

namespace UpdateBuildDate {

// "YYYY-MM-DD HH:MM:SS" at GMT, taken when the build was configured
// (SOURCE_DATE_EPOCH, when set, decides it).
extern const char kRecorded[];

} // namespace UpdateBuildDate
