// The row "destinationDisk": the volume of the destination and what it
// supports. Its findings come with the destination checks.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkDestDisk() {}
