#include "helper/checks/PosixPathEscaping.h"

namespace kxhelper::checks {

namespace {

// One pass over the characters: the permission reset writes the command
// line of 10,000 paths, where a pattern replacement per path was a cost of
// its own.
bool isMetacharacter(char16_t c)
{
    switch (c) {
    case u' ': case u'!': case u'"': case u'#': case u'$': case u'%': case u'&': case u'\'': case u'(':
    case u')': case u'*': case u',': case u':': case u';': case u'<': case u'=': case u'>': case u'?':
    case u'[': case u']': case u'\\': case u'`': case u'{': case u'}': case u'|': case u'~': case u'\t':
        return true;
    default:
        return false;
    }
}

} // namespace

QString escapePOSIXPath(const QString& path)
{
    QString escaped;
    escaped.reserve(path.size() + path.size() / 8 + 4);
    for (const QChar c : path) {
        if (c == u'\n') {
            escaped += QLatin1String("'\n'");
            continue;
        }
        if (isMetacharacter(c.unicode()))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

} // namespace kxhelper::checks
