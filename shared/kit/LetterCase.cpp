#include "shared/kit/LetterCase.h"

namespace Tarnkit {

// Qt's case-insensitive comparisons fold case character by character, which is
// what the program's rules mean; they also keep positions in the original text,
// which folding the whole text first would shift ("ß" folds to "ss").

QString foldCase(const QString& text)
{
    return text.toCaseFolded();
}

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int compareText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

bool startsWithText(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

bool endsWithText(const QString& text, const QString& suffix)
{
    return text.endsWith(suffix, Qt::CaseInsensitive);
}

bool containsText(const QString& text, const QString& part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

qsizetype indexOfText(const QString& text, const QString& part, qsizetype from)
{
    return text.indexOf(part, from, Qt::CaseInsensitive);
}

QString removeFirstText(const QString& text, const QString& part)
{
    const qsizetype at = part.isEmpty() ? -1 : indexOfText(text, part);
    if (at < 0)
        return text;
    QString result = text;
    return result.remove(at, part.size());
}

QString replaceAllText(const QString& text, const QString& find, const QString& replacement)
{
    if (find.isEmpty())
        return text;
    QString result = text;
    return result.replace(find, replacement, Qt::CaseInsensitive);
}

QString titleCaseWords(const QString& text)
{
    QString result = text;
    bool wordStart = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

} // namespace Tarnkit
