/*
 * Holds the process's single factory in a function-local static; the pointer factory() lends is
 * null before a registration and otherwise good while that factory stays registered.
 */
#include "shared/document/DocumentHelpManifest.h"

namespace {
std::shared_ptr<DocumentHelpManifest::Factory>& registeredFactory()
{
    static std::shared_ptr<DocumentHelpManifest::Factory> theFactory;
    return theFactory;
}
} // namespace

void DocumentHelpManifest::registerFactory(std::shared_ptr<Factory> factory)
{
    registeredFactory() = std::move(factory);
}

DocumentHelpManifest::Factory* DocumentHelpManifest::factory()
{
    return registeredFactory().get();
}
