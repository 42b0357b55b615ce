// The process's file creation mask, read without changing it: setting the
// mask to learn it would leave, for that moment, every file another thread
// makes with the wrong mode.
#pragma once

#include <sys/types.h>

namespace kx {

mode_t creationMask();

} // namespace kx
