// The disk-image part of the packing row: whether the chosen disk-image tool
// is installed and recent enough. Its findings come with the packing checks.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkPackingDMG() {}
