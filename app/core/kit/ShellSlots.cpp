/*
 * Keeps one process-wide ShellSlots table and hands out its two base parts as references into it,
 * so a slot filled through a part is the same slot seen through the whole.
 */
#include "app/core/kit/ShellSlots.h"

#include "app/core/kit/SlotTable.h"

static_assert(walksEverySlot<DocumentShellServices>(), "a slot of DocumentShellServices is missing from forEachSlot");
static_assert(walksEverySlot<PreferencesShell>(), "a slot of PreferencesShell is missing from forEachSlot");
static_assert(walksEverySlot<ShellSlots>(), "a slot of ShellSlots is missing from forEachSlot");

ShellSlots& ShellSlots::instance()
{
    static ShellSlots table;
    return table;
}

void ShellSlots::reset()
{
    instance() = ShellSlots{};
}

DocumentShellServices& DocumentShellServices::instance()
{
    return ShellSlots::instance();
}

// Assigns through the base reference, so only this part's slots empty; the rest of the table keeps
// its contents.
void DocumentShellServices::reset()
{
    instance() = DocumentShellServices{};
}

PreferencesShell& PreferencesShell::instance()
{
    return ShellSlots::instance();
}

void PreferencesShell::reset()
{
    instance() = PreferencesShell{};
}
