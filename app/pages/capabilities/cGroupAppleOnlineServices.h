// iCloud, push notifications and the other online services.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupAppleOnlineServices : public controlsHolder {
public:
    cGroupAppleOnlineServices();
};
