/*
 * Holds one process-wide maker in a function-local static, built on first use, so a library's
 * static initialiser may register early without depending on initialisation order.
 */
#include "app/progress/rows/packageToolsRegistry.h"

#include "platform/ui/windows/Window.h"

namespace packageToolsRegistry {

namespace {

Maker& maker()
{
    static Maker registered;
    return registered;
}

} // namespace

void setMaker(Maker made)
{
    maker() = std::move(made);
}

packageToolsWindowAccess* make()
{
    return maker() ? maker()() : nullptr;
}

packageToolsWindowAccess* asPackageTools(kx::ui::Window* window)
{
    return dynamic_cast<packageToolsWindowAccess*>(window);
}

} // namespace packageToolsRegistry
