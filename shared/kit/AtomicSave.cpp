#include "shared/kit/AtomicSave.h"

#include "platform/core/CLocale.h"
#include "shared/bridge/FileManager.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/Log.h"

#include "platform/system/AtomicReplace.h"

#include <cstring>

namespace Tarnkit {

namespace {

QString systemText(int error)
{
    return kx::systemErrorText(error);
}

} // namespace

kx::FileItem atomicSaveLocation(const kx::FileItem& destination, bool create, QString& error)
{
    Q_UNUSED(create);
    kx::ns::Ref<kx::ns::Url> url;
    if (destination) {
        url = NSURL(destination);
    } else {
        const auto desktops = Foundation::FileManager::defaultManager()->URLsForDirectory(
            Foundation::FileManager::NSDesktopDirectory, Foundation::FileManager::NSUserDomainMask);
        if (desktops && desktops->count() > 0)
            url = kx::ns::refCast<kx::ns::Url>(desktops->objectAtIndex(0));
    }
    if (!url || !url->isFileURL()) {
        error = QStringLiteral("Destination: ") + QStringLiteral("The requested folder could not be found.");
        return {};
    }

    const QString path = url->path();
    kx::Expected<QString> folder = kx::unexpected(QString());
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("create"), path))
        folder = kx::unexpected(systemText(fault));
    else
        folder = kx::system::itemReplacementFolder(path);
    if (!folder) {
        error = QStringLiteral("Temp: ") + folder.error();
        if (useDetailedLogging)
            log(QStringLiteral("Tarnkit.atomicSaveLocation ") + folder.error() + QStringLiteral(" (") + path
                + QStringLiteral(")"));
        return {};
    }
    return kx::FileItem(*folder);
}

bool atomicSaveReplace(const kx::FileItem& destination, const kx::FileItem& newItem, QString& error, bool removeFolder)
{
    requireItem(newItem, "Tarnkit.atomicSaveReplace");
    const kx::FileItem folder = newItem.parent();
    requireItem(destination, "Tarnkit.atomicSaveReplace");

    kx::Expected<void> swapped = kx::unexpected(QString());
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("write"), destination.nativePath()))
        swapped = kx::unexpected(systemText(fault));
    else
        swapped = kx::system::replaceItem(destination.nativePath(), newItem.nativePath(),
                                          kx::system::backupNameFor(newItem.name()));
    if (!swapped) {
        // The new item and its folder stay: they hold the only complete copy.
        error = swapped.error();
        return false;
    }
    if (removeFolder && folder) {
        kx::FileItem emptied = folder;
        emptied.remove();   // only an empty folder goes; its failure is of no concern here
    }
    return true;
}

void atomicSaveDiscard(const kx::FileItem& temporary)
{
    kx::FileItem file = temporary;
    if (file.exists())
        file.remove();
    kx::FileItem folder = temporary.parent();
    if (folder)
        folder.remove();
}

} // namespace Tarnkit
