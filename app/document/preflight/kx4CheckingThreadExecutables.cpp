// The row "executables": every Mach-O executable of the application. Its
// findings come with the executable checks.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkExecutables() {}
