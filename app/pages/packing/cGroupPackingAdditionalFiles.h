// The additional files and folders that go into the archives.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupPackingAdditionalFiles : public controlsHolder {
public:
    cGroupPackingAdditionalFiles();
};
