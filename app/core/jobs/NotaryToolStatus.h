// What the launch-time probe found of notarytool: 0 not yet probed, 1 missing,
// 2 found. The probe sets it (the shell's quickToolCheck::notaryToolStatus
// names this same value); the submission reads it to choose notarytool or
// altool. A plain value of the run, never stored.
#pragma once

#include <QtGlobal>

namespace workplace {

inline qint64 notaryToolStatus = 0;

} // namespace workplace
