// Before the deploy copy: the release folder the run would write into is
// worked out and refused when it is the application, lies inside it, or holds
// the application or the project document, or lies in the Trash. Renewing such a folder would move
// the source (or the document) to the Trash, and writing into the bundle would
// break its seal; nothing has been copied or changed when the run ends here.
#include "helper/App.h"
#include "helper/edits/EditSupport.h"

#include "shared/bundle/TWSourceApplication.h"
#include "shared/document/ReleaseFolderCheck.h"
#include "shared/document/kestrixDocument.h"
#include "shared/document/kxErrorObject.h"

bool App::releaseFolderAllowed()
{
    const kx::FileItem application = appToProcess->file();
    const releaseFolder::Plan plan = releaseFolder::plan(*document, application);
    const releaseFolder::Refusal refusal = releaseFolder::check(plan, application, document->file());
    if (!refusal.refused()) {
        if (plan.inPlace)
            printMessage(QStringLiteral("copy"), releaseFolder::inPlaceLine(application));
        return true;
    }
    kxErrorObject::printError(-1, kxhelper::edits::kHelpModifyingBundle, refusal.message, refusal.advice, plan.folder.nativePath());
    return false;
}
