// The native classes behind the framework's widgets, registered with the
// class registry so they are found by name and their handles tell their kind.
#pragma once

#include "platform/foundation/Class.h"

namespace kx::ui::native {

const kx::ns::Class* windowClass();             // "RDOWindow"
const kx::ns::Class* windowControllerClass();   // "RDOWindowController"
const kx::ns::Class* canvasViewClass();         // "RDOCanvasView": canvases and containers
const kx::ns::Class* scrollViewClass();         // "RDOScrollView"
const kx::ns::Class* textViewClass();           // "RDOTextView"
const kx::ns::Class* toolbarDelegateClass();    // "RDOToolbarDelegate"
const kx::ns::Class* scrollerClass();           // "RDOScroller"
const kx::ns::Class* listboxViewClass();        // "RDOListboxView": list boxes' views
// A plain view ("NSView"), the class of controls without one of their own.
const kx::ns::Class* viewClass();

// Registers every class above (done on first use of any of them too).
void registerClasses();

} // namespace kx::ui::native
