#include "app/pages/general/cGroupURLTypes.h"

#include "app/pages/base/sectionTitle.h"

cGroupURLTypes::cGroupURLTypes()
{
    sectionTitle::add(*this, QStringLiteral("URLTypes"), QStringLiteral("URL Schemes"));
}
