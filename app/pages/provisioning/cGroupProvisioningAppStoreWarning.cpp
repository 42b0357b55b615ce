#include "app/pages/provisioning/cGroupProvisioningAppStoreWarning.h"

#include "app/pages/base/sectionTitle.h"

cGroupProvisioningAppStoreWarning::cGroupProvisioningAppStoreWarning()
{
    sectionTitle::add(*this, QStringLiteral("provisionProfilesAppStoreWarning"), QString());
}
