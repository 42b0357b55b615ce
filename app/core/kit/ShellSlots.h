// The one table of what the program asks of its application shell: what the
// document windows and the pages ask of it (DocumentShellServices), what the
// preferences window asks (PreferencesShell), and the shell's own start-up
// services. The shell sits above every window, so each reaches these through
// slots that the program's wiring list fills (app/shell/ProgramWiring.cpp);
// tests fill them with doubles. Each slot is here once: the parts are the
// views their users include, and the whole table is what the wiring and its
// test walk. An empty slot answers nothing (none, false) and its user goes on
// without it (and logs where it says so). Main thread only.
#pragma once

#include "app/core/kit/DocumentShellServices.h"

#include "platform/core/FileItem.h"

#include <QString>

#include <functional>
#include <memory>

namespace kx::ui {
class Window;
}

namespace shell {
class AppDiagnostics;
}

// What the preferences window asks: the data folder setting and its upgrade,
// the launch-time tools check setting, and whether a window is a project
// document window. An empty one makes its caller do nothing (and log).
struct PreferencesShell {
    // The current data folder (made when missing); none when there is none.
    std::function<kx::FileItem()> dataFolder;
    // Stores the folder (none: removes the setting) and posts the move.
    std::function<void(const kx::FileItem& folder)> setDataFolder;
    // Brings the current data folder to the present layout; false with the
    // reason (also start-up's step 6).
    std::function<bool(QString& reason)> upgradeDocumentStructure;
    // "quickToolCheck.ignore".
    std::function<bool()> quickToolCheckIgnore;
    std::function<void(bool ignore)> setQuickToolCheckIgnore;
    // Whether the window is a project document window.
    std::function<bool(const kx::ui::Window& window)> isDocumentWindow;

    // This part of the program's table.
    static PreferencesShell& instance();
    // Empties this part's slots (tests).
    static void reset();

    template <class Visit>
    static constexpr void forEachSlot(Visit&& visit)
    {
        visit("dataFolder", [](auto& s) -> auto& { return s.dataFolder; });
        visit("setDataFolder", [](auto& s) -> auto& { return s.setDataFolder; });
        visit("upgradeDocumentStructure", [](auto& s) -> auto& { return s.upgradeDocumentStructure; });
        visit("quickToolCheckIgnore", [](auto& s) -> auto& { return s.quickToolCheckIgnore; });
        visit("setQuickToolCheckIgnore", [](auto& s) -> auto& { return s.setQuickToolCheckIgnore; });
        visit("isDocumentWindow", [](auto& s) -> auto& { return s.isDocumentWindow; });
    }
};

// The whole table: both windows' parts, and the shell's own services (the
// data folder's "Documents" and "Aliases", opening, New Document and the
// upgrade are the parts' slots, which start-up uses too).
struct ShellSlots : DocumentShellServices, PreferencesShell {
    // Crash detection (made at step 3 of start-up).
    std::function<std::unique_ptr<shell::AppDiagnostics>()> makeCrashDetector;
    // Whether the method trackers log each method's start and duration.
    std::function<void(bool on)> setDiagnosticsLogMessages;
    // Interface patch of the Quick Look panel.
    std::function<void()> quickLookHack;
    // The diagnostics report (no team marked).
    std::function<QString()> codesigningDiagnostics;
    // Window restoration (made unless the user turned it off); the default
    // makes the application's restoration object.
    std::function<void()> restoreWindows;

    // The program's one table.
    static ShellSlots& instance();
    // Empties every slot (tests).
    static void reset();

    // Calls visit(name, slotOf) for every slot of the table, the parts' first,
    // where slotOf(table) is that slot of any ShellSlots: a slot table
    // (app/core/kit/SlotTable.h). A slot added without its line fails to
    // compile (ShellSlots.cpp).
    template <class Visit>
    static constexpr void forEachSlot(Visit&& visit)
    {
        DocumentShellServices::forEachSlot(visit);
        PreferencesShell::forEachSlot(visit);
        visit("makeCrashDetector", [](auto& s) -> auto& { return s.makeCrashDetector; });
        visit("setDiagnosticsLogMessages", [](auto& s) -> auto& { return s.setDiagnosticsLogMessages; });
        visit("quickLookHack", [](auto& s) -> auto& { return s.quickLookHack; });
        visit("codesigningDiagnostics", [](auto& s) -> auto& { return s.codesigningDiagnostics; });
        visit("restoreWindows", [](auto& s) -> auto& { return s.restoreWindows; });
    }
};
