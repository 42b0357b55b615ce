// The quick code-signing run: scans and signs an application in place
// without a project document.

#include "helper/App.h"

int App::quickCodeSignApplication()
{
    printError(QStringLiteral("Not available yet: quick code-signing"), QString());
    return kExitStartFailed;
}
