#include "helper/scan/ScanServices.h"

#include "helper/App.h"

#include <cstdio>

namespace halvaneScan {

void printMessage(const QString& key, const QString& text)
{
    App::instance().printMessage(key, text);
}

void printError(const QString& key, const QString& text)
{
    App::instance().printError(key, text);
}

bool listCodeSigning()
{
    return App::instance().listCodeSigning;
}

bool stripOnCopy()
{
    return App::instance().stripOnCopy;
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
