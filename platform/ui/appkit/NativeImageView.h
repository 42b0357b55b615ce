// Image views ("NSImageView", the native side of image wells): the image a
// view shows, which the view holds a reference to while it shows it, its
// frame style and scaling, and the end of drops into it.
#pragma once

#include "platform/ui/art/Picture.h"

#include <QWidget>

namespace kx::ui::appkit {

class NSImage;

// An image as a control's picture: its size in whole points, one bitmap per
// representation; none for nil or an image without representations.
PictureRef pictureOfImage(const NSImage* image);

// The image the view shows (not a new reference); nil when it shows none.
NSImage* imageOfView(const QWidget* view);

// Installs the messages (once).
void installImageViewMessages();

} // namespace kx::ui::appkit
