// List box helpers: redrawing a single row, the system's alternating row
// colours and a cleared cell in the cell-background hook, and passing on a
// scroll-wheel turn the list has no use for.
#pragma once

namespace kx::ui {
class Graphics;
class ListBox;
} // namespace kx::ui

namespace Tarnkit {

// Marks only the row's rectangle (as the list now scrolls, below the
// heading) for redrawing.
void invalidateRow(kx::ui::ListBox& list, int row);

// Fills the cell's graphics with the first alternating background colour,
// and odd rows over that with the second. The column is not used.
void drawAlternatingRows(kx::ui::ListBox& list, kx::ui::Graphics& graphics, int row, int column);

// Makes the whole cell fully transparent, so what lies beneath the list's
// cells shows through. Row and column are not used.
void clearCellBackground(kx::ui::ListBox& list, kx::ui::Graphics& graphics, int row, int column);

// Scrolls the list by `rows`; when it cannot move that way (at its top or
// bottom), the wheel event being handled goes to the list's parent widget
// instead, and on up until a widget takes it, and the answer is true. False when the list scrolled or it has no
// parent to pass the event to.
bool forwardScrollEventIfNotNeeded(kx::ui::ListBox& list, int rows);

} // namespace Tarnkit
