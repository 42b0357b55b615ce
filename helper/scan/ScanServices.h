// What the scan uses of the helper's application object: its log and error
// lines and two of its switches. Kept in one place so the scan names the
// application object nowhere else.
#pragma once

#include <QString>

namespace halvaneScan {

// A session-log line under a short key.
void printMessage(const QString& key, const QString& text);
// An "!E:" line for the GUI.
void printError(const QString& key, const QString& text);
// -LSC: log the scan's verbose lines.
bool listCodeSigning();
// The architectures of the executables are checked only while this is on.
bool stripOnCopy();
// The framework's plain message call of a console program: standard error,
// never standard output, which carries the helper's protocol.
void showMessage(const QString& text);

} // namespace halvaneScan

namespace halvaneScan {

// One turn of the framework's event processing inside a long loop.
void giveEventsATurn();

} // namespace halvaneScan
