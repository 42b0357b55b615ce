// Key equivalents of menu items. The framework writes them in two ways:
// "Cmd+Shift+Option+S" (modifiers joined by "+", Command first) and the
// kit's "option-command-W" (lower-case words joined by "-", in any order).
// Both become one QKeySequence: Command is Ctrl on this platform, Option (or
// "alt") is Alt, Shift is Shift and the Mac's Control key is Meta, which
// keeps it apart from Command. Back to text we always write the "+" form.
#pragma once

#include <QKeySequence>
#include <QString>

namespace kx::ui {

class KeyboardShortcut {
public:
    // The key sequence the text names; empty for an empty or unreadable text
    // (no modifier word before the key, or a key Qt has no name for).
    static QKeySequence toKeySequence(const QString& text);
    // The "+" form: "Cmd+", "Shift+", "Option+", "Control+" in that order,
    // then the key. Empty for an empty sequence.
    static QString toText(const QKeySequence& sequence);
    // The sequence a key press makes, for matching against items.
    static QKeySequence fromKeyEvent(int key, Qt::KeyboardModifiers modifiers);
};

} // namespace kx::ui
