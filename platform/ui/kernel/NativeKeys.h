// The platform's view of a key: its virtual key code (the position on the
// keyboard, as the platform numbers the US layout) and the characters a key
// event carries. Function and arrow keys carry the platform's private-use
// characters; Backspace (the Mac's Delete) carries 0x7F.
#pragma once

#include <QString>

class QKeyEvent;

namespace kx::ui::nativekeys {

// The virtual key code of a Qt key; 0xFFFF for keys the platform does not
// have. On our keyboard map Qt's Control key is Command, Meta is Control.
int keyCode(int qtKey);

// True for the keys whose press or release is a modifier-flags change.
bool isModifierKey(int qtKey);

// The characters as the platform reports them, with and without modifiers.
QString characters(const QKeyEvent& event);
QString charactersIgnoringModifiers(const QKeyEvent& event);

} // namespace kx::ui::nativekeys
