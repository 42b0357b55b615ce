#include "app/pages/provisioning/cGroupProvisioningEntitlements.h"

#include "app/pages/base/sectionTitle.h"

cGroupProvisioningEntitlements::cGroupProvisioningEntitlements()
{
    sectionTitle::add(*this, QString(), QStringLiteral("Entitlements"));
}
