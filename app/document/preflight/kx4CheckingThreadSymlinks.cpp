// The row "symLinks": every symbolic link of the bundle. Its findings come
// with the bundle checks.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkSymlinks() {}
