/*
 * Keeps the shell's slots in one object for the whole program; a reset assigns empty slots in
 * place, so references already handed out by instance() stay valid.
 */
#include "app/core/kit/DocumentShellServices.h"

#include "app/core/kit/SlotTable.h"

static_assert(walksEverySlot<DocumentShellServices>(), "a slot of DocumentShellServices is missing from forEachSlot");

namespace {
DocumentShellServices g_services;
}

DocumentShellServices& DocumentShellServices::instance()
{
    return g_services;
}

void DocumentShellServices::reset()
{
    g_services = DocumentShellServices{};
}
