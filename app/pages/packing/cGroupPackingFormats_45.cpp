#include "app/pages/packing/cGroupPackingFormats_45.h"

#include "app/pages/base/sectionTitle.h"

cGroupPackingFormats_45::cGroupPackingFormats_45()
{
    sectionTitle::add(*this, QStringLiteral("cGroupPackingFormats"), QStringLiteral("Packing"));
}
