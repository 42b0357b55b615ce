// The hardened runtime's exceptions.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupHardenedRuntime : public controlsHolder {
public:
    cGroupHardenedRuntime();
};
