// The row "provisionProfile": the channel's provisioning profile. Its
// findings come with the signing checks.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkProvisionProfile() {}
