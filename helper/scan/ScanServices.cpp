/*
 * Writes messages as UTF-8 lines to standard error and runs pending Qt events, the latter only
 * while an application object exists.
 */
#include "helper/scan/ScanServices.h"

#include <QCoreApplication>

#include <cstdio>

namespace halvaneScan {

void showMessage(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void giveEventsATurn()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace halvaneScan
