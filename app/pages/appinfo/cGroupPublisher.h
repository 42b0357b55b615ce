// The page of the publisher's name and addresses.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupPublisher : public controlsHolder {
public:
    cGroupPublisher();
};
