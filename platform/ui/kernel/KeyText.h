// Keys as the framework hands them to KeyDown: the typed character, or a
// control character for keys that type none (Home 1, End 4, Backspace 8,
// Tab 9, Return and Enter 13, Escape 27, arrows 28–31, forward delete 127).
#pragma once

#include <QString>

class QKeyEvent;

namespace kx::ui {

QString keyText(const QKeyEvent& event);

} // namespace kx::ui
