#include "app/pages/rows/cGroupPackingAdditionalFileRow.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"

#include "shared/kit/AppKit.h"

#include "platform/core/AliasHook.h"
#include "platform/foundation/Runtime.h"
#include "platform/system/AliasFile.h"
#include "platform/ui/controls/Label.h"

#include <QDir>
#include <QFileInfo>

cGroupPackingAdditionalFileRow::cGroupPackingAdditionalFileRow()
{
    setFrame(0, 0, 518, 44);
    setLocks(true, true, true, false);
    setTransparent(true);

    mfileIcon = addControl(std::make_unique<iconWell>());
    mfileIcon->setName(QStringLiteral("fileIcon"));
    mfileIcon->setFrame(10, 6, 32, 32);

    mfileName = addControl(std::make_unique<kx::ui::Label>());
    mfileName->setName(QStringLiteral("fileName"));
    mfileName->setFrame(50, 4, 458, 18);
    mfileName->setLocks(true, true, true, false);
    mfileName->setBold(true);

    mfileLocation = addControl(std::make_unique<kx::ui::Label>());
    mfileLocation->setName(QStringLiteral("fileLocation"));
    mfileLocation->setFrame(50, 22, 458, 18);
    mfileLocation->setLocks(true, true, true, false);
}

void cGroupPackingAdditionalFileRow::file(const kx::FileItem& item)
{
    mfile = item;
    mfileName->setText(item.name());
    mfileLocation->setText(locationText(item));
    // The workspace's icon of the item itself (an alias file shows as one).
    mfileIcon->setNSImage(item.isNull() ? nullptr
                                        : kx::ns::objectFromValue(kx::ns::sendMessage(
                                              AppKit::NSWorkspace_sharedWorkspace(), "iconForFile:", {item.nativePath()})));
}

QString cGroupPackingAdditionalFileRow::locationText(const kx::FileItem& item)
{
    if (item.isNull())
        return {};
    const QFileInfo info(item.nativePath());
    if (info.isSymLink())
        return info.symLinkTarget();
    if (kx::readAlias(item.nativePath())) {
        // The path the alias recorded, for the message when its item is gone.
        const auto record = kx::system::AliasFile::read(item.nativePath());
        const QString recorded = record ? record->path : QString();
        const auto resolved = kx::system::AliasFile::resolve(item.nativePath());
        // An alias that leads back to itself would show itself as its item.
        if (!resolved || QDir::cleanPath(*resolved) == QDir::cleanPath(item.nativePath()) || !QFileInfo::exists(*resolved))
            return QStringLiteral("Not Found: ") + recorded;
        return QFileInfo(*resolved).absolutePath();
    }
    return item.parent().nativePath();
}
