#include "app/pages/appinfo/cGroupApplicationInfo4_5_alt2.h"

#include "app/pages/base/sectionTitle.h"

cGroupApplicationInfo4_5_alt2::cGroupApplicationInfo4_5_alt2()
{
    sectionTitle::add(*this, QStringLiteral("fullSizeApplicationInformation"), QStringLiteral("Information"));
}
