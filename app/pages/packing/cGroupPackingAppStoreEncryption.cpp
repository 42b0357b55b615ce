#include "app/pages/packing/cGroupPackingAppStoreEncryption.h"

#include "app/pages/base/sectionTitle.h"

cGroupPackingAppStoreEncryption::cGroupPackingAppStoreEncryption()
{
    sectionTitle::add(*this, QStringLiteral("cGroupPackingAppStoreEncryption"), QStringLiteral("App Store Encryption Compliance"));
}
