// The volume of an item, from the platform's mount table.
#include "shared/kit/FileOperations.h"

#include "shared/kit/FileNames.h"

#include "platform/system/Volume.h"
#include "platform/foundation/Error.h"

namespace Tarnkit {

kx::FileItem volume(const kx::FileItem& item, QString& error)
{
    requireItem(item, "Tarnkit.volume");
    if (!item.exists()) {
        error = kx::ns::Error::noSuchFileDescription(item.name());
        return {};
    }
    const auto found = kx::system::Volume::containing(item.nativePath());
    if (!found) {
        error = found.error();
        return {};
    }
    return kx::FileItem(found->mountPoint());
}

} // namespace Tarnkit
