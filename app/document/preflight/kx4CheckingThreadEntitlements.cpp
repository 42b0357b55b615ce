// The row "entitlements": missing, unreadable or unusual entitlements. Its
// findings come with the signing checks.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkEntitlements() {}
