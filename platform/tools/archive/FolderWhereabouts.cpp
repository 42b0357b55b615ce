#include "platform/tools/archive/FolderWhereabouts.h"

#include <QFileInfo>

namespace kx::archive {

FolderWhereabouts whereaboutsOf(const BeneathRoot& parent, const BeneathRoot& folder, const QString& name)
{
    if (const auto there = parent.identityOf(name); there && *there == folder.identity())
        return {name, {}};
    // Both held paths lead to the folders themselves, so their targets say
    // where each is now.
    const QFileInfo now(QFileInfo(folder.heldPath()).symLinkTarget());
    if (QFileInfo(parent.heldPath()).symLinkTarget() == now.path())
        return {now.fileName(), {}};
    return {{}, now.filePath()};
}

} // namespace kx::archive
