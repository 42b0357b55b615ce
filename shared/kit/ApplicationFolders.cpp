#include "shared/kit/ApplicationFolders.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/FileManager.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/Log.h"

#include "platform/core/RememberedValues.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/system/StateRoot.h"

#include <QDir>

#include <unistd.h>

namespace Tarnkit {

kx::FileItem mResourcesFolder;
kx::FileItem mfolderHelpers;

namespace {

// The folders are kept for the run, but they belong to the machine (HOME) and
// the main bundle, which a test's new machine replaces.
void forgettable()
{
    static const bool registered = [] {
        kx::remembered::onForget([] {
            mResourcesFolder = kx::FileItem();
            mfolderHelpers = kx::FileItem();
        });
        return true;
    }();
    (void)registered;
}

// The item at a path with aliases followed; the plain item when it leads nowhere.
kx::FileItem followed(const QString& path)
{
    const kx::FileItem resolved = kx::FileItem::resolvingAlias(path);
    return resolved.isNull() ? kx::FileItem(path) : resolved;
}

} // namespace

kx::FileItem folderResources(const ApplicationObject&)
{
    forgettable();
    if (mResourcesFolder.isNull())
        mResourcesFolder = kx::FileItem(Foundation::Bundle::mainBundle()->resourcePath());
    return mResourcesFolder;
}

kx::FileItem folderHelpers(const ApplicationObject& app)
{
    forgettable();
    if (mfolderHelpers.isNull()) {
        const kx::FileItem contents = app.executableFile.parent().parent();
        if (!contents.isNull())
            mfolderHelpers = followed(contents.nativePath() + QStringLiteral("/Helpers"));
    }
    return mfolderHelpers;
}

} // namespace Tarnkit
