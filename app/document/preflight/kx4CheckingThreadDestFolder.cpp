// The row "destinationFolder": whether the destination folder exists, can be
// read and written, and lies neither in the Trash nor in a synchronised folder.
// Its findings come with the destination checks.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkDestFolder() {}
