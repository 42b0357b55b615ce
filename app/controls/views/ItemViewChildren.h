// The children the item views share: the vertical scroller along the right
// edge and the drop ring that marks where a drop lands.
#pragma once

#include "app/controls/lists/NSScroller.h"
#include "app/controls/wrappers/TWDropRing.h"

#include <memory>

namespace ItemViewChildren {

// Named "vScrollbar", 15 points wide at x 284 below a 1-point border, running
// `height` points down and following the system's scroller style.
inline std::unique_ptr<NSScroller> makeVerticalScroller(int height)
{
    auto scroller = std::make_unique<NSScroller>();
    scroller->setName(QStringLiteral("vScrollbar"));
    scroller->setFrame(284, 1, 15, height);
    scroller->setLocks(false, true, true, true);
    scroller->setMinimum(0);
    scroller->setMaximum(100);
    scroller->setValue(0);
    scroller->setLineStep(1);
    scroller->setPageStep(20);
    scroller->setLiveScroll(true);
    scroller->setStyle(AppKit::NSScrollerStyleValue::system);
    return scroller;
}

// Named "dropRing", square-cornered and hidden above the view until a drag
// places it.
inline std::unique_ptr<TWDropRing> makeDropRing()
{
    auto ring = std::make_unique<TWDropRing>();
    ring->setName(QStringLiteral("dropRing"));
    ring->setFrame(13, -149, 32, 32);
    ring->setLocks(true, true, false, false);
    ring->setTransparent(true);
    ring->setCornerRadius(0);
    ring->setInset(0);
    return ring;
}

} // namespace ItemViewChildren
