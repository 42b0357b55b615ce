// The installer part of the packing row: the installer signing certificate
// and installers made for old systems. Its findings come with the packing
// checks.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkPackingPKG() {}
