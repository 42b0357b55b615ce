// The row "destinationDisk": the volume of the destination and what it
// supports. A wrapped application keeps its signature only on a writable
// volume that stores access control lists and symbolic links.
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/RadoValue.h"
#include "shared/signing/URLResourceValues.h"

#include "platform/core/RuntimeException.h"

#include <optional>

namespace {

// Works out whether the volume that holds the destination folder can take the wrapped application,
// and reports the result on the row. The folder leads to its volume's URL, and VolumeQueries then
// asks that URL for one resource key after another, remembering failures along the way. A missing
// folder or volume ends the check at once, while later shortcomings gather in one problem text
// that is tested after the required features have been queried. Past that test the row gets its
// passing title, and the log lines that follow can no longer change the outcome.
const QString kDestDiskFunction = QStringLiteral("kx4CheckingThread.checkDestDisk");

// A source that fails without saying why still leaves a reason.
QString failureText(const kx::ns::Ref<kx::ns::Error>& error, const QString& key)
{
    // With no error object, the key NSURLVolumeURLKey gives "No value for NSURLVolumeURLKey.", so
    // the finding still says which query came back empty.
    return error ? error->localizedDescription() : QStringLiteral("No value for ") + key + QLatin1Char('.');
}

// The resource queries of one check: every failure lands in one error slot,
// which keeps the latest failure until the check ends.
class VolumeQueries {
public:
    VolumeQueries(signingTools::URLResourceValues& values, const kx::ns::Url& url) : m_values(values), m_url(url) {}

    // The value read as the program reads values (nil as "", false), or none
    // when the query fails.
    std::optional<kx::Variant> query(const QString& key)
    {
        // Both slots are new for each query, so a failure cannot pick up the value or error of the
        // query before it.
        kx::ns::Ref<kx::ns::Object> value;
        kx::ns::Ref<kx::ns::Error> error;
        if (!m_values.getResourceValue(m_url, key, value, error)) {
            lastError = failureText(error, key);
            failed = true;
            return std::nullopt;
        }
        return Tarnkit::RadoValue(value);
    }
    // Whether the query succeeded with `expected`.
    bool answers(const QString& key, bool expected)
    {
        const auto value = query(key);
        // A failed query yields false whichever answer was expected. Callers therefore have to ask
        // for the answer that favours the volume, so that a failure falls on the unfavourable
        // side.
        return value && value->toBool() == expected;
    }

    // Stays true once set: a later query that succeeds does not clear it. A test of this flag thus
    // covers every query made so far, not just the last one.
    bool failed = false;
    QString lastError;

private:
    // Both references are borrowed. In checkDestDisk the locals `values` and `volumeURL` keep
    // their targets alive for as long as the object is used.
    signingTools::URLResourceValues& m_values;
    const kx::ns::Url& m_url;
};

} // namespace

void kx4CheckingThread::checkDestDisk()
{
    const std::shared_ptr<kestrixDocument> checked = document();
    if (!checked)
        throw kx::NilObjectException(QStringLiteral("kx4CheckingThread.checkDestDisk: there is no document."));

    QString problem;
    const kx::FileItem folder = checked->destinationFolderExcludingSubFolder(problem);
    if (folder.isNull()) {
        addError(problem, QStringLiteral("Please choose another destination"), FindingLevel::stop, kDestDiskFunction);
        return;
    }

    const std::shared_ptr<signingTools::URLResourceValues> values = signingTools::URLResourceValues::current();
    const kx::ns::Ref<kx::ns::Url> folderURL = Tarnkit::NSURL(folder);
    kx::ns::Ref<kx::ns::Url> volumeURL;
    {
        kx::ns::Ref<kx::ns::Object> value;
        kx::ns::Ref<kx::ns::Error> error;
        const QString key = QStringLiteral("NSURLVolumeURLKey");
        if (values->getResourceValue(*folderURL, key, value, error))
            volumeURL = kx::ns::refCast<kx::ns::Url>(value);
        // Tests the URL rather than the call's result, which also catches a query that succeeds
        // without delivering a URL. In that case the error may be null and failureText supplies
        // the reason.
        if (!volumeURL) {
            addError(QStringLiteral("There was a problem trying to get the disk for the destination"),
                     failureText(error, key), FindingLevel::stop, kDestDiskFunction);
            return;
        }
    }

    VolumeQueries volume(*values, *volumeURL);
    QString name;
    if (const auto value = volume.query(QStringLiteral("NSURLVolumeNameKey")))
        name = value->toString();
    log(kDestDiskFunction, QStringLiteral("Checking the volume \"") + name + QStringLiteral("\"."));

    // Only used as wording in the messages. Internal wins over everything else; a volume that is
    // not local is "remote"; whatever remains is "ejectable", including a volume for which both
    // queries failed.
    QString kind;
    if (volume.answers(QStringLiteral("NSURLVolumeIsInternalKey"), true))
        kind = QStringLiteral("internal");
    else if (volume.answers(QStringLiteral("NSURLVolumeIsLocalKey"), false))
        kind = QStringLiteral("remote");
    else
        kind = QStringLiteral("ejectable");
    if (volume.failed)
        log(kDestDiskFunction, QStringLiteral("Error while checking volume type: ") + volume.lastError);

    // An unknown format is enough to stop the row, because the text left in `problem` is tested
    // below. If a required feature is missing too, its text replaces this one, so the user reads a
    // single reason.
    if (const auto format = volume.query(QStringLiteral("NSURLVolumeLocalizedFormatDescriptionKey")))
        log(kDestDiskFunction, QStringLiteral("Format: ") + format->toString());
    else
        problem = QStringLiteral("Unable to determine the format of the disk, with error: ") + volume.lastError;

    // A failed answer counts against the volume: nothing may be assumed.
    if (!volume.answers(QStringLiteral("NSURLVolumeIsReadOnlyKey"), false))
        problem = QStringLiteral("is read only");
    else if (!volume.answers(QStringLiteral("NSURLVolumeSupportsExtendedSecurityKey"), true))
        problem = QStringLiteral("does not support ACLs");
    else if (!volume.answers(QStringLiteral("NSURLVolumeSupportsSymbolicLinksKey"), true))
        problem = QStringLiteral("does not support Symbolic links");
    if (volume.failed)
        log(kDestDiskFunction, QStringLiteral("Error while checking volume supporting options: ") + volume.lastError);

    if (!problem.isEmpty()) {
        addError(QStringLiteral("The ") + kind + QStringLiteral(" disk \"") + name + QStringLiteral("\" ") + problem
                     + QLatin1Char('.'),
                 QStringLiteral("Please choose a different destination, on a different disk."), FindingLevel::stop,
                 kDestDiskFunction);
        return;
    }

    // Capitalises the first letter only: "internal" becomes "Internal disk", followed by the
    // volume's name in quotes.
    updateTitle(kDestDiskFunction, kind.left(1).toUpper() + kind.mid(1) + QStringLiteral(" disk \"") + name
                               + QStringLiteral("\" supports ACLs, Symbolic Links."));

    // For the user's information only.
    for (const QString& key :
         {QStringLiteral("NSURLVolumeIsEncryptedKey"), QStringLiteral("NSURLVolumeIsRootFileSystemKey"),
          QStringLiteral("NSURLVolumeSupportsAccessPermissionsKey"), QStringLiteral("NSURLVolumeSupportsCasePreservedNamesKey"),
          QStringLiteral("NSURLVolumeSupportsCaseSensitiveNamesKey"), QStringLiteral("NSURLVolumeSupportsCompressionKey")}) {
        // A failure here is logged and the loop goes on. `lastError` was just written by this same
        // query, so the text belongs to this key.
        if (const auto value = volume.query(key))
            log(kDestDiskFunction, key + (value->toBool() ? QStringLiteral(" YES") : QStringLiteral(" NO")));
        else
            log(kDestDiskFunction, QStringLiteral("\"") + key + QStringLiteral("\" Error: ") + volume.lastError);
    }
}
