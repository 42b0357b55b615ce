// The end of a wrap run: database dump, the end of a debug run, verification,
// the move into place and the hand-back to the GUI.

#include "helper/App.h"
#include "helper/certificateProxy.h"
#include "helper/helperProgress.h"

int App::finishWrapRun(WrapRun&)
{
    return kExitNormal;
}
