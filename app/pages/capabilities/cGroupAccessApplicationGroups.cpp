#include "app/pages/capabilities/cGroupAccessApplicationGroups.h"

#include "app/pages/base/sectionTitle.h"

cGroupAccessApplicationGroups::cGroupAccessApplicationGroups()
{
    sectionTitle::add(*this, QStringLiteral("accessApplicationGroups"), QStringLiteral("Application Groups"));
}
