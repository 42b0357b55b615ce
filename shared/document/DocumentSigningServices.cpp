#include "shared/document/DocumentSigningServices.h"

namespace {
std::shared_ptr<DocumentSigningServices>& registered()
{
    static std::shared_ptr<DocumentSigningServices> theServices;
    return theServices;
}
} // namespace

void DocumentSigningServices::registerServices(std::shared_ptr<DocumentSigningServices> services)
{
    registered() = std::move(services);
}

DocumentSigningServices* DocumentSigningServices::services()
{
    return registered().get();
}
