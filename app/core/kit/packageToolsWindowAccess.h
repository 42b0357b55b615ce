// The part of the package tools window that its callers use (the progress
// row's "check package" button, opening an installer package). The window
// itself comes with the side tools; it registers its maker in the window
// registry.
#pragma once

#include "platform/core/FileItem.h"

class windowLog;

namespace kx::ui {
class Window;
}

class packageToolsWindowAccess {
public:
    virtual ~packageToolsWindowAccess() = default;
    // The window itself (placed and shown by whoever opened it).
    virtual kx::ui::Window& window() = 0;
    // Inspects the package (shows its contents and checks).
    virtual void setInstallerPackage(const kx::FileItem& package) = 0;
    // Every line the window logs also goes to this log.
    virtual void setLog(windowLog* log) = 0;
    // Shows the window and brings it to the front.
    virtual void show() = 0;
};
