// The wrap run: identity choice, progress, deploy copy, bundle edits, scan,
// checks and cleaning, then the signing phase and the finishing steps.

#include "helper/App.h"
#include "helper/certificateProxy.h"
#include "helper/helperProgress.h"

int App::wrapApplication()
{
    printError(QStringLiteral("Not available yet: ") + action, QString());
    return kExitStartFailed;
}
