#include "helper/codesign/halvaneCodesigningOptions.h"

halvaneCodesigningOptions::halvaneCodesigningOptions()
{
    setToDefault();
}

void halvaneCodesigningOptions::setToDefault()
{
}
