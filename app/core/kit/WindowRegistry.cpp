#include "app/core/kit/WindowRegistry.h"

#include "app/core/kit/SlotTable.h"

static_assert(walksEverySlot<WindowRegistry>(), "a slot of WindowRegistry is missing from forEachSlot");

namespace {
WindowRegistry g_registry;
}

WindowRegistry& WindowRegistry::instance()
{
    return g_registry;
}

void WindowRegistry::reset()
{
    g_registry = WindowRegistry{};
}
