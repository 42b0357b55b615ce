// Find in a text control: the next match from the insertion point on (or
// before it, backwards), then around from the other end, as a find bar's
// Next and Previous go.
#pragma once

#include <QTextCursor>

class QString;
class QTextDocument;

namespace kx::ui {

// The match of `text` in `document` after `from` (before it when `backwards`),
// else the first from the other end; a null cursor when there is none or
// `text` is empty.
QTextCursor findWrapping(QTextDocument* document, const QString& text, const QTextCursor& from, bool backwards);

} // namespace kx::ui
