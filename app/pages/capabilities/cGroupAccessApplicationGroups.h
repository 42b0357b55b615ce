// The application groups the application shares containers with.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupAccessApplicationGroups : public controlsHolder {
public:
    cGroupAccessApplicationGroups();
};
