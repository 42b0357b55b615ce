// The native window messages every framework window answers beyond its own
// class's: frame (screen coordinates, y up), setFrame:display:, contentView,
// alphaValue and its animator, point and rectangle conversion to the screen,
// backing scale. Windows the framework did not make answer nothing.
#pragma once

namespace kx::ui::appkit {

void installWindowMessages();

} // namespace kx::ui::appkit
