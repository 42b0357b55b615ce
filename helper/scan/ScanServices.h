// What the scan uses of the framework around it: the plain message call of a
// console program and a turn of event processing inside long loops. The run's
// own lines go through the processor's run (helper/run/HelperRun.h).
#pragma once

#include <QString>

namespace halvaneScan {

// The framework's plain message call of a console program: standard error,
// never standard output, which carries the helper's protocol.
void showMessage(const QString& text);

// One turn of the framework's event processing inside a long loop.
void giveEventsATurn();

} // namespace halvaneScan
