#include "helper/codesign/CodesignLog.h"

#include "helper/MessageLog.h"

#include <cstdio>

namespace kxhelper::codesignLog {

namespace {

LineWriter& lineWriter()
{
    static LineWriter writer;
    return writer;
}

} // namespace

void printMessage(const QString& key, const QString& text)
{
    kxhelper::printMessage(key, text);
}

bool listCodeSigning()
{
    return false;
}

void printLine(const QString& line)
{
    if (lineWriter()) {
        lineWriter()(line);
        return;
    }
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void setLineWriter(LineWriter writer)
{
    lineWriter() = std::move(writer);
}

} // namespace kxhelper::codesignLog
