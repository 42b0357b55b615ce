// The launch debug options: holding Command and Option while the GUI starts
// offers to reset the program's settings or to record its system-log lines
// into a file on the Desktop with detailed logging on.
#pragma once

#include <QString>

#include <functional>

namespace Tarnkit {

enum class DebugOptionsChoice { EnableLogging, ResetPreferences, Cancel };

// Shows the dialog (title, message, explanation; buttons "Enable logging",
// "Reset Preferences" and Cancel) and gives the choice. Tests and the GUI's
// dialog service set it; by default askDebugOptions asks.
using DebugOptionsPrompt = std::function<DebugOptionsChoice(const QString& title, const QString& message,
                                                            const QString& explanation)>;
void setDebugOptionsPrompt(DebugOptionsPrompt prompt);

// The prompt as a message dialog of the interaction service, application-modal:
// "Enable logging" is its action button, "Reset Preferences" the alternate one.
DebugOptionsChoice askDebugOptions(const QString& title, const QString& message, const QString& explanation);

// Shows the dialog and carries out the choice before it returns.
void debugOptionsPresent();

// The Desktop file that "Enable logging" records into: "<name>_<YYYY-MM-DD>.log".
QString debugLogFileName(const QString& applicationName);

} // namespace Tarnkit
