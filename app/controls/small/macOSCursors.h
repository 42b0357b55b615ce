// Four of the system's cursors as framework mouse cursors, for controls that
// show them during drags and key presses. Each is made at its first use from
// the system's cursor object and is the same object on every later call.
#pragma once

#include <memory>

namespace kx::ui {
class MouseCursor;
}

namespace macOSCursors {

std::shared_ptr<kx::ui::MouseCursor> arrowCursor();
std::shared_ptr<kx::ui::MouseCursor> contextualMenuCursor();
std::shared_ptr<kx::ui::MouseCursor> operationNotAllowedCursor();
std::shared_ptr<kx::ui::MouseCursor> dragCopyCursor();

} // namespace macOSCursors
