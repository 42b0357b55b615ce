/*
 * Turns native images into Qt icons for buttons and menu entries, and finds a job's file icon by
 * path or, failing that, by name extension.
 */
#include "app/progress/rows/progressRowImages.h"

#include "app/progress/jobs/kxdProgressItem.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/gui/WorkspaceIcons.h"

#include "platform/ui/appkit/NSImage.h"

#include <QPixmap>

namespace progressRowImages {

QIcon iconOf(kx::ns::Object* image)
{
    // The cast gives null for a null image too, so one test covers both cases.
    auto* native = dynamic_cast<kx::ui::appkit::NSImage*>(image);
    if (!native)
        return {};
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(native->rendered(1.0)));
    icon.addPixmap(QPixmap::fromImage(native->rendered(2.0)));
    return icon;
}

QImage fileIcon(const kxdProgressItem& record)
{
    if (!record.file.isNull() && record.file.exists())
        return AppKit::iconImageForFile(record.file.nativePath());
    return AppKit::iconImageForFileType(Tarnkit::nameExtension(record.identifier));
}

} // namespace progressRowImages
