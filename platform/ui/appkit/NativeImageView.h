// Image views ("NSImageView", the native side of image wells): the image a
// view shows, which the view holds a reference to while it shows it, its
// frame style and scaling, and the end of drops into it.
#pragma once

#include <QWidget>

namespace kx::ui::appkit {

class NSImage;

// The image the view shows (not a new reference); nil when it shows none.
NSImage* imageOfView(const QWidget* view);

// Installs the messages (once).
void installImageViewMessages();

} // namespace kx::ui::appkit
