/*
 * Checks that shortcut texts in two notations, and key presses, come down to the same
 * QKeySequence. A table drives the first test: a text that names a shortcut is parsed, compared
 * with the expected keys, written back in canonical form, parsed again and matched against a key
 * press. A text that names none must give an empty sequence and goes no further. The second test
 * covers presses of modifiers alone, and Shift+Tab, which Qt reports under a key of its own.
 */
#include "platform/ui/menus/KeyboardShortcut.h"

#include <gtest/gtest.h>

namespace {

using kx::ui::KeyboardShortcut;

struct ShortcutCase {
    const char* text;
    QKeyCombination keys;      // Qt::Key_unknown: the text names no shortcut
    const char* canonical;     // the "+" form written back
};

TEST(KeyboardShortcut, BothNotationsToKeySequenceAndBack)
{
    // Qt on macOS reports Command as ControlModifier and the Control key as MetaModifier, so the
    // table writes Cmd with the former.
    const Qt::KeyboardModifiers cmd = Qt::ControlModifier;
    const ShortcutCase cases[] = {
        {"Cmd+N", cmd | Qt::Key_N, "Cmd+N"},
        {"Cmd+Shift+Option+S", cmd | Qt::ShiftModifier | Qt::AltModifier | Qt::Key_S, "Cmd+Shift+Option+S"},
        {"Cmd+Option+W", cmd | Qt::AltModifier | Qt::Key_W, "Cmd+Option+W"},
        {"Cmd+,", cmd | Qt::Key_Comma, "Cmd+,"},
        {"Cmd+]", cmd | Qt::Key_BracketRight, "Cmd+]"},
        {"Cmd+[", cmd | Qt::Key_BracketLeft, "Cmd+["},
        {"Cmd++", cmd | Qt::Key_Plus, "Cmd++"},
        {"cmd+shift+z", cmd | Qt::ShiftModifier | Qt::Key_Z, "Cmd+Shift+Z"},
        // The kit's notation: lower-case words joined by "-", in any order.
        {"option-command-W", cmd | Qt::AltModifier | Qt::Key_W, "Cmd+Option+W"},
        {"command-M", cmd | Qt::Key_M, "Cmd+M"},
        {"command-shift-M", cmd | Qt::ShiftModifier | Qt::Key_M, "Cmd+Shift+M"},
        {"alt-shift-command-M", cmd | Qt::ShiftModifier | Qt::AltModifier | Qt::Key_M, "Cmd+Shift+Option+M"},
        {"command--", cmd | Qt::Key_Minus, "Cmd+-"},
        // The Mac's Control key is not Command.
        {"control-command-F", cmd | Qt::MetaModifier | Qt::Key_F, "Cmd+Control+F"},
        {"Cmd+Return", cmd | Qt::Key_Return, "Cmd+Return"},
        {"Cmd+Delete", cmd | Qt::Key_Backspace, "Cmd+Delete"},
        {"Cmd+F5", cmd | Qt::Key_F5, "Cmd+F5"},
        {"", QKeyCombination(Qt::Key_unknown), ""},
        {"Hyper+X", QKeyCombination(Qt::Key_unknown), ""},
        {"Cmd+", QKeyCombination(Qt::Key_unknown), ""},
        {"Cmd+NotAKey", QKeyCombination(Qt::Key_unknown), ""},
    };
    for (const ShortcutCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QKeySequence sequence = KeyboardShortcut::toKeySequence(text);
        // For a rejected text such as "Cmd+" only emptiness is checked; the rest is skipped
        // because there are no keys to write back or press.
        if (c.keys.key() == Qt::Key_unknown) {
            EXPECT_TRUE(sequence.isEmpty()) << c.text << " gave " << sequence.toString().toStdString();
            continue;
        }
        EXPECT_EQ(sequence, QKeySequence(c.keys)) << c.text << " gave " << sequence.toString().toStdString();
        EXPECT_EQ(KeyboardShortcut::toText(sequence), QString::fromUtf8(c.canonical)) << c.text;
        // "option-command-W" is written back as "Cmd+Option+W", and that text has to parse to the
        // sequence it came from.
        EXPECT_EQ(KeyboardShortcut::toKeySequence(KeyboardShortcut::toText(sequence)), sequence) << c.text << " round trip";
        // A key press of the same keys matches; the keypad flag is no modifier.
        EXPECT_EQ(KeyboardShortcut::fromKeyEvent(int(c.keys.key()), c.keys.keyboardModifiers() | Qt::KeypadModifier), sequence) << c.text;
    }
}

TEST(KeyboardShortcut, ModifierKeysAloneMakeNoSequence)
{
    // Key 0 is treated like a bare modifier: the result is empty even though Alt is passed as
    // held.
    for (const int key : {int(Qt::Key_Alt), int(Qt::Key_Control), int(Qt::Key_Shift), int(Qt::Key_Meta), 0})
        EXPECT_TRUE(KeyboardShortcut::fromKeyEvent(key, Qt::AltModifier).isEmpty()) << key;
    // Qt turns Shift+Tab into Key_Backtab. The sequence has to name Tab and still keep Shift.
    EXPECT_EQ(KeyboardShortcut::fromKeyEvent(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier),
              QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Tab));
}

} // namespace
