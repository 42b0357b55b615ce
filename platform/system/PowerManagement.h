// The power-management root domain's boot session: a text that stays the same
// from one start of the computer to its next start. On this machine it is the
// kernel's boot id, in upper case; KX_BOOT_SESSION overrides it (tests pose as
// a restarted computer with it).
#pragma once

#include <QString>

namespace kx::system::powerManagement {

// Empty when the boot id cannot be read.
QString bootSessionUUID();

} // namespace kx::system::powerManagement
