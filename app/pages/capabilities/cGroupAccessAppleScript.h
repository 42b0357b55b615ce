// Sending Apple events to other applications.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupAccessAppleScript : public controlsHolder {
public:
    cGroupAccessAppleScript();
};
