// The row "submission": whether submission to Apple can work. Its findings
// come with the submission checks.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkSubmission() {}
