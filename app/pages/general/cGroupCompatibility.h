// The page of the minimum system and the appearance settings.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupCompatibility : public controlsHolder {
public:
    cGroupCompatibility();
};
