// The keychain access groups the application shares items with.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupAccessKeychainGroups : public controlsHolder {
public:
    cGroupAccessKeychainGroups();
};
