#include "shared/document/DocumentSigningServices.h"

namespace {
std::shared_ptr<DocumentSigningServices>& registeredServices()
{
    static std::shared_ptr<DocumentSigningServices> theServices;
    return theServices;
}
} // namespace

void DocumentSigningServices::registerServices(std::shared_ptr<DocumentSigningServices> services)
{
    registeredServices() = std::move(services);
}

DocumentSigningServices* DocumentSigningServices::services()
{
    return registeredServices().get();
}
