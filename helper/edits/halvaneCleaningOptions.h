// The cleaning options of one run: made by the scan processor, which owns it,
// and reaching back to the processor only through its parent link.
#pragma once

#include "helper/scan/halvaneChick.h"

#include <QStringList>

class halvaneCleaningOptions : public halvaneChick {
public:
    QStringList languages;
    bool deleteIntel32Bit = false;
    bool resetPermissions = true;
};
