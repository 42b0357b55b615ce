// The links to the developer account's lists.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupProvisioningManage : public controlsHolder {
public:
    cGroupProvisioningManage();
};
