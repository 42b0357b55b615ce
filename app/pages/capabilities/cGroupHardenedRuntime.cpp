#include "app/pages/capabilities/cGroupHardenedRuntime.h"

#include "app/pages/base/sectionTitle.h"

cGroupHardenedRuntime::cGroupHardenedRuntime()
{
    sectionTitle::add(*this, QStringLiteral("hardenRuntimeOptions"), QStringLiteral("Hardened Runtime"));
}
