/*
 * Searches a document from a cursor and, when that finds nothing, once more from the opposite end.
 */
#include "platform/ui/controls/WrappingFind.h"

#include <QString>
#include <QTextDocument>

namespace kx::ui {

QTextCursor findWrapping(QTextDocument* document, const QString& text, const QTextCursor& from, bool backwards)
{
    if (text.isEmpty())
        return {};
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor found = document->find(text, from, flags);
    if (found.isNull()) {
        QTextCursor end(document);
        // A new cursor stands at position 0, which already suits a forward search.
        if (backwards)
            end.movePosition(QTextCursor::End);
        found = document->find(text, end, flags);
    }
    return found;
}

} // namespace kx::ui
