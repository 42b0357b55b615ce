#include "helper/HelperTextReplacement.h"

#include "shared/document/dynamicTextReplacement.h"

namespace kxhelper {

QString missingSourceErrorLine()
{
    return QStringLiteral("!E:\tDynamic Text Replacement error: No bundle!\t");
}

void installTextReplacementHook(std::function<void(const QString& line)> writeLine)
{
    if (!writeLine) {
        dynamicTextReplacement::setMissingSourceHandler({});
        return;
    }
    dynamicTextReplacement::setMissingSourceHandler(
        [writeLine = std::move(writeLine)] { writeLine(missingSourceErrorLine()); });
}

} // namespace kxhelper
