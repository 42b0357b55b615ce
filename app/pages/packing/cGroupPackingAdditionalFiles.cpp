#include "app/pages/packing/cGroupPackingAdditionalFiles.h"

#include "app/pages/base/sectionTitle.h"

cGroupPackingAdditionalFiles::cGroupPackingAdditionalFiles()
{
    sectionTitle::add(*this, QStringLiteral("cGroupPackingAdditionalFiles"), QStringLiteral("Additional files and folders"));
}
