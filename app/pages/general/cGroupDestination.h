// The page of where the wrapped application goes.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupDestination : public controlsHolder {
public:
    cGroupDestination();
};
