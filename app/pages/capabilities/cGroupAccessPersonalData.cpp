#include "app/pages/capabilities/cGroupAccessPersonalData.h"

#include "app/pages/base/sectionTitle.h"

cGroupAccessPersonalData::cGroupAccessPersonalData()
{
    sectionTitle::add(*this, QStringLiteral("usersPersonalDataAccessAndUsage"), QStringLiteral("Personal Data"));
}
