// The services the application shell reaches that are not windows (the crash
// detector, the Quick Look patch, the diagnostics report, the data folder,
// window restoration, opening). Each is a slot that the program's wiring list
// fills (app/shell/ProgramWiring.cpp); while a slot is empty the shell logs a
// line where it would have used it, or does without, and goes on. Tests fill
// the slots with recording doubles. The windows are the window registry's
// (app/core/kit/WindowRegistry.h).
#pragma once

#include "app/core/kit/QuitLogWindow.h"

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

// A window with a log that the quit sequence keeps in its document's log
// file: QuitLogWindow; and an editor window closed first at quit:
// QuitEditorWindow. Both are declared below the windows (app/core/kit) so
// that the windows can implement them.

struct ShellServices {
    // Crash detection (made at step 3 of start-up).
    std::function<std::unique_ptr<AppDiagnostics>()> makeCrashDetector;
    // Whether the method trackers log each method's start and duration.
    std::function<void(bool on)> setDiagnosticsLogMessages;
    // Interface patch of the Quick Look panel.
    std::function<void()> quickLookHack;
    // The diagnostics report (no team marked).
    std::function<QString()> codesigningDiagnostics;

    // The data folder (made at steps 6 and 7 of start-up): the upgrade of the
    // older layout (false with a reason) and the sub-folders to make.
    std::function<bool(QString& reason)> upgradeDocumentStructure;
    std::function<kx::FileItem()> dataAliasesFolder;
    std::function<kx::FileItem()> dataDocumentsFolder;
    // Window restoration (made unless the user turned it off); the default
    // makes the application's restoration object.
    std::function<void()> restoreWindows;
    // Opening: a file, a new document.
    std::function<void(const kx::FileItem& file)> openDocument;
    std::function<void()> newDocument;

    // Calls visit(name, slotOf) for every slot above, where slotOf(services)
    // is that slot of any ShellServices: a slot table
    // (app/core/kit/SlotTable.h). A slot added above without its line here
    // fails to compile.
    template <class Visit>
    static constexpr void forEachSlot(Visit&& visit)
    {
        visit("makeCrashDetector", [](auto& s) -> auto& { return s.makeCrashDetector; });
        visit("setDiagnosticsLogMessages", [](auto& s) -> auto& { return s.setDiagnosticsLogMessages; });
        visit("quickLookHack", [](auto& s) -> auto& { return s.quickLookHack; });
        visit("codesigningDiagnostics", [](auto& s) -> auto& { return s.codesigningDiagnostics; });
        visit("upgradeDocumentStructure", [](auto& s) -> auto& { return s.upgradeDocumentStructure; });
        visit("dataAliasesFolder", [](auto& s) -> auto& { return s.dataAliasesFolder; });
        visit("dataDocumentsFolder", [](auto& s) -> auto& { return s.dataDocumentsFolder; });
        visit("restoreWindows", [](auto& s) -> auto& { return s.restoreWindows; });
        visit("openDocument", [](auto& s) -> auto& { return s.openDocument; });
        visit("newDocument", [](auto& s) -> auto& { return s.newDocument; });
    }
};

ShellServices& services();
// Empties every slot (tests).
void resetServices();

} // namespace shell
