// The App Sandbox's file and folder access.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupAppSandboxFiles : public controlsHolder {
public:
    cGroupAppSandboxFiles();
};
