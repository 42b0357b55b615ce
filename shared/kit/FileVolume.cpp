// The volume of an item, from the platform's mount table.
#include "shared/kit/FileOperations.h"

#include "shared/kit/FileNames.h"

#include "platform/system/Volume.h"

namespace Tarnkit {

kx::FileItem volume(const kx::FileItem& item, QString& error)
{
    requireItem(item, "Tarnkit.volume");
    if (!item.exists()) {
        error = QStringLiteral("The file \u201C%1\u201D couldn\u2019t be opened because there is no such file.")
                    .arg(item.name());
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
