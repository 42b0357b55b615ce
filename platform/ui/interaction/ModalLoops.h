// Whether a question, panel or modal window holds the program in a loop of
// its own, and taking them all down for a program that is ending.
#pragma once

namespace kx::ui {

// True while a modal window is shown: an alert, a sheet, a panel, a window
// run modally.
bool modalLoopOpen();

// Takes every modal window down unanswered (a dialog rejected, so no button
// of it counts as chosen; any other hidden) and ends every event loop of the
// main thread, the main one included: nothing waits on one any more. Only
// for a program whose quit has closed its windows.
void endModalLoops();

} // namespace kx::ui
