/*
 * Reads and writes a file panel's folder through its directory URL messages, converting between
 * native URLs and file items.
 */
#include "app/core/appkit/NSPanelDirectory.h"

#include "shared/kit/FileNames.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"

namespace NSPanelDirectory {

kx::FileItem get(kx::ns::Object* panel)
{
    // The answer holds the URL's reference: keep it while the URL is read.
    const QVariant answer = kx::ns::sendMessage(panel, "directoryURL");
    kx::ns::Object* url = kx::ns::objectFromValue(answer);
    if (!url)
        return kx::FileItem();
    return Tarnkit::RadoValue(url).toFileItem();
}

void set(kx::ns::Object* panel, const kx::FileItem& folder, const QString& failureMessage)
{
    // The try also covers the existence test and the message; exceptions of other types pass
    // through to the caller.
    try {
        // A null or missing folder is ignored silently, without writing the failure message.
        if (folder.isNull() || !folder.exists())
            return;
        const kx::ns::Ref<kx::ns::Url> url = Tarnkit::NSURL(folder);
        kx::ns::sendMessage(panel, "setDirectoryURL:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(url))});
    } catch (const kx::NilObjectException&) {
        kx::SystemLog::write(failureMessage);
    }
}

} // namespace NSPanelDirectory
