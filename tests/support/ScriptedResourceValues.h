// Resource values of files and volumes as the platform answers them, except
// for the keys a test scripts: failures with an error, failures without one,
// and values of its own. Every key asked for is recorded.
#pragma once

#include "shared/signing/URLResourceValues.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

#include <QHash>
#include <QStringList>

namespace kxtest {

class ScriptedResourceValues : public signingTools::URLResourceValues {
public:
    bool getResourceValue(const kx::ns::Url& url, const QString& key, kx::ns::Ref<kx::ns::Object>& value,
                          kx::ns::Ref<kx::ns::Error>& error) override
    {
        asked << key;
        if (failing.contains(key)) {
            error = kx::ns::Error::make(kx::ns::Error::kCocoaErrorDomain, 256, QStringLiteral("No answer for ") + key);
            return false;
        }
        if (silent.contains(key))
            return false;
        if (answers.contains(key)) {
            value = answers.value(key);
            return true;
        }
        return URLResourceValues::getResourceValue(url, key, value, error);
    }
    // An item in iCloud in the given downloading status (none: not asked).
    void inCloud(const QString& status = {})
    {
        answers.insert(QStringLiteral("NSURLIsUbiquitousItemKey"), kx::ns::Number::withBool(true));
        if (!status.isEmpty())
            answers.insert(QStringLiteral("NSURLUbiquitousItemDownloadingStatusKey"), kx::ns::String::make(status));
    }

    QStringList failing;
    QStringList silent;
    QHash<QString, kx::ns::Ref<kx::ns::Object>> answers;
    QStringList asked;
};

} // namespace kxtest
