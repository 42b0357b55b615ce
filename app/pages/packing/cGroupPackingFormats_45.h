// The packing page: names, formats, disk-image tool, destination.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupPackingFormats_45 : public controlsHolder {
public:
    cGroupPackingFormats_45();
};
