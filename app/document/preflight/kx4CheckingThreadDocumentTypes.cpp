// The Info.plist's exported type declarations and document types.
#include "app/document/preflight/kx4CheckingThread.h"

void kx4CheckingThread::checkInfoPlist_exportedUTIs(kx::Dictionary&) {}

void kx4CheckingThread::checkInfoPlist_docTypes(kx::Dictionary&) {}
