#include "app/pages/capabilities/cGroupAccessNetworking.h"

#include "app/pages/base/sectionTitle.h"

cGroupAccessNetworking::cGroupAccessNetworking()
{
    sectionTitle::add(*this, QStringLiteral("appSandboxNetworkAccessAndUsage"), QStringLiteral("Network Access"));
}
