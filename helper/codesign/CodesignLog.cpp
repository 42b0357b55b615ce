/*
 * Forwards each call to the helper's own output functions or to the application object, whose
 * option is read anew on every call, never cached.
 */
#include "helper/codesign/CodesignLog.h"

#include "helper/App.h"
#include "helper/HelperOutput.h"
#include "helper/MessageLog.h"

namespace kxhelper::codesignLog {

void printMessage(const QString& key, const QString& text)
{
    kxhelper::printMessage(key, text);
}

bool listCodeSigning()
{
    return App::instance().listCodeSigning;
}

void printTagged(const QString& tag, const QStringList& values)
{
    kxhelper::writeLine(kxhelper::taggedLine(tag, values));
}

} // namespace kxhelper::codesignLog
