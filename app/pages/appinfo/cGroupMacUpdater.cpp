#include "app/pages/appinfo/cGroupMacUpdater.h"

#include "app/pages/base/sectionTitle.h"

cGroupMacUpdater::cGroupMacUpdater()
{
    sectionTitle::add(*this, QStringLiteral("macUpdaterInformation"), QStringLiteral("MacUpdater information"));
}
