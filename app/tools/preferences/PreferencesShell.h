// What the preferences window asks of the application shell above it: the
// data folder setting and its upgrade, the launch-time tools check setting,
// and whether a window is a project document window. The program's wiring
// fills these; an empty one makes its caller do nothing (and log).
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

#include <functional>

namespace kx::ui {
class Window;
}

struct PreferencesShell {
    // The current data folder (made when missing); none when there is none.
    std::function<kx::FileItem()> dataFolder;
    // Stores the folder (none: removes the setting) and posts the move.
    std::function<void(const kx::FileItem& folder)> setDataFolder;
    // Brings the current data folder to the present layout; false with the reason.
    std::function<bool(QString& reason)> upgradeDocumentStructure;
    // "quickToolCheck.ignore".
    std::function<bool()> quickToolCheckIgnore;
    std::function<void(bool ignore)> setQuickToolCheckIgnore;
    // Whether the window is a project document window.
    std::function<bool(const kx::ui::Window& window)> isDocumentWindow;

    static PreferencesShell& instance();
    static void reset();
};
