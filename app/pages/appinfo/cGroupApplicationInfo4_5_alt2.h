// The application information page: name, versions, category, copyright.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupApplicationInfo4_5_alt2 : public controlsHolder {
public:
    cGroupApplicationInfo4_5_alt2();
};
