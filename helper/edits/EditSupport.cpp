#include "helper/edits/EditSupport.h"

#include "helper/edits/EditRun.h"
#include "helper/MessageLog.h"

#include "shared/kit/LetterCase.h"

namespace kxhelper {

void EditRun::printMessage(const QString& key, const QString& text) const
{
    kxhelper::printMessage(key, text);
}

namespace edits {

QString removeFirstText(const QString& text, const QString& part)
{
    if (part.isEmpty())
        return text;
    const qsizetype at = Tarnkit::indexOfText(text, part);
    if (at < 0)
        return text;
    QString result = text;
    result.remove(at, part.size());
    return result;
}

} // namespace edits
} // namespace kxhelper
