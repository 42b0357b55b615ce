// The title-bar messages of framework windows: the represented URL, the style
// mask, the transparent title bar, title visibility, toolbar style, whether
// the window can be moved, its background colour, the content layout
// rectangle and a window drag started from an event. The window manager draws
// the real title bar here, so most of these are kept on the window and
// honoured where the framework layer draws (toolbar band, window drags,
// background).
//
// Windows here are never tabbed, so the tab messages (selectNextTab:,
// selectPreviousTab:, moveTabToNewWindow:) change nothing; each is recorded
// with the window it was sent to.
#pragma once

#include "platform/foundation/Class.h"

#include <QByteArray>
#include <QList>

namespace kx::ui::appkit {

void installWindowChromeMessages();

struct TabMessage {
    kx::ns::Handle window = 0;
    QByteArray selector;
    kx::ns::Handle sender = 0;
};
QList<TabMessage>& recordedTabMessages();

} // namespace kx::ui::appkit
