/*
 * Fills placeholders pair by pair and trims chosen characters from both ends. Order matters: on
 * "ab", the pairs a to b and then b to c give "cc".
 */
#include "shared/kit/TextReplacement.h"

namespace Tarnkit {

QString replaceMultiple(const QString& source, const QList<kx::Pair>& pairs)
{
    QString text = source;
    for (const kx::Pair& pair : pairs) {
        const QString find = pair.left.toString();
        // QString::replace would insert at every position for an empty text.
        if (find.isEmpty())
            continue;
        text.replace(find, pair.right.toString(), Qt::CaseSensitive);
    }
    return text;
}

QStringView trimmedOf(QStringView text, QStringView characters)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // If every character is to be trimmed, start reaches end and the result is empty.
    while (start < end && characters.contains(text[start]))
        ++start;
    while (end > start && characters.contains(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

QString trimmedOf(const QString& text, QStringView characters)
{
    const QStringView kept = trimmedOf(QStringView(text), characters);
    // The view points into `text`, so the pointer difference is the offset to copy from.
    return text.mid(kept.constData() - text.constData(), kept.size());
}

} // namespace Tarnkit
