/*
 * Turns the shared replacement's missing-source event into one fixed error line for a writer the
 * caller supplies.
 */
#include "helper/HelperTextReplacement.h"

#include "shared/document/dynamicTextReplacement.h"
#include "shared/protocol/HelperLineFormat.h"

namespace kxhelper {

QString missingSourceErrorLine()
{
    return helperline::errorLine(QStringLiteral("Dynamic Text Replacement error: No bundle!"), QString());
}

void installTextReplacementHook(std::function<void(const QString& line)> writeLine)
{
    // An empty function must not be wrapped below: calling it would throw std::bad_function_call.
    if (!writeLine) {
        dynamicTextReplacement::setMissingSourceHandler({});
        return;
    }
    dynamicTextReplacement::setMissingSourceHandler(
        [writeLine = std::move(writeLine)] { writeLine(missingSourceErrorLine()); });
}

} // namespace kxhelper
