/*
 * Reads the notary tool's output into dictionaries, sorts them into a success and product errors,
 * and offers typed access to their values. The value readers go through objectOf, so a missing key
 * and an explicit null look the same to callers. When the output gives no usable answer,
 * unreadableAnswerError builds the error record to show from the exit code and the text.
 */
#include "app/progress/jobs/NotaryAnswers.h"

#include "app/progress/jobs/ToolResults.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Null.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

namespace workplace {

namespace {

kx::ns::Ref<kx::ns::Object> objectOf(const Foundation::NSDictionary& dictionary, const QString& key)
{
    const kx::ns::Dictionary* native = dictionary.nativeDictionary();
    if (!native)
        return nullptr;
    auto value = native->objectForKey(key);
    if (dynamic_cast<const kx::ns::Null*>(value.get()))
        return nullptr;
    return value;
}

} // namespace

NotaryAnswer NotaryAnswer::read(const QString& output)
{
    NotaryAnswer answer;
    answer.dictionaries = convertAltoolResultToDictionaries(output, answer.parseError);
    for (const auto& dictionary : answer.dictionaries) {
        // A dictionary with a success message is not searched for product errors, and if several
        // have one, the last is kept.
        if (dictionary->hasKey(QStringLiteral("success-message"))) {
            answer.success = dictionary;
            continue;
        }
        const auto errors = kx::ns::refCast<kx::ns::Array>(objectOf(*dictionary, QStringLiteral("product-errors")));
        // An empty list, or a value that is not an array, does not count as an error.
        if (errors && errors->count() > 0)
            answer.productErrors.append(dictionary);
    }
    return answer;
}

bool hasValue(const Foundation::NSDictionary& dictionary, const QString& key)
{
    return bool(objectOf(dictionary, key));
}

QString textValue(const Foundation::NSDictionary& dictionary, const QString& key)
{
    const auto value = objectOf(dictionary, key);
    // Uses the object's description, so the value need not be a string.
    return value ? value->description() : QString();
}

qint64 integerValue(const Foundation::NSDictionary& dictionary, const QString& key)
{
    const auto value = objectOf(dictionary, key);
    if (const auto number = kx::ns::refCast<kx::ns::Number>(value))
        return number->integerValue();
    // Numbers may also arrive as text: " 1519 " gives 1519. Text that is no number gives 0, the
    // same as a missing key, so callers that must tell them apart need hasValue.
    if (const auto string = kx::ns::refCast<kx::ns::String>(value))
        return string->value().trimmed().toLongLong();
    return 0;
}

std::shared_ptr<Foundation::NSDictionary> dictionaryValue(const Foundation::NSDictionary& dictionary, const QString& key)
{
    const auto value = kx::ns::refCast<kx::ns::Dictionary>(objectOf(dictionary, key));
    // A value of another type gives nullptr, just like a missing one.
    return value ? std::make_shared<Foundation::NSDictionary>(value.get(), true) : nullptr;
}

std::shared_ptr<kxErrorObject> unreadableAnswerError(const NotaryAnswer& answer, const QString& output, int exitCode,
                                                     const QString& type)
{
    // Decided by the exit code alone, before the output is looked at; other codes end in a record
    // numbered -1.
    if (exitCode == 72)
        return std::make_shared<kxErrorObject>(
            72, type,
            QStringLiteral("Xcode tools are not configured correctly. Please open Xcode, select \"Preferences\" from the "
                           "\"Xcode\" menu. Select \"Locations\" from the toolbar, and choose a version from the menu next "
                           "to \"Command Line Tools\"."),
            QString(), QString());
    // The reader's complaint and the tool's own words, each without the
    // blanks and line ends around it: the message stands in a row.
    // A failure the tool names by an internal error name is said in words;
    // the tool's own text stays in the log with the whole answer.
    QStringList parts;
    // If this finds words, they are the whole message. If not, the parse error and the tool's
    // output are joined by a blank, and an empty one is left out so that no stray blank remains.
    const QString inWords = toolFailureInWords(output);
    for (const QString& part : {inWords.isEmpty() ? answer.parseError.trimmed() : QString(),
                                inWords.isEmpty() ? output.trimmed() : inWords})
        if (!part.isEmpty())
            parts.append(part);
    auto record = std::make_shared<kxErrorObject>(-1, type, parts.join(u' '), QString(), QString());
    // Taken from the full output, not from the message, which may have replaced the tool's text by
    // then.
    record->resolution = adviceForToolOutput(output);
    return record;
}

} // namespace workplace
