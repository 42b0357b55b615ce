#include "app/pages/general/cGroupCompatibility.h"

#include "app/pages/base/sectionTitle.h"

cGroupCompatibility::cGroupCompatibility()
{
    sectionTitle::add(*this, QStringLiteral("applicationCompatibility"), QStringLiteral("Compatibility"));
}
