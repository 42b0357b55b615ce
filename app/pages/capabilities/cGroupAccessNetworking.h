// The App Sandbox's network access.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupAccessNetworking : public controlsHolder {
public:
    cGroupAccessNetworking();
};
