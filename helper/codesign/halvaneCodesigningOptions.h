// The code-signing options of one run: made by the scan processor, which owns
// it, and reaching back to the processor only through its parent link.
#pragma once

#include "helper/scan/halvaneChick.h"

class halvaneCodesigningOptions : public halvaneChick {
public:
    halvaneCodesigningOptions();

    // The default codesign arguments and empty settings.
    void setToDefault();
};
