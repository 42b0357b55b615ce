#include "app/pages/provisioning/cGroupProvisioningManage.h"

#include "app/pages/base/sectionTitle.h"

cGroupProvisioningManage::cGroupProvisioningManage()
{
    sectionTitle::add(*this, QString(), QStringLiteral("Manage"));
}
