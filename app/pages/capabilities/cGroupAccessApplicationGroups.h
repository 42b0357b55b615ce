// The application groups the application shares containers with
// ("com.apple.security.application-groups").
#pragma once

#include "app/pages/capabilities/accessGroupsPage.h"

class cGroupAccessApplicationGroups : public accessGroupsPage {
public:
    cGroupAccessApplicationGroups();
};
