/*
 * Keeps one ShellServices table for the whole process, hands it out by reference, and empties it
 * by assigning a fresh one.
 */
#include "app/shell/ShellServices.h"

#include "app/core/kit/SlotTable.h"

static_assert(walksEverySlot<shell::ShellServices>(), "a slot of ShellServices is missing from forEachSlot");

namespace shell {

namespace {
ShellServices g_services;
}

ShellServices& services()
{
    return g_services;
}

void resetServices()
{
    g_services = ShellServices{};
}

} // namespace shell
