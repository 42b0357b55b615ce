// The row "destinationFolder": whether the destination folder exists, can be
// read and written, and lies neither in the Trash nor in a synchronised folder;
// first, whether the release folder (with its sub-folder) keeps clear of the
// source application and the document, and whether a link on the way to it
// could have been put there by someone else, in the words the wrap refuses
// them with.
#include "app/document/preflight/kx4CheckingThread.h"

#include "app/core/services/sharedStrings.h"
#include "shared/document/ReleaseFolderCheck.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/PathTexts.h"
#include "shared/kit/RadoValue.h"
#include "shared/signing/URLResourceValues.h"
#include "shared/signing/signingTools.h"

#include "platform/core/RuntimeException.h"
#include "platform/system/HeldFolder.h"

#include <QFileInfo>

void kx4CheckingThread::checkDestFolder()
{
    const QString function = QStringLiteral("kx4CheckingThread.checkDestFolder");
    const std::shared_ptr<kestrixDocument> checked = document();
    if (!checked)
        throw kx::NilObjectException(QStringLiteral("kx4CheckingThread.checkDestFolder: there is no document."));

    QString problem;
    const kx::FileItem folder = checked->destinationFolderExcludingSubFolder(problem);
    if (folder.isNull()) {
        addError(problem, QStringLiteral("Please choose another destination"), FindingLevel::stop, function);
        return;
    }
    log(function, QStringLiteral("Checking ") + Tarnkit::shortpath(folder.nativePath()));

    const kx::FileItem source = checked->sourceApp ? checked->sourceApp->file() : kx::FileItem();
    const releaseFolder::Refusal refusal =
        releaseFolder::check(releaseFolder::plan(*checked, source), source, checked->file());
    // A folder in the Trash is named below in this row's own words.
    if (refusal.refused() && refusal.fault != releaseFolder::Fault::InTheTrash) {
        addError(refusal.message, refusal.advice, FindingLevel::stop, function);
        return;
    }
    // A link on the way that someone else could have put there: the wrap
    // refuses to follow it, in these words.
    if (const QString link = kx::system::HeldFolder::linkPutByOthers(QFileInfo(folder.nativePath()).absoluteFilePath());
        !link.isEmpty()) {
        addError(QStringLiteral("The release folder ") + link, QStringLiteral("Please choose another location and try again."),
                 FindingLevel::stop, function);
        return;
    }

    problem = signingTools::destinationFolderProblem(folder, sharedStrings::kCaptionTrash());

    // A synchronised folder may be emptied or replaced behind the wrap's back,
    // whatever else holds; an unanswered query is taken as not synchronised.
    kx::ns::Ref<kx::ns::Object> value;
    kx::ns::Ref<kx::ns::Error> error;
    if (signingTools::URLResourceValues::current()->getResourceValue(
            *Tarnkit::NSURL(folder), QStringLiteral("NSURLIsUbiquitousItemKey"), value, error)
        && Tarnkit::RadoValue(value).toBool())
        problem = QStringLiteral("is being synchronized with iCloud");

    if (!problem.isEmpty()) {
        addError(QStringLiteral("The folder \"") + folder.name() + QStringLiteral("\" ") + problem + QLatin1Char('.'),
                 QStringLiteral("Please correct or choose a different destination."), FindingLevel::stop, function);
        return;
    }
    updateTitle(function, QStringLiteral("\"") + folder.name()
                              + QStringLiteral("\" exists, is readable, writeable, unlocked and not in iCloud."));
}
