// Windows as document windows: a window that shows a file is bound to a
// plain native document through a window controller, which gives it its
// title and makes the file the one the window represents. Beside the binding,
// the small window operations every window of the program uses: finding the
// window of a file, showing a window once it is set up, the frontmost
// document window, a title with a subtitle, an animated resize that keeps the
// top edge, tabbing support, light and dark appearance and the chrome height.
//
// Documents travel as native handles (0: none) and live for the whole run.
// Main thread only.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/foundation/Class.h"

#include <QString>

#include <functional>
#include <optional>

namespace kx::ui {
class Window;
}

namespace Tarnkit {

// How long smoothResize takes to reach its end.
constexpr int kSmoothResizeMilliseconds = 200;

// Binds the document to the window (nothing for a window without a native
// window yet): the window gets a controller when it has none, a new document
// gets the controller, a new identifier and the restorable flag, and the
// window's title becomes the document's display name.
void NSDocument(kx::ui::Window& window, kx::ns::Handle document);
// The bound document; 0 for none.
kx::ns::Handle NSDocument(const kx::ui::Window& window);

// A document for the file (its URL only); 0 for no item.
kx::ns::Handle NSDocumentCreateFromFolderItem(const kx::FileItem* item);
kx::ns::Handle NSDocument_createFromFolderItem(const kx::FileItem* item);

// The open window that shows the file, front to back: when both exist, the
// same file on disk (through a link, another spelling); otherwise the same
// path, letter case ignored. A window with a document matches by its
// document's file only. A window that showWhenReady is about to show counts
// as open (after the shown ones): two requests for one file in the same turn
// of the event loop (window restoration at launch, then the command line)
// find one window.
kx::ui::Window* findWindowForFile(const kx::FileItem& item);
// The file the window represents; none when it has none.
std::optional<kx::FileItem> representedFolderitem(const kx::ui::Window& window);

// Hides the window and shows it again 1 ms later from the event loop, or
// just shows it when a child window is attached. A window closed (or gone)
// in between is not shown.
void showWhenReady(kx::ui::Window& window);
void showWhenReadyCallback(kx::ui::Window& window);
// Runs `show` from the event loop once showWhenReady has shown every window
// it holds, so what it shows comes up in front of them (a prompt at start-up,
// in front of the start window). Not run when `window` closes or goes first.
void showAfterWaitingWindows(kx::ui::Window& window, std::function<void()> show);

// The frontmost open window of the document frame type, or nullptr.
kx::ui::Window* firstDocumentWindow();

// Title and subtitle: the subtitle where the system has subtitles, else
// "title - subtitle" when the subtitle is more than blanks.
void title(kx::ui::Window& window, const QString& title, const QString& subtitle);

// Resizes the content (a size of 0 or less keeps that dimension) over
// kSmoothResizeMilliseconds on the clock, the top edge fixed. `ended` runs
// once the window has its final size; not for a resize that a later one
// replaced, nor for a window that went meanwhile.
void smoothResize(kx::ui::Window& window, double width, double height, bool display,
                  std::function<void()> ended = {});

// Whether windows support automatic tabbing; asked once.
bool supportsTabbing();

// Light to dark and back, as the window's own appearance.
void toggleTheme(kx::ui::Window& window);
bool isDark(const kx::ui::Window& window);

// Title bar and toolbar height of the native window, in points.
double NSWIndow_chromeHeight(kx::ns::Handle nativeWindow);
// After a move to another screen: a window taller or wider than the screen's
// visible area (title bar and toolbar counted) shrinks to it, whole points;
// its position stays.
void fitIntoScreen(kx::ui::Window& window);

} // namespace Tarnkit
