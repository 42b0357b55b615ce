// Code that runs under the hardened runtime only with exception entitlements.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkExecutablesRequiringEntitlements() {}
