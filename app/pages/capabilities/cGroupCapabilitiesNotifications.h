// The default style of the application's notifications.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupCapabilitiesNotifications : public controlsHolder {
public:
    cGroupCapabilitiesNotifications();
};
