// The App Store's encryption compliance answer.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupPackingAppStoreEncryption : public controlsHolder {
public:
    cGroupPackingAppStoreEncryption();
};
