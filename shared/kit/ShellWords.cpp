/*
 * Splits text in one pass, with `i` at the next unread character and `word` collecting the current
 * word. Quoted and bare pieces that touch build the same word: a"b c"'d' gives the single word ab
 * cd. A quote left open discards the words found so far and returns an error.
 */
#include "shared/kit/ShellWords.h"

namespace Tarnkit {

kx::Expected<QStringList> splitShellWords(const QString& text)
{
    QStringList words;
    QString word;
    bool inWord = false;   // an empty pair of quotes still makes a word
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord) {
                words.append(word);
                word.clear();
                inWord = false;
            }
            ++i;
        } else if (c == u'\\') {
            if (i + 1 >= size) {
                // A backslash at the very end has nothing to escape: the shell keeps it.
                word += c;
                inWord = true;
                ++i;
            } else if (text.at(i + 1) == u'\n') {
                // Both characters vanish and inWord stays as it was, so a continuation between
                // blanks does not create an empty word.
                i += 2;
            } else {
                word += text.at(i + 1);
                inWord = true;
                i += 2;
            }
        } else if (c == u'\'') {
            const qsizetype end = text.indexOf(u'\'', i + 1);
            if (end < 0)
                return kx::unexpected(QStringLiteral("unmatched single quote in: %1").arg(text));
            // Taken verbatim, backslashes included, so a single quote cannot appear inside single
            // quotes.
            word += text.mid(i + 1, end - i - 1);
            inWord = true;
            i = end + 1;
        } else if (c == u'"') {
            // Set before any character is read, so that "" yields an empty word.
            inWord = true;
            ++i;
            bool closed = false;
            while (i < size) {
                const QChar d = text.at(i);
                if (d == u'"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d == u'\\' && i + 1 < size) {
                    const QChar next = text.at(i + 1);
                    if (next == u'\n') {
                        i += 2;
                        continue;
                    }
                    // Before any other character the backslash itself is kept: "\d" stays \d.
                    if (next == u'"' || next == u'$' || next == u'`' || next == u'\\') {
                        word += next;
                        i += 2;
                        continue;
                    }
                }
                word += d;
                ++i;
            }
            if (!closed)
                return kx::unexpected(QStringLiteral("unmatched double quote in: %1").arg(text));
        } else {
            word += c;
            inWord = true;
            ++i;
        }
    }
    // The text may end without a blank, which would otherwise have closed the last word.
    if (inWord)
        words.append(word);
    return words;
}

} // namespace Tarnkit
