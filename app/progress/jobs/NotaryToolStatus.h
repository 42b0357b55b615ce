// What the launch-time probe found of notarytool: 0 not yet probed, 1 missing,
// 2 found. Start-up sets it (as quickToolCheck's notaryToolStatus, which is
// this very value); the submission reads it to choose notarytool or altool. A
// plain value of the run, never stored.
#pragma once

namespace workplace {

inline int notaryToolStatus = 0;

} // namespace workplace
