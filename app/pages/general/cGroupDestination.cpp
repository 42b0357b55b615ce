#include "app/pages/general/cGroupDestination.h"

#include "app/pages/base/sectionTitle.h"

cGroupDestination::cGroupDestination()
{
    sectionTitle::add(*this, QStringLiteral("wrappingDestination"), QStringLiteral("Destination"));
}
