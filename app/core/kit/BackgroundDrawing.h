// Window backgrounds: pinstripes, the "pocket" of three separator lines and
// the honeycomb texture under a radial wash of the text background colour.
// Whether a window draws them (the pinstripe and honeycomb switches) is the
// window's decision, not made here.
#pragma once

namespace kx::ui {
class Graphics;
class Window;
} // namespace kx::ui

namespace Tarnkit {

// Horizontal lines 2 points thick every 4 points over the whole graphics,
// starting at offset % 4 (the sign kept); white, nearly invisible in a dark
// appearance (the window's here, the current drawing appearance below).
void pinstripesForContentDraw(const kx::ui::Window& window, kx::ui::Graphics& graphics, int offset);
void pinstripesForContentDraw(kx::ui::Graphics& graphics, int offset);

// A sheet's background: the theme's colours brought up to date, the
// pinstripes where they are switched on, and a one-point frame on the left,
// right and bottom edges (its top edge lies just above the content).
void drawSheetBackground(const kx::ui::Window& sheet, kx::ui::Graphics& graphics);

// Three lines from (x, y) to (x + width, y), one point apart, in the
// separator colour, each fainter than the one above.
void drawPocket(kx::ui::Graphics& graphics, int x, int y, int width);

// Honeycomb tiles (40 × 70 points) stroked with the graphics' pen from
// (x, y) on until they pass the rectangle, then a radial wash of the text
// background colour from the rectangle's centre. A width or height of 0 or
// less means the graphics' own.
void fillRectangleWithHoneyCombTexture(kx::ui::Graphics& graphics, double x, double y, double width, double height);

namespace detail {
// The comb's tiles alone from (x, y) while they start at or before right
// and bottom, in the graphics' colour and pen; `stamped` lets them be laid
// from one stroked tile where that gives the same pixels.
void honeyCombTiles(kx::ui::Graphics& graphics, double x, double y, double right, double bottom, bool stamped);
// How many times the honeycomb tile's path has been built in this run.
int honeyCombPatternBuilds();
} // namespace detail

} // namespace Tarnkit
