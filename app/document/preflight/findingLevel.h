// How much a pre-flight finding weighs. A message line shows its level's
// icon; a row's status icon shows the worst level reported for it.
//
// The values travel as numbers in the run's records ("errorLevel") and a row
// keeps the worst one as a number: a higher level is the worse one up to
// stop. Passed marks a line that went well and never raises a row's status.
// A level outside these (a record from elsewhere) shows no icon.
#pragma once

#include <QtGlobal>

enum class FindingLevel : qint64 {
    // Nothing reported: no icon on a message line, the green check as a
    // row's status.
    none = 0,
    note = 1,
    // An issue only for the App Store, and only for notarization.
    appStore = 2,
    notarization = 3,
    caution = 4,
    stop = 5,
    passed = 6,
};
