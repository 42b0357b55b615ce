// The signing phase of a wrap run: profile, code-sign options, entitlements
// files, the code-sign run and its report.

#include "helper/App.h"
#include "helper/certificateProxy.h"
#include "helper/helperProgress.h"

void App::signApplication(WrapRun&)
{
}
