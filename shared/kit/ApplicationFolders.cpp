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

kx::Expected<kx::system::HeldFolder, kx::system::StateRoot::Fault> heldAppSupport(const ApplicationObject& app)
{
    using kx::system::StateRoot;
    const QString identifier = infoBundleIdentifier(app);
    if (identifier.isEmpty())
        return kx::Unexpected(StateRoot::Fault{StateRoot::Fault::Kind::Failed,
                                               QStringLiteral("no bundle identifier names the Application Support folder")});
    // Made closed beneath the user's held state root; one on the way that is
    // a link, another user's or open to others' writes is not used (the
    // state root says so once).
    return StateRoot::openBeneath(StateRoot::Place::ApplicationSupport, identifier);
}

kx::FileItem folderAppSupport(const ApplicationObject& app)
{
    // Checked each time, never remembered: a folder moved or replaced after
    // an earlier check is not written into by its old path.
    const auto held = heldAppSupport(app);
    if (!held) {
        log(infoBundleIdentifier(app).isEmpty()
                ? QStringLiteral("Tarnkit.folderAppSupport Application Support folder is NIL.")
                : QStringLiteral("Tarnkit.folderAppSupport Application Support folder cannot be used: ") + held.error().line);
        return {};
    }
    return kx::FileItem(held->path());
}

kx::Expected<kx::system::HeldFolder, kx::system::StateRoot::Fault> heldCaches(const ApplicationObject& app)
{
    // The program's own caches, made closed beneath the user's held state
    // root; a folder on the way that fails its checks is not used.
    using kx::system::StateRoot;
    const QString identifier = infoBundleIdentifier(app);
    return identifier.isEmpty() ? StateRoot::open(StateRoot::Place::Caches)
                                : StateRoot::openBeneath(StateRoot::Place::Caches, identifier);
}

kx::FileItem folderCaches(QString& errorText, const ApplicationObject& app)
{
    using kx::system::StateRoot;
    const QString identifier = infoBundleIdentifier(app);
    const auto held = heldCaches(app);
    if (!held) {
        errorText = held.error();
        return {};
    }
    return kx::FileItem(identifier.isEmpty() ? StateRoot::pathOf(StateRoot::Place::Caches)
                                             : StateRoot::pathOf(StateRoot::Place::Caches, identifier));
}

} // namespace Tarnkit
