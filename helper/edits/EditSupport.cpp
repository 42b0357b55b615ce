#include "helper/edits/EditSupport.h"

#include "helper/edits/EditRun.h"
#include "helper/run/MessageLog.h"

namespace kxhelper {

void EditRun::printMessage(const QString& key, const QString& text) const
{
    kxhelper::printMessage(key, text);
}
} // namespace kxhelper
