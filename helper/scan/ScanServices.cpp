#include "helper/scan/ScanServices.h"

#include "helper/MessageLog.h"

#include <cstdio>

namespace halvaneScan {

void printMessage(const QString& key, const QString& text)
{
    kxhelper::printMessage(key, text);
}

void printError(const QString& key, const QString& text)
{
    kxhelper::printMessage(key, text);
}

bool listCodeSigning()
{
    return false;
}

bool stripOnCopy()
{
    return true;
}

void showMessage(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace halvaneScan

#include <QCoreApplication>

namespace halvaneScan {

void giveEventsATurn()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace halvaneScan
