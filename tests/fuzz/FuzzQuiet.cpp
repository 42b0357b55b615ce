// Linked into every libFuzzer program: a reader that writes a diagnostic line
// for each input it reads would spend most of the run on standard error, so
// the system log and Qt's messages are dropped while fuzzing. Crash reports
// come from the sanitizers and are not affected.

#include "platform/core/SystemLog.h"

#include <QtGlobal>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kx::SystemLog::setSink([](const QString&) {});
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}
