// What happens once packing is done.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupPackingOnCompletion : public controlsHolder {
public:
    cGroupPackingOnCompletion();
};
