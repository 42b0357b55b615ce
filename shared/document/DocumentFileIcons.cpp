#include "shared/document/DocumentFileIcons.h"

namespace DocumentFileIcons {

namespace {
Provider& provider()
{
    static Provider theProvider;
    return theProvider;
}
} // namespace

void setProvider(Provider newProvider)
{
    provider() = std::move(newProvider);
}

kx::ns::Ref<kx::ns::Object> iconForFile(const QString& path)
{
    return provider().iconForFile ? provider().iconForFile(path) : nullptr;
}

kx::ns::Ref<kx::ns::Object> iconForFileType(const QString& extension)
{
    return provider().iconForFileType ? provider().iconForFileType(extension) : nullptr;
}

} // namespace DocumentFileIcons
