// The window side of the menu bar: a window shows the program's bar by
// calling attachMenuBar once it is laid out. The window gets its own QMenuBar
// view of the shared model, and key presses in it are matched against the
// bar's key equivalents (after enabling) before its widgets see them; a key
// that no enabled item takes goes on to the widget as usual.
#pragma once

class QMainWindow;
class QMenuBar;
class QWidget;

namespace kx::ui {

class MenuBar;

// Sets the view as the main window's menu bar.
QMenuBar* attachMenuBar(QMainWindow* window, MenuBar& bar);
// Puts the view at the top of the window's layout (one is made if it has none).
QMenuBar* attachMenuBar(QWidget* window, MenuBar& bar);
// Removes the window's view; its keys no longer reach the bar.
void detachMenuBar(QWidget* window);
// The bar a window shows, or nullptr.
MenuBar* menuBarOf(const QWidget* window);

} // namespace kx::ui
