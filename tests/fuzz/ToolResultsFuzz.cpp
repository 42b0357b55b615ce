// The submission tools' output as the program reads it: property lists cut
// out of arbitrary text, then the error report of each. Nothing may crash or
// hang, the single reader must agree with the first of the many, and the
// error extraction may only refuse a value of the wrong kind.

#include "app/progress/jobs/ToolResults.h"

#include "platform/core/RuntimeException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString output = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QString singleError;
    const auto single = workplace::convertResultToDictionary(output, singleError);
    QString manyError;
    const auto many = workplace::convertAltoolResultToDictionaries(output, manyError);
    if (bool(single) != !many.isEmpty())
        std::abort();
    if (single && single->count() != many.first()->count())
        std::abort();
    for (const auto& dictionary : many) {
        try {
            (void)workplace::extractErrorInformation(*dictionary, QStringLiteral("t"));
        } catch (const kx::TypeMismatchException&) {
        }
    }
    return 0;
}
