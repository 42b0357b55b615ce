// The row "info.plist": the application's Info.plist with the document's
// settings merged in. Its findings come with the bundle checks.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkInfoPlist() {}
