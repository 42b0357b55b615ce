// What the kit needs of the AppKit bridge, as an interface both programs fill.
// The GUI registers its bridge (colours, help manager, its application object);
// the helper runs the console start-up, which keeps the shared workspace, the
// application object and the running-application class and knows no colours.
// Until init() has run every property is nil.
#pragma once

#include "platform/core/Color.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"

#include <memory>

namespace AppKit {

class Services {
public:
    virtual ~Services() = default;
    // AppKit.init. The console variant is consoleInit(); a GUI bridge calls it
    // and then adds its own lookups (colour and view classes, separator colour).
    virtual void init();
    // The NSColor class; nil where the program has no colours.
    virtual const kx::ns::Class* colorClass() const { return nullptr; }
    // The program's colour of a native colour object (see radoColorFromNSColor).
    virtual kx::Color colorFromNSColor(const kx::ns::Object* color) const;
    // The shared help manager, asked anew on each read; nil without one.
    virtual kx::ns::Object* helpManager() const { return nullptr; }
};

// The bridge in force; the console services when nothing was registered.
void registerServices(std::shared_ptr<Services> services);
Services& services();

// Called once by the kit's start-up, after the system-version flags are set.
void init();
// The console start-up: the shared workspace and the application object.
void consoleInit();

kx::ns::Object* NSWorkspace_sharedWorkspace();
kx::ns::Object* NSApplicationSharedApplication();
kx::ns::Object* NSApplication_sharedApplication();
// Set by init() from the registered services.
const kx::ns::Class* NSColorClass();
// The colour a class method of the colour class answers
// ("windowBackgroundColor", "systemRedColor"); nil without colours.
kx::ns::Object* NSColor_system(const char* selector);
kx::ns::Object* NSHelpManagerSharedManager();
// Looked up by name at the first read and kept; nil where the class is missing.
const kx::ns::Class* NSRunningApplicationClass();

// Used by init() implementations.
void setSharedWorkspace(kx::ns::Object* workspace);
void setSharedApplication(kx::ns::Object* application);
void setColorClass(const kx::ns::Class* colorClass);

} // namespace AppKit

namespace Tarnkit {

// A native colour as the program's colour (red, green, blue, transparency);
// the registered bridge converts it. Without colours: black.
kx::Color radoColorFromNSColor(const kx::ns::Object* color);
// A system colour by its class method, as the program's colour.
kx::Color radoSystemColor(const char* selector);

} // namespace Tarnkit
