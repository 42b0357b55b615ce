// The usage texts for files and folders.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupAccessFiles : public controlsHolder {
public:
    cGroupAccessFiles();
};
