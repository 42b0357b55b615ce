// The row "codesigning": whether a signing identity is chosen and usable for
// the channel. Its findings come with the signing checks.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkCodesigning() {}
