#include "shared/signing/DocumentSigningAdapter.h"

#include "shared/signing/codesigningTeam.h"

namespace Security {

void installDocumentSigningServices()
{
    DocumentSigningServices::registerServices(std::make_shared<DocumentSigningServicesFor<codesigningTeam>>(
        [] { return codesigningTeam::create(); }));
}

} // namespace Security
