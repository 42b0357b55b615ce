// The row "icnsfile": the icon file the Info.plist names. Its findings come
// with the bundle checks.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkIcon() {}
