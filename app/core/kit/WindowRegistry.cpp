/*
 * Holds the single registry of window slots and routes help requests through it, logging instead
 * when no viewer is installed.
 */
#include "app/core/kit/WindowRegistry.h"

#include "app/core/kit/SlotTable.h"

#include "shared/kit/Log.h"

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
    // Assigned in place, so references from instance() stay valid and see the slots emptied.
    g_registry = WindowRegistry{};
}

void WindowRegistry::showHelpPage(const QString& caller, const QString& page, const QString& named)
{
    const auto& showPage = g_registry.helpViewer.showPage;
    if (!showPage) {
        Tarnkit::log(caller + QStringLiteral(": no help viewer for ") + (named.isEmpty() ? page : named));
        return;
    }
    showPage(page);
}
