// File icons for the rows of added bundle items. The GUI registers the
// workspace's icons; the console helper shows none, so without a provider
// every icon is nil.
#pragma once

#include "platform/foundation/Object.h"

#include <QString>

#include <functional>

namespace DocumentFileIcons {

// The icon of the file at a path, or of a file-name extension; a native image
// object the caller retains when it keeps it.
struct Provider {
    std::function<kx::ns::Ref<kx::ns::Object>(const QString& path)> iconForFile;
    std::function<kx::ns::Ref<kx::ns::Object>(const QString& extension)> iconForFileType;
};
void setProvider(Provider provider);

kx::ns::Ref<kx::ns::Object> iconForFile(const QString& path);
kx::ns::Ref<kx::ns::Object> iconForFileType(const QString& extension);

} // namespace DocumentFileIcons
