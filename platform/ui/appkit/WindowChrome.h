// The title-bar messages of framework windows: the represented URL, the style
// mask, the transparent title bar, title visibility, toolbar style, whether
// the window can be moved, its background colour, the content layout
// rectangle and a window drag started from an event. The window manager draws
// the real title bar here, so most of these are kept on the window and
// honoured where the framework layer draws (toolbar band, window drags,
// background).
#pragma once

namespace kx::ui::appkit {

void installWindowChromeMessages();

} // namespace kx::ui::appkit
