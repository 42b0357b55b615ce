// Fades its window out before the window closes. The window's CancelClose
// asks shouldAnimate; when it answers True the window calls animate and
// refuses the close for now, and the end of the fade closes it for good
// (shouldAnimate is then False). A hidden window, the animation setting off
// or quitting close at once.
#pragma once

#include "platform/ui/controls/Control.h"

class NSWindowCloseAnimation : public kx::ui::NonVisualControl {
public:
    NSWindowCloseAnimation();

    bool shouldAnimate() const;
    // Starts the fade of the control's window; returns at once.
    virtual void animate();

    void Event_Open() override {}

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<NSWindowCloseAnimation>(); }

private:
    void animatinoComplete();

    // The fade has finished and the final close is under way.
    bool animated = false;
};
