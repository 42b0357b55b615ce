#include "helper/checks/PosixPathEscaping.h"

#include "platform/core/FileItem.h"
#include "platform/core/SystemLog.h"

#include <QRegularExpression>

namespace kxhelper::checks {

namespace {

// Compiled once and kept for the process; the helper has one thread.
const QRegularExpression* metacharacters()
{
    static const QRegularExpression* expression = nullptr;
    if (!expression) {
        auto* made = new QRegularExpression(QStringLiteral("([ !\"#$%&'()*,:;<=>?\\[\\]\\\\`{}|~\\t])"));
        if (!made->isValid()) {
            kx::SystemLog::write(QStringLiteral("halvaneProcessor.escapePOSIXPath failed to create NSRegExHandler: ")
                                 + made->errorString());
            delete made;
            return nullptr;   // tried again on the next call
        }
        expression = made;
    }
    return expression;
}

} // namespace

QString escapePOSIXPath(const QString& path)
{
    const QRegularExpression* expression = metacharacters();
    if (!expression)
        return kx::FileItem::shellEscaped(path);
    QString escaped = path;
    escaped.replace(*expression, QStringLiteral("\\\\1"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("'\n'"));
    return escaped;
}

} // namespace kxhelper::checks
