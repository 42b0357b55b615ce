// The document windows that opening files and the hand-back of a helper run
// made through the window registry and that are still open: which of them
// shows a window, and the frontmost. Main thread only.
#pragma once

#include "app/core/kit/ShellDocumentWindow.h"

#include <memory>

namespace kx::ui {
class Window;
}

namespace ShellWindows {

// Document windows made through the registry and still open, front to back by
// the framework's window order; the one that shows `window`, or null.
void adopt(std::shared_ptr<ShellDocumentWindow> window);
std::shared_ptr<ShellDocumentWindow> documentWindowFor(const kx::ui::Window* window);
// The frontmost open document window, or null.
std::shared_ptr<ShellDocumentWindow> frontDocumentWindow();
// Forgets every adopted window (tests).
void reset();

} // namespace ShellWindows
