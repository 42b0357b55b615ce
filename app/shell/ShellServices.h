// What the application shell's start-up and quit use of the run record (the
// crash detector and its method trackers), and the shell's names for its slots
// in the program's one table of shell slots (app/core/kit/ShellSlots.h),
// which the program's wiring list fills (app/shell/ProgramWiring.cpp); while
// a slot is empty the shell logs a line where it would have used it, or does
// without, and goes on. Tests fill the slots with recording doubles. The
// windows are the window registry's (app/core/kit/WindowRegistry.h).
#pragma once

#include "app/core/kit/QuitLogWindow.h"
#include "app/core/kit/ShellSlots.h"

#include "platform/core/FileItem.h"

#include <QString>

#include <functional>
#include <memory>

namespace shell {

// One method's entry in the run record; destroying it removes the entry, so
// a method that leaves by any path releases it.
class AppMethodTracker {
public:
    virtual ~AppMethodTracker() = default;
    virtual void setCheckpoint(const QString& checkpoint) = 0;
};

// The run record and crash detector: made at start-up, ended by the quit
// sequence (ending it removes the record of an unfinished run).
class AppDiagnostics {
public:
    virtual ~AppDiagnostics() = default;
    // The last recorded method and checkpoint, joined by a dot.
    virtual QString checkPointWithMethodName() const = 0;
    // Records the method at its first checkpoint; null when this record keeps
    // no methods.
    virtual std::unique_ptr<AppMethodTracker> startWithMethodName(const QString& method, const QString& checkpoint)
    {
        Q_UNUSED(method)
        Q_UNUSED(checkpoint)
        return nullptr;
    }
};

// A window's log that the quit sequence keeps in its document's log file:
// QuitLog (reached through the window registry); and an editor window closed
// first at quit: QuitEditorWindow. Both are declared below the windows (app/core/kit) so
// that the windows can implement them.

// The shell's services are slots of the program's one table (ShellSlots);
// these names reach it for the shell's callers and tests.
using ShellServices = ShellSlots;
inline ShellSlots& services()
{
    return ShellSlots::instance();
}
// Empties every slot of the table (tests).
inline void resetServices()
{
    ShellSlots::reset();
}

} // namespace shell
