// The GUI's AppKit bridge: the console start-up plus the AppKit layer
// (native objects and messages), the colour class and the separator colour;
// native colours as framework colours; and the bracket that makes a framework
// graphics object the current native drawing context.
#pragma once

#include "shared/kit/AppKit.h"

namespace kx::ui {
class Graphics;
}

namespace AppKit {

class GuiServices : public Services {
public:
    // Installs the AppKit layer, the workspace's icon messages (iconForFile:,
    // iconForFileType:, 32-point images) and the application's currentEvent,
    // keeps the class objects, runs the console start-up, then keeps the
    // separator colour (separatorColor from 10.14, gridColor before).
    void init() override;
    const kx::ns::Class* colorClass() const override;
    kx::Color colorFromNSColor(const kx::ns::Object* color) const override;
};

// Registers the GUI's bridge (before AppKit::init runs).
void registerGuiServices();

// The separator colour the start-up chose; nil before it ran.
kx::ns::Object* NSColor_seperatorColorToUse();

// The class objects the start-up looked up; nil before it ran (the colour
// class is AppKit::NSColorClass).
const kx::ns::Class* NSGraphicsContextClass();
const kx::ns::Class* NSColorSpaceClass();
const kx::ns::Class* NSViewClass();
const kx::ns::Class* NSImageClass();
const kx::ns::Class* NSFontClass();

} // namespace AppKit

namespace Tarnkit {

// Makes the graphics object's native context the current drawing context,
// flipped or not; false (and nothing changes) when it already is. Call
// endNSDrawing only after true.
bool beginNSDrawing(kx::ui::Graphics& graphics, bool flipped);
void endNSDrawing(kx::ui::Graphics& graphics);

} // namespace Tarnkit
