// How a progress row reaches the package tools window without linking it:
// that window's library registers a maker here; the row asks for an open
// window already showing a package, or for a new one.
#pragma once

#include "platform/core/FileItem.h"

#include <functional>

class windowLog;

namespace kx::ui {
class Window;
}

// The part of the package tools window the row uses.
class packageToolsWindowAccess {
public:
    virtual ~packageToolsWindowAccess() = default;
    // Inspects the package (shows its contents and checks).
    virtual void setInstallerPackage(const kx::FileItem& package) = 0;
    // Every line the window logs also goes to this log.
    virtual void setLog(windowLog* log) = 0;
    // Shows the window and brings it to the front.
    virtual void show() = 0;
};

namespace packageToolsRegistry {

// Makes a new package tools window (the registry does not own it).
using Maker = std::function<packageToolsWindowAccess*()>;

void setMaker(Maker maker);
// A new window; null when no maker is registered.
packageToolsWindowAccess* make();
// The window as a package tools window; null for other windows.
packageToolsWindowAccess* asPackageTools(kx::ui::Window* window);

} // namespace packageToolsRegistry
