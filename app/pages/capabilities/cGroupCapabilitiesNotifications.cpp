#include "app/pages/capabilities/cGroupCapabilitiesNotifications.h"

#include "app/pages/base/sectionTitle.h"

cGroupCapabilitiesNotifications::cGroupCapabilitiesNotifications()
{
    sectionTitle::add(*this, QStringLiteral("notificationOptions"), QStringLiteral("Default Notification Style"));
}
