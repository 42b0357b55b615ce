// The AppKit side of the framework layer in one call: the availability table
// in front of respondsToSelector:, the view and window messages, the AppKit
// classes and their messages (documents and window controllers among them),
// and the notifications the theme posts. The GUI
// calls install() at start, before any window exists; calling it again does
// nothing.
#pragma once

namespace kx::ui::appkit {

void install();

} // namespace kx::ui::appkit
