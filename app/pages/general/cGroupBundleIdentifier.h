// The page of the bundle identifier that replaces the application's own.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupBundleIdentifier : public controlsHolder {
public:
    cGroupBundleIdentifier();
};
