#include "shared/document/DocumentHelpManifest.h"

namespace {
std::shared_ptr<DocumentHelpManifest::Factory>& registered()
{
    static std::shared_ptr<DocumentHelpManifest::Factory> theFactory;
    return theFactory;
}
} // namespace

void DocumentHelpManifest::registerFactory(std::shared_ptr<Factory> factory)
{
    registered() = std::move(factory);
}

DocumentHelpManifest::Factory* DocumentHelpManifest::factory()
{
    return registered().get();
}
