// Access to the hardware and its usage texts.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupAccessHardware : public controlsHolder {
public:
    cGroupAccessHardware();
};
