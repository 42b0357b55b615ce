// Native images and framework pictures: a native image drawn into a framework
// graphics object or made into a picture (with a double-resolution
// representation when asked), a picture as a native image, and a snapshot of
// a control's view.
//
// Framework graphics are top-down; the native context the drawing goes
// through is not flipped, so rectangles given in the graphics' coordinates
// are turned into the context's bottom-up ones here.
#pragma once

#include "shared/bridge/gui/CoreGraphicsObjects.h"

#include "platform/foundation/Object.h"

#include <memory>

namespace kx::ui {
class Control;
class Graphics;
class Picture;
} // namespace kx::ui

namespace Tarnkit {

// Draws the whole image into (x, y, width, height) of the graphics (top-down
// points) with the compositing operation (the platform's numbers, 2 source
// over) and the opacity as the fraction. Nothing for a nil image.
void drawNSImage(kx::ui::Graphics& graphics, const kx::ns::Object* image, double x, double y, double width, double height,
                 double opacity, int operation);

// A picture of width × height holding the image drawn over it in source-over
// at the opacity; with `doubleResolution` an image of two representations
// (width × height and twice that in pixels). A nil image gives an empty
// (transparent) picture of the same shape.
std::shared_ptr<kx::ui::Picture> radoPictureFromNSImage(const kx::ns::Object* image, int width, int height, double opacity,
                                                       bool doubleResolution);

// A native image (autoreleased) of the picture's size in points, with a
// representation for each of the picture's bitmaps.
kx::ns::Object* NSImage(const kx::ui::Picture& picture);

// A snapshot of the control's view at its window's backing scale
// (autoreleased: it lives until the main loop next comes round); nil for a
// control without a view yet.
CoreGraphics::Image* copyViewAsCGImage(const kx::ui::Control& control);

} // namespace Tarnkit
