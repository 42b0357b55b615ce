// The row "Tools": whether Xcode and the command-line tools of signing, packing
// and submission are installed and usable. The developer-tools probe that
// answers it is not part of the program yet, so the row reports nothing.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkTools() {}
