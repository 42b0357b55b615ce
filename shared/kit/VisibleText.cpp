#include "shared/kit/VisibleText.h"

#include <QChar>

namespace Tarnkit {

namespace {

bool isControlOrDirection(char32_t c)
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

bool isFormat(char32_t c)
{
    return QChar::category(c) == QChar::Other_Format;
}

// A joiner between two characters of scripts beyond ASCII (an emoji
// sequence, a word of Persian or Devanagari) shapes them; anywhere else it
// only hides, so it shows as the rest of the format characters do.
bool joinsShapes(char32_t c, char32_t before, char32_t after)
{
    if (c != 0x200C && c != 0x200D)
        return false;
    const auto shaped = [](char32_t n) {
        return n > 0x7F && !isFormat(n) && !isControlOrDirection(n) && !QChar::isSpace(n);
    };
    return shaped(before) && shaped(after);
}

// The code points of `text`; an unpaired surrogate stands for itself.
QList<char32_t> codePoints(const QString& text)
{
    QList<char32_t> points;
    points.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            points.append(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            points.append(c.unicode());
        }
    }
    return points;
}

void appendEscape(QString& shown, char32_t c)
{
    if (c > 0xFFFF)
        shown += QStringLiteral("\\U") + QStringLiteral("%1").arg(uint(c), 8, 16, QLatin1Char('0')).toUpper();
    else
        shown += QStringLiteral("\\u") + QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

void appendPoint(QString& shown, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        shown += QChar(QChar::highSurrogate(c));
        shown += QChar(QChar::lowSurrogate(c));
    } else {
        shown += QChar(char16_t(c));
    }
}

// Whether the code point at `i` shows as an escape.
bool escaped(const QList<char32_t>& points, qsizetype i)
{
    const char32_t c = points.at(i);
    if (isControlOrDirection(c))
        return true;
    if (!isFormat(c))
        return false;
    const char32_t before = i > 0 ? points.at(i - 1) : 0;
    const char32_t after = i + 1 < points.size() ? points.at(i + 1) : 0;
    return !joinsShapes(c, before, after);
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
    const QList<char32_t> points = codePoints(text);
    bool any = false;
    for (qsizetype i = 0; i < points.size() && !any; ++i)
        any = escaped(points, i);
    if (!any)
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const char32_t c = points.at(i);
        if (keepLines && (c == u'\n' || c == u'\t')) {
            shown += QChar(char16_t(c));
        } else if (keepLines && c == u'\r' && i + 1 < points.size() && points.at(i + 1) == u'\n') {
            continue;
        } else if (escaped(points, i)) {
            appendEscape(shown, c);
        } else {
            appendPoint(shown, c);
        }
    }
    return shown;
}

QString visibleValue(const QString& text)
{
    const QString escapedText = visibleControls(text);
    QString shown;
    shown.reserve(escapedText.size());
    for (qsizetype i = 0; i < escapedText.size();) {
        const QChar c = escapedText.at(i);
        if (c == u' ') {
            qsizetype end = i;
            while (end < escapedText.size() && escapedText.at(end) == u' ')
                ++end;
            const qsizetype run = end - i;
            if (run > kLongestShownSpaceRun)
                shown += QStringLiteral("[%1 spaces]").arg(run);
            else
                shown += escapedText.mid(i, run);
            i = end;
            continue;
        }
        // Every other white space (a no-break space, the wide and thin
        // ones) shows what it is: it looks like a space and is not one.
        if (c.isSpace())
            appendEscape(shown, c.unicode());
        else
            shown += c;
        ++i;
    }
    return shown;
}

} // namespace Tarnkit
