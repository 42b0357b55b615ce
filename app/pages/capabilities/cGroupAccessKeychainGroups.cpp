#include "app/pages/capabilities/cGroupAccessKeychainGroups.h"

#include "app/pages/base/sectionTitle.h"

cGroupAccessKeychainGroups::cGroupAccessKeychainGroups()
{
    sectionTitle::add(*this, QStringLiteral("accessKeychainGroups"), QStringLiteral("Keychain Access Groups"));
}
