#include "app/pages/appinfo/cGroupPublisher.h"

#include "app/pages/base/sectionTitle.h"

cGroupPublisher::cGroupPublisher()
{
    sectionTitle::add(*this, QStringLiteral("publisherInformation"), QStringLiteral("Publisher Information"));
}
