/*
 * Holds the one set of shell slots, which reset() returns to its defaults.
 */
#include "app/tools/preferences/PreferencesShell.h"

PreferencesShell& PreferencesShell::instance()
{
    static PreferencesShell shell;
    return shell;
}

void PreferencesShell::reset()
{
    instance() = PreferencesShell();
}
