// What the submission and status-check handlers read from a tool's answer:
// every property list of the output, the last one reporting success, and the
// ones carrying a non-empty list of Apple's errors.
#pragma once

#include "shared/document/kxErrorObject.h"
#include "shared/kit/NSDictionary.h"

#include <QList>
#include <QString>

#include <memory>

namespace workplace {

struct NotaryAnswer {
    QList<std::shared_ptr<Foundation::NSDictionary>> dictionaries;
    QString parseError;
    std::shared_ptr<Foundation::NSDictionary> success;
    QList<std::shared_ptr<Foundation::NSDictionary>> productErrors;

    static NotaryAnswer read(const QString& output);
};

// A value of a result dictionary: present (not null) or not, as text, as an integer.
bool hasValue(const Foundation::NSDictionary& dictionary, const QString& key);
QString textValue(const Foundation::NSDictionary& dictionary, const QString& key);
qint64 integerValue(const Foundation::NSDictionary& dictionary, const QString& key);
std::shared_ptr<Foundation::NSDictionary> dictionaryValue(const Foundation::NSDictionary& dictionary, const QString& key);

// The error record of a tool that printed no readable property list.
std::shared_ptr<kxErrorObject> unreadableAnswerError(const NotaryAnswer& answer, const QString& output, int exitCode,
                                                     const QString& type);

} // namespace workplace
