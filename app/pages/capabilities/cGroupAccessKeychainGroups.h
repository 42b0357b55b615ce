// The keychain access groups the application shares items with
// ("keychain-access-groups").
#pragma once

#include "app/pages/capabilities/accessGroupsPage.h"

class cGroupAccessKeychainGroups : public accessGroupsPage {
public:
    cGroupAccessKeychainGroups();
};
