// The page of the outside update catalogue's Info.plist keys.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupMacUpdater : public controlsHolder {
public:
    cGroupMacUpdater();
};
