#include "helper/HelperKeychain.h"

#include "helper/run/MessageLog.h"
#include "helper/codesigningTeam.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/SecurityKeychain.h"

namespace kxhelper {

void installKeychainVariants()
{
    Security::setListingReporter([](const QString& key, const QString& text) { printMessage(key, text); });
    DocumentSigningServices::registerServices(
        std::make_shared<Security::DocumentSigningServicesFor<kxhelper::codesigningTeam>>(
            [] { return std::make_shared<kxhelper::codesigningTeam>(); }));
}

} // namespace kxhelper
