// What the submission and status-check handlers read from a notarization
// tool's answer: its property lists sorted into the success and the ones
// with Apple's errors, the values the handlers take from them, and the error
// record of an unreadable answer. Besides not crashing: the success is one of
// the lists and holds its key, every list of errors has a non-empty list of
// them, and the error extraction may only refuse a value of the wrong kind.

#include "app/progress/jobs/NotaryAnswers.h"
#include "app/progress/jobs/ToolResults.h"

#include "platform/core/RuntimeException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace workplace;
    const QString output = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const NotaryAnswer answer = NotaryAnswer::read(output);
    if (answer.success && (!answer.dictionaries.contains(answer.success)
                           || !answer.success->hasKey(QStringLiteral("success-message"))))
        std::abort();
    for (const auto& dictionary : answer.productErrors)
        if (!answer.dictionaries.contains(dictionary) || !hasValue(*dictionary, QStringLiteral("product-errors")))
            std::abort();
    for (const auto& dictionary : answer.dictionaries) {
        for (const QString& key : {QStringLiteral("success-message"), QStringLiteral("RequestUUID"),
                                   QStringLiteral("id"), QStringLiteral("status"), QStringLiteral("product-errors")}) {
            (void)textValue(*dictionary, key);
            (void)integerValue(*dictionary, key);
            if (const auto inner = dictionaryValue(*dictionary, key))
                (void)textValue(*inner, QStringLiteral("RequestUUID"));
        }
        if (const auto upload = dictionaryValue(*dictionary, QStringLiteral("notarization-upload")))
            (void)textValue(*upload, QStringLiteral("RequestUUID"));
        try {
            (void)extractErrorInformation(*dictionary, QStringLiteral("t"));
        } catch (const kx::TypeMismatchException&) {
        }
    }
    if (answer.dictionaries.isEmpty() && !unreadableAnswerError(answer, output, 1, QStringLiteral("t")))
        std::abort();
    return 0;
}
