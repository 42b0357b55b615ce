// The row "bundleStructure": the bundle's layout, its hidden items, nested
// bundles and items in the wrong folder. Its findings come with the bundle
// checks.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkBundleStructure() {}
