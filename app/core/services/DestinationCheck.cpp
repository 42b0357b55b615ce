// The destination check of sharedStrings: what can be learnt about the folder
// a wrap will copy into, each finding a label and value or a concern marked
// with the warning sign, and the highest level any concern raised.
#include "app/core/services/sharedStrings.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Url.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/RadoValue.h"
#include "shared/signing/URLResourceValues.h"

#include <QStringList>

#include <algorithm>

namespace sharedStrings {

namespace {

// U+26A0 WARNING SIGN with U+FE0F VARIATION SELECTOR-16.
const QString kWarning = QStringLiteral("\u26A0\uFE0F");

const char* yesNo(bool value)
{
    return value ? "Y" : "N";
}

// A Boolean resource value; no value, or one of another kind, reads as false.
bool boolOf(const kx::ns::Ref<kx::ns::Object>& value)
{
    // dynamic_cast of a null pointer gives null, so one test covers both the missing value and a
    // value of another class.
    const auto* number = dynamic_cast<const kx::ns::Number*>(value.get());
    return number && number->boolValue();
}

QString descriptionOf(const kx::ns::Ref<kx::ns::Error>& error)
{
    // A failed query can come without an error, as when there was no URL to ask. The text is then
    // empty and the finding ends after its label.
    return error ? error->localizedDescription() : QString();
}

// The outcome of one resource query. Test ok before value: when ok is false, error may still be
// null, so a null error does not mean success.
struct Query {
    bool ok = false;
    kx::ns::Ref<kx::ns::Object> value;
    kx::ns::Ref<kx::ns::Error> error;
};

// A message to no URL answers false and no error, as the platform does.
Query ask(signingTools::URLResourceValues& values, const kx::ns::Url* url, const char* key)
{
    Query query;
    if (url)
        query.ok = values.getResourceValue(*url, QString::fromLatin1(key), query.value, query.error);
    return query;
}

} // namespace

// Runs the checks in a fixed order, so the findings keep one order, and replaces whatever the
// caller had in findings. The result is 0 when no check raised a concern, 1 when a detail could
// not be learnt, such as the download status or a volume capability, and 2 for a concern about the
// folder itself or an unknown volume.
int destinationCheck(const kx::FileItem& folder, QString& findings)
{
    QStringList found;
    int level = 0;
    // The level only rises. A locked folder raises 2, and a volume query that fails afterwards
    // asks for 1 and leaves it at 2, so the order of the checks does not affect the result.
    const auto raise = [&level](int atLeast) { level = std::max(level, atLeast); };

    const bool exists = folder.exists();
    // False for a missing path as well as for a file, which is why the test below also asks
    // exists: a missing path must not be reported as a file. The same flag tells the URL whether
    // it names a directory.
    const bool isFolder = exists && folder.isFolder();
    found << QStringLiteral("exists:") + QLatin1String(yesNo(exists));
    if (exists && !isFolder) {
        found << kWarning + QStringLiteral("isAFile");
        raise(2);
    }

    const std::shared_ptr<signingTools::URLResourceValues> values = signingTools::URLResourceValues::current();
    const kx::ns::Ref<kx::ns::Url> url = kx::ns::Url::fileURLWithPath(folder.nativePath(), isFolder);

    // The download status is asked only once this query has answered true, so a folder outside
    // iCloud gets the single finding "iCloud:N".
    const Query ubiquitous = ask(*values, url.get(), "NSURLIsUbiquitousItemKey");
    if (!ubiquitous.ok) {
        found << QStringLiteral("iCloud:Error ") + descriptionOf(ubiquitous.error);
    } else if (!boolOf(ubiquitous.value)) {
        found << QStringLiteral("iCloud:N");
    } else {
        const Query status = ask(*values, url.get(), "NSURLUbiquitousItemDownloadingStatusKey");
        if (!status.ok) {
            found << kWarning + QStringLiteral(" iCloud:Status ERROR ") + descriptionOf(status.error);
            raise(1);
        } else {
            // The status is compared as text with the names of the platform's constants. A text
            // that matches none of the three adds no finding and leaves the level as it is.
            const QString text = Tarnkit::RadoValue(status.value).toString();
            if (text == QLatin1String("NSURLUbiquitousItemDownloadingStatusCurrent")) {
                found << QStringLiteral("iCloud:Y");
            } else if (text == QLatin1String("NSURLUbiquitousItemDownloadingStatusDownloaded")) {
                found << kWarning + QStringLiteral(" iCloud:indicates that there's a newer version online.");
                raise(2);
            } else if (text == QLatin1String("NSURLUbiquitousItemDownloadingStatusNotDownloaded")) {
                found << kWarning + QStringLiteral(" iCloud:indicates that the data is online only.");
                raise(2);
            }
        }
    }

    if (folder.isReadable()) {
        found << QStringLiteral("read:Y");
    } else {
        found << QStringLiteral("read:") + kWarning + QStringLiteral("N");
        raise(2);
    }
    if (folder.isWriteable()) {
        found << QStringLiteral("write:Y");
    } else {
        found << QStringLiteral("write:") + kWarning + QStringLiteral("N");
        raise(2);
    }
    if (folder.locked()) {
        found << QStringLiteral("locked:") + kWarning + QStringLiteral("Y");
        raise(2);
    } else {
        found << QStringLiteral("locked:N");
    }
    // Anywhere in the path, so ".Trashes" of other volumes counts too.
    if (Tarnkit::containsText(folder.nativePath(), QStringLiteral(".Trash"))) {
        found << kWarning + QStringLiteral("isTrashed");
        raise(2);
    }

    // The capabilities below belong to the volume, so its URL is fetched first and they are asked
    // of that URL instead of the folder's. Without it there is nothing to ask, and one finding
    // stands for all of them.
    const Query volume = ask(*values, url.get(), "NSURLVolumeURLKey");
    if (!volume.ok) {
        found << QStringLiteral("volume:") + kWarning + QStringLiteral(" Unable to get the volume");
        raise(2);
    } else {
        // If the answer is not a URL the cast gives null. ask then answers false for each fact, so
        // each is reported with its failure text at level 1.
        const kx::ns::Url* volumeURL = dynamic_cast<const kx::ns::Url*>(volume.value.get());
        struct Fact {
            const char* key;
            const char* label;
            const char* failure;
        };
        // One row per capability: the key to ask, the label used with Y or N, and the text used
        // when the query fails. A further yes-or-no capability needs only a further row.
        static const Fact facts[] = {
            {"NSURLVolumeSupportsExtendedSecurityKey", "ACLs:", " unable to get ACL support of the volume"},
            {"NSURLVolumeSupportsSymbolicLinksKey", "symLinks:", " unable to get Symbolic Link support of the volume"},
            {"NSURLVolumeSupportsCaseSensitiveNamesKey", "case sensitve:",
             " unable to get case sensitivity support of the volume"},
        };
        for (const Fact& fact : facts) {
            const Query answer = ask(*values, volumeURL, fact.key);
            if (answer.ok) {
                found << QLatin1String(fact.label) + QLatin1String(yesNo(boolOf(answer.value)));
            } else {
                found << QStringLiteral("volume:") + kWarning + QLatin1String(fact.failure);
                raise(1);
            }
        }
    }

    // An ordinary local folder gives a text that begins "exists:Y; iCloud:N; read:Y; write:Y;
    // locked:N; ACLs:Y" and level 0.
    findings = found.join(QStringLiteral("; "));
    return level;
}

} // namespace sharedStrings
