// The caption bar that opens each run in a progress list: the run's date and
// time on the left, its title on the right, over a header-material
// background with a one-point separator along its top. It floats: the last
// header above the visible part of the list stays pinned at its top.
#pragma once

#include "app/controls/views/TWStackViewItem.h"

class NSVisualEffectView;

namespace kx::ui {
class Canvas;
class Label;
}

class progressHeader : public TWStackViewItem {
public:
    progressHeader();

    virtual NSVisualEffectView* NSVisualEffectView1() const { return mEffect; }
    virtual kx::ui::Label* leftCaption() const { return mLeft; }
    virtual kx::ui::Label* rightCaption() const { return mRight; }
    virtual kx::ui::Canvas* Canvas1() const { return mCanvas; }
    virtual void Canvas1_Paint(kx::ui::PaintContext& g);

private:
    NSVisualEffectView* mEffect = nullptr;
    kx::ui::Label* mLeft = nullptr;
    kx::ui::Label* mRight = nullptr;
    kx::ui::Canvas* mCanvas = nullptr;
};
