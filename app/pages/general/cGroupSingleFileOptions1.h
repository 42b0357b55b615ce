// The settings page for a source that is a single executable; its title comes with the file it shows.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupSingleFileOptions1 : public controlsHolder {
public:
    cGroupSingleFileOptions1();
};
