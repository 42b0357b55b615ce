#include "app/pages/capabilities/cGroupAppleOnlineServices.h"

#include "app/pages/base/sectionTitle.h"

cGroupAppleOnlineServices::cGroupAppleOnlineServices()
{
    sectionTitle::add(*this, QStringLiteral("iCloudShite"), QStringLiteral("Apple Online Services"));
}
