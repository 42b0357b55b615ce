// The advice on which channel to test App Store applications with.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupProvisioningAppStoreWarning : public controlsHolder {
public:
    cGroupProvisioningAppStoreWarning();
};
