// The submission account and automatic submission.
// A settings page; so far it shows its title row.
#pragma once

#include "app/pages/base/controlsHolder.h"

class cGroupPackingSubmitToApple : public controlsHolder {
public:
    cGroupPackingSubmitToApple();
};
