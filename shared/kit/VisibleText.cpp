#include "shared/kit/VisibleText.h"

namespace Tarnkit {

namespace {

bool isControlOrDirection(char16_t c)
{
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    switch (c) {
    case 0x061C:             // Arabic letter mark
    case 0x200E: case 0x200F: // left-to-right and right-to-left marks
    case 0x2028: case 0x2029: // line and paragraph separators
        return true;
    default:
        // Embeddings, overrides and isolates with their terminators.
        return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    }
}

} // namespace

bool holdsControlOrDirection(const QString& text)
{
    for (const QChar c : text) {
        if (isControlOrDirection(c.unicode()))
            return true;
    }
    return false;
}

QString visibleControls(const QString& text, bool keepLines)
{
    if (!holdsControlOrDirection(text))
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (keepLines && (c == u'\n' || c == u'\t')) {
            shown += QChar(c);
        } else if (keepLines && c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            continue;
        } else if (isControlOrDirection(c)) {
            shown += QStringLiteral("\\u") + QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        } else {
            shown += QChar(c);
        }
    }
    return shown;
}

} // namespace Tarnkit
