// Installs what this layer provides into the layers below it. Both programs call
// it once at start-up, before any file item asks whether it is an alias.
#pragma once

namespace kx::system {

void installPlatformHooks();

} // namespace kx::system
