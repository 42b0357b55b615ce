#include "app/pages/general/cGroupBundleIdentifier.h"

#include "app/pages/base/sectionTitle.h"

cGroupBundleIdentifier::cGroupBundleIdentifier()
{
    sectionTitle::add(*this, QStringLiteral("bundleIdentifier"), QStringLiteral("Replacement Bundle Identifier"));
}
