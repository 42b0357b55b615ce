/*
 * Connects the shared signing code to this program's log: a listing's key and text pass to
 * printMessage unchanged, and the signing services are installed for Build::Helper.
 */
#include "helper/HelperKeychain.h"

#include "helper/run/MessageLog.h"
#include "shared/signing/DocumentSigningAdapter.h"
#include "shared/signing/SecurityKeychain.h"

namespace kxhelper {

void installKeychainVariants()
{
    Security::setListingReporter([](const QString& key, const QString& text) { printMessage(key, text); });
    Security::installDocumentSigningServices(codesigningTeam::Build::Helper);
}

} // namespace kxhelper
