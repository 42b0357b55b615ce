// The destination diagnostics report: the facts of the volume that holds the
// document's destination folder, then whether the folder can take the
// wrapped application.
#include "shared/signing/signingTools.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Number.h"
#include "platform/system/Volume.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/PathTexts.h"
#include "shared/kit/RadoValue.h"
#include "shared/signing/URLResourceValues.h"

#include <QStringList>

namespace signingTools {

namespace {

constexpr qsizetype kLabelWidth = 26;

QString label(const QString& key)
{
    QString text = key;
    text.remove(QStringLiteral("NSURLVolume")).remove(QStringLiteral("Key"));
    return text.leftJustified(kLabelWidth, QLatin1Char(' '));
}

// A problem text replaces the folder's when the iCloud answer has one.
void iCloudProblem(URLResourceValues& values, const kx::ns::Url& url, QString& problem)
{
    kx::ns::Ref<kx::ns::Object> value;
    kx::ns::Ref<kx::ns::Error> error;
    if (!values.getResourceValue(url, QStringLiteral("NSURLIsUbiquitousItemKey"), value, error)) {
        problem = QStringLiteral("Unable to determine iCloud status: ") + (error ? error->localizedDescription() : QString());
        return;
    }
    if (!value || !value->isKindOfClass(kx::ns::Class::NSNumber())) {
        problem = QStringLiteral("Unable to determine iCloud status: Not a number, but a ")
                  + (value ? value->className() : QString());
        return;
    }
    if (static_cast<const kx::ns::Number*>(value.get())->boolValue())
        problem = QStringLiteral("is being synchronized with iCloud");
}

} // namespace

QString destinationFolderProblem(const kx::FileItem& folder, const QString& trashCaption)
{
    // A folder in the Trash is reported as such even when it is gone.
    if (Tarnkit::containsText(folder.nativePath(), QStringLiteral(".Trash")))
        return QStringLiteral("is in the ") + trashCaption;
    if (!folder.exists())
        return QStringLiteral("does not exist");
    if (folder.locked())
        return QStringLiteral("is locked");
    if (!folder.isReadable())
        return QStringLiteral("is unreadable");
    if (!folder.isWriteable())
        return QStringLiteral("is read-only");
    return {};
}

QString destinationDiagnostics(const std::shared_ptr<kestrixDocument>& document)
{
    QString problem;
    const kx::FileItem folder = document->destinationFolderExcludingSubFolder(problem);
    if (folder.isNull())
        return QStringLiteral("Destination error: ") + problem;

    QStringList lines;
    lines << QStringLiteral("--- Checking the volume for ") + Tarnkit::shortpath(folder.nativePath());

    const std::shared_ptr<URLResourceValues> values = URLResourceValues::current();
    const kx::ns::Ref<kx::ns::Url> url = Tarnkit::NSURL(folder);
    kx::ns::Ref<kx::ns::Object> volumeValue;
    kx::ns::Ref<kx::ns::Error> error;
    const bool found = values->getResourceValue(*url, QStringLiteral("NSURLVolumeURLKey"), volumeValue, error);
    const auto volumeURL = kx::ns::refCast<kx::ns::Url>(volumeValue);
    if (!found || !volumeURL)
        return QStringLiteral("Unable to access the disk for the destination, ") + (error ? error->localizedDescription() : QString());

    for (const QString& key : kx::system::Volume::reportKeys()) {
        kx::ns::Ref<kx::ns::Object> value;
        kx::ns::Ref<kx::ns::Error> keyError;
        if (values->getResourceValue(*volumeURL, key, value, keyError))
            lines << QStringLiteral("    ") + label(key) + QStringLiteral(": \t") + Tarnkit::RadoValue(value).toString();
        else
            lines << QStringLiteral("  \u26A0\uFE0F ") + key + QStringLiteral(": \t")
                         + (keyError ? keyError->localizedDescription() : QString());
    }

    // The report is for support and stays in English.
    problem = destinationFolderProblem(folder, QStringLiteral("Trash"));
    iCloudProblem(*values, *url, problem);
    if (problem.isEmpty())
        lines << QStringLiteral("\u2713 Destination folder exists, readable, writeable, unlocked and not in iCloud.");
    else
        lines << QStringLiteral("\u26A0\uFE0F The folder \"") + folder.name() + QStringLiteral("\" ") + problem
                     + QLatin1Char('.');
    return lines.join(QLatin1Char('\n'));
}

} // namespace signingTools
