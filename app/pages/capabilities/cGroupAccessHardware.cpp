#include "app/pages/capabilities/cGroupAccessHardware.h"

#include "app/pages/base/sectionTitle.h"

cGroupAccessHardware::cGroupAccessHardware()
{
    sectionTitle::add(*this, QStringLiteral("hardwareAccessAndUsage"), QStringLiteral("Hardware Access"));
}
