// Access to the user's personal data and its usage texts.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupAccessPersonalData : public controlsHolder {
public:
    cGroupAccessPersonalData();
};
