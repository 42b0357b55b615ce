#include "app/pages/packing/cGroupPackingOnCompletion.h"

#include "app/pages/base/sectionTitle.h"

cGroupPackingOnCompletion::cGroupPackingOnCompletion()
{
    sectionTitle::add(*this, QStringLiteral("cGroupPackingOnCompletion"), QStringLiteral("On Packing Completion"));
}
