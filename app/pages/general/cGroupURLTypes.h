// The page of the URL schemes the application handles.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupURLTypes : public controlsHolder {
public:
    cGroupURLTypes();
};
