// The page of the application and team identifier entitlements.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupProvisioningEntitlements : public controlsHolder {
public:
    cGroupProvisioningEntitlements();
};
