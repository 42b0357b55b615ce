// The scrolling the grid and stack views share. Neither has a clipping scroll
// view: each moves its items' tops by the position itself, and this part
// keeps that position, the content height and the vertical scroller in step
// with the content canvas. How the items move (the grid's rows; the stack's
// pulled gesture, its momentum and the return into range) stays with each
// view.
#pragma once

namespace kx::ui {
class Canvas;
class NativeEvent;
}
class NSScroller;

class ItemViewScrolling {
public:
    // The view's content canvas and scroller, once the view has made them.
    void attach(kx::ui::Canvas* content, NSScroller* scroller);

    // Where the items stand: how far the content is scrolled up.
    double position = 0;
    double contentHeight() const { return m_contentHeight; }
    // The farthest position: the content's height past the canvas, at least 0.
    double maximum() const;

    // A wheel notch moves this many points; at least 1.
    int lineStep() const;
    void setLineStep(int step);
    // The event's vertical delta in points: a precise (trackpad) delta as it
    // is, a wheel notch times the line step.
    double wheelDelta(const kx::ui::NativeEvent& event) const;

    // Takes a new content height: the position stays within the new range
    // and the scroller's maximum follows it. Answers whether the range
    // changed, compared as real numbers (so a fraction always counts); the
    // page step is the caller's next step (fitPage).
    bool takeContentHeight(double height);
    // The scroller pages by the canvas's height.
    void fitPage();
    // After the canvas changed: the scroller's range and page from it.
    void fitScroller();

    // The content reaches the scroller's left edge, or runs under an overlay
    // scroller to its right edge. Answers whether its width changed.
    bool fitContentWidth();
    // The content and the scroller inside a border of `border` points of a
    // view `width` × `height`, the scroller along the right edge.
    void placeInside(int border, int width, int height);

private:
    kx::ui::Canvas* m_content = nullptr;
    NSScroller* m_scroller = nullptr;
    double m_contentHeight = 0;
};
