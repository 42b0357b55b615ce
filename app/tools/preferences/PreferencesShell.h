// What the preferences window asks of the application shell above it: its
// part of the program's one table of shell slots.
#pragma once

#include "app/core/kit/ShellSlots.h"
