/*
 * Forwards a run's log lines to the helper's message log and writes property lists in two stages:
 * the dictionary is first turned into bytes in memory, then the application puts those bytes in
 * place of the file.
 */
#include "helper/edits/EditSupport.h"

#include "helper/edits/EditRun.h"
#include "helper/run/MessageLog.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/NSDictionary.h"

#include "platform/foundation/Error.h"

namespace kxhelper {

void EditRun::printMessage(const QString& key, const QString& text) const
{
    kxhelper::printMessage(key, text);
}
} // namespace kxhelper

namespace kxhelper::edits {

bool writePropertyList(EditedApplication& application, const Foundation::NSDictionary& plist, const kx::FileItem& file,
                       QString& error)
{
    kx::ns::Ref<kx::ns::Error> failure;
    const kx::MemoryBlock bytes = Foundation::NSDictionaryToString(plist.Handle(), 100, failure);
    // Stopping here on empty output keeps an empty file from replacing the property list.
    if (bytes.isNull() || bytes.size() == 0) {
        error = failure ? failure->localizedDescription() : QStringLiteral("the property list cannot be written");
        return false;
    }
    const kx::Expected<void> written = application.replaceFile(file, bytes.toByteArray());
    if (!written) {
        error = written.error();
        return false;
    }
    return true;
}

} // namespace kxhelper::edits
