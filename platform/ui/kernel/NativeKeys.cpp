/*
 * Translates Qt key events into the platform's key codes and characters by way of two constant
 * tables and a rule for plain ASCII keys. Both character functions go through the same order:
 * modifier keys give nothing, keys in the function table give their fixed character, and only then
 * is a printable character worked out. They differ in that last step, where characters() prefers
 * the event's text and charactersIgnoringModifiers() prefers the key.
 */
#include "platform/ui/kernel/NativeKeys.h"

#include <QHash>
#include <QKeyEvent>

namespace kx::ui::nativekeys {

namespace {

// Several Qt keys may share one code: Tab and Backtab both give 48, Help and Insert both 114. The
// table therefore can't be inverted to a single Qt key.
const QHash<int, int>& keyCodes()
{
    static const QHash<int, int> codes = {
        {Qt::Key_A, 0}, {Qt::Key_S, 1}, {Qt::Key_D, 2}, {Qt::Key_F, 3}, {Qt::Key_H, 4},
        {Qt::Key_G, 5}, {Qt::Key_Z, 6}, {Qt::Key_X, 7}, {Qt::Key_C, 8}, {Qt::Key_V, 9},
        {Qt::Key_B, 11}, {Qt::Key_Q, 12}, {Qt::Key_W, 13}, {Qt::Key_E, 14}, {Qt::Key_R, 15},
        {Qt::Key_Y, 16}, {Qt::Key_T, 17}, {Qt::Key_1, 18}, {Qt::Key_2, 19}, {Qt::Key_3, 20},
        {Qt::Key_4, 21}, {Qt::Key_6, 22}, {Qt::Key_5, 23}, {Qt::Key_Equal, 24}, {Qt::Key_9, 25},
        {Qt::Key_7, 26}, {Qt::Key_Minus, 27}, {Qt::Key_8, 28}, {Qt::Key_0, 29},
        {Qt::Key_BracketRight, 30}, {Qt::Key_O, 31}, {Qt::Key_U, 32}, {Qt::Key_BracketLeft, 33},
        {Qt::Key_I, 34}, {Qt::Key_P, 35}, {Qt::Key_Return, 36}, {Qt::Key_L, 37}, {Qt::Key_J, 38},
        {Qt::Key_Apostrophe, 39}, {Qt::Key_K, 40}, {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42},
        {Qt::Key_Comma, 43}, {Qt::Key_Slash, 44}, {Qt::Key_N, 45}, {Qt::Key_M, 46},
        {Qt::Key_Period, 47}, {Qt::Key_Tab, 48}, {Qt::Key_Backtab, 48}, {Qt::Key_Space, 49},
        {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, 51}, {Qt::Key_Enter, 76}, {Qt::Key_Escape, 53},
        {Qt::Key_Control, 55}, {Qt::Key_Shift, 56}, {Qt::Key_CapsLock, 57}, {Qt::Key_Alt, 58},
        {Qt::Key_Meta, 59}, {Qt::Key_F17, 64}, {Qt::Key_F18, 79}, {Qt::Key_F19, 80},
        {Qt::Key_F20, 90}, {Qt::Key_F5, 96}, {Qt::Key_F6, 97}, {Qt::Key_F7, 98}, {Qt::Key_F3, 99},
        {Qt::Key_F8, 100}, {Qt::Key_F9, 101}, {Qt::Key_F11, 103}, {Qt::Key_F13, 105},
        {Qt::Key_F16, 106}, {Qt::Key_F14, 107}, {Qt::Key_F10, 109}, {Qt::Key_F12, 111},
        {Qt::Key_F15, 113}, {Qt::Key_Help, 114}, {Qt::Key_Insert, 114}, {Qt::Key_Home, 115},
        {Qt::Key_PageUp, 116}, {Qt::Key_Delete, 117}, {Qt::Key_F4, 118}, {Qt::Key_End, 119},
        {Qt::Key_F2, 120}, {Qt::Key_PageDown, 121}, {Qt::Key_F1, 122}, {Qt::Key_Left, 123},
        {Qt::Key_Right, 124}, {Qt::Key_Down, 125}, {Qt::Key_Up, 126},
    };
    return codes;
}

// The platform's private-use characters of its function keys.
const QHash<int, char16_t>& functionCharacters()
{
    static const QHash<int, char16_t> characters = {
        {Qt::Key_Up, 0xF700}, {Qt::Key_Down, 0xF701}, {Qt::Key_Left, 0xF702}, {Qt::Key_Right, 0xF703},
        {Qt::Key_F1, 0xF704}, {Qt::Key_F2, 0xF705}, {Qt::Key_F3, 0xF706}, {Qt::Key_F4, 0xF707},
        {Qt::Key_F5, 0xF708}, {Qt::Key_F6, 0xF709}, {Qt::Key_F7, 0xF70A}, {Qt::Key_F8, 0xF70B},
        {Qt::Key_F9, 0xF70C}, {Qt::Key_F10, 0xF70D}, {Qt::Key_F11, 0xF70E}, {Qt::Key_F12, 0xF70F},
        {Qt::Key_Insert, 0xF727}, {Qt::Key_Delete, 0xF728}, {Qt::Key_Home, 0xF729},
        {Qt::Key_End, 0xF72B}, {Qt::Key_PageUp, 0xF72C}, {Qt::Key_PageDown, 0xF72D},
        {Qt::Key_Help, 0xF746},
        {Qt::Key_Backspace, 0x7F}, {Qt::Key_Return, 0x0D}, {Qt::Key_Enter, 0x03},
        {Qt::Key_Tab, 0x09}, {Qt::Key_Backtab, 0x19}, {Qt::Key_Escape, 0x1B},
    };
    return characters;
}

// The character a printable key makes without modifiers (US layout), or 0.
QChar plainCharacter(int key, bool shifted)
{
    // Qt's letter keys run in ASCII order from Key_A, so Key_C is 2 past it and gives 'a' + 2, or
    // 'c', raised to 'C' with Shift.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar letter(char16_t(key - Qt::Key_A + 'a'));
        return shifted ? letter.toUpper() : letter;
    }
    // Qt's key values equal ASCII in this range. Shift is not applied, as a symbol key such as
    // Key_Exclam already names the shifted character.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return QChar(char16_t(key));
    return {};
}

} // namespace

int keyCode(int qtKey)
{
    // The fallback can't be 0, which is the code of the A key.
    return keyCodes().value(qtKey, 0xFFFF);
}

bool isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}

QString characters(const QKeyEvent& event)
{
    // A modifier alone types nothing, whatever text the event holds.
    if (isModifierKey(event.key()))
        return {};
    // Comes before the text because Qt's text for some of these keys differs: Backspace carries
    // 0x08 there, while the table gives 0x7F.
    if (const auto special = functionCharacters().constFind(event.key()); special != functionCharacters().cend())
        return QString(QChar(*special));
    const QString text = event.text();
    // Qt gives Ctrl+letter (our Command+letter) as a control character; the
    // platform gives the letter itself.
    if (text.isEmpty() || (text.size() == 1 && text.at(0).unicode() < 0x20)) {
        // Ctrl+C arrives as the text 0x03 and leaves as "c", or "C" with Shift. A key without a
        // plain character, such as F13, keeps its text as it was.
        const QChar plain = plainCharacter(event.key(), event.modifiers() & Qt::ShiftModifier);
        return plain.isNull() ? text : QString(plain);
    }
    return text;
}

QString charactersIgnoringModifiers(const QKeyEvent& event)
{
    if (isModifierKey(event.key()))
        return {};
    if (const auto special = functionCharacters().constFind(event.key()); special != functionCharacters().cend())
        return QString(QChar(*special));
    // Shift is the one modifier the platform keeps here.
    const QChar plain = plainCharacter(event.key(), event.modifiers() & Qt::ShiftModifier);
    // Keys outside ASCII, such as Key_Adiaeresis, have no plain character and fall back to the
    // event's own text through characters().
    return plain.isNull() ? characters(event) : QString(plain);
}

} // namespace kx::ui::nativekeys
