/*
 * Keeps one bridge object and the native objects looked up through it. init() runs the bridge in
 * force, whose default start-up stores the workspace and the application object, and then stores
 * its colour class; the plain getters only load these atomics. Colour conversion and the help
 * manager ask the bridge on each call, so a bridge has to be registered before init() for both
 * halves to agree.
 */
#include "shared/kit/AppKit.h"

#include "shared/kit/NativeApplication.h"
#include "shared/kit/NativeRunningApplication.h"
#include "shared/kit/NativeWorkspace.h"

#include "platform/foundation/Runtime.h"

#include <atomic>
#include <mutex>

namespace AppKit {

namespace {

std::mutex gServicesMutex;
std::shared_ptr<Services>& servicesSlot()
{
    // Built at first use, so a registration made during static initialisation finds a constructed
    // slot.
    static std::shared_ptr<Services> slot;
    return slot;
}

// Written at start-up (init) and read afterwards from any thread.
std::atomic<kx::ns::Object*> gWorkspace{nullptr};
std::atomic<kx::ns::Object*> gApplication{nullptr};
std::atomic<const kx::ns::Class*> gColorClass{nullptr};

} // namespace

void Services::init()
{
    consoleInit();
}

kx::Color Services::colorFromNSColor(const kx::ns::Object*) const
{
    return {};
}

void registerServices(std::shared_ptr<Services> services)
{
    std::lock_guard lock(gServicesMutex);
    servicesSlot() = std::move(services);
}

Services& services()
{
    std::lock_guard lock(gServicesMutex);
    // An empty slot is filled here, so registering a null pointer brings the console services back
    // at the next call.
    if (!servicesSlot())
        servicesSlot() = std::make_shared<Services>();
    // The reference carries no ownership: it stays valid only while this bridge is registered or
    // held elsewhere.
    return *servicesSlot();
}

void init()
{
    Services& bridge = services();
    bridge.init();
    // Comes after the bridge's own init(), so colorClass() has the last word over a class set
    // during that call.
    gColorClass = bridge.colorClass();
}

void consoleInit()
{
    // What was kept before a failing step stays kept.
    setSharedWorkspace(Workspace::sharedWorkspace());
    setSharedApplication(Application::sharedApplication());
}

void setSharedWorkspace(kx::ns::Object* workspace)
{
    gWorkspace = workspace;
}

void setSharedApplication(kx::ns::Object* application)
{
    gApplication = application;
}

void setColorClass(const kx::ns::Class* colorClass)
{
    gColorClass = colorClass;
}

kx::ns::Object* NSWorkspace_sharedWorkspace()
{
    return gWorkspace.load();
}

kx::ns::Object* NSApplicationSharedApplication()
{
    return gApplication.load();
}

kx::ns::Object* NSApplication_sharedApplication()
{
    return gApplication.load();
}

const kx::ns::Class* NSColorClass()
{
    return gColorClass.load();
}

kx::ns::Object* NSColor_system(const char* selector)
{
    const kx::ns::Class* colours = NSColorClass();
    return colours ? kx::ns::objectFromValue(kx::ns::sendMessage(colours, selector)) : nullptr;
}

kx::ns::Object* NSHelpManagerSharedManager()
{
    return services().helpManager();
}

const kx::ns::Class* NSRunningApplicationClass()
{
    // The initialiser runs once even with several threads, and a null result is kept too.
    static const kx::ns::Class* const cls = [] {
        RunningApplication::objectClass();
        return kx::ns::Class::named(QStringLiteral("NSRunningApplication"));
    }();
    return cls;
}

} // namespace AppKit

namespace Tarnkit {

kx::Color radoColorFromNSColor(const kx::ns::Object* color)
{
    return AppKit::services().colorFromNSColor(color);
}

kx::Color radoSystemColor(const char* selector)
{
    return radoColorFromNSColor(AppKit::NSColor_system(selector));
}

} // namespace Tarnkit
